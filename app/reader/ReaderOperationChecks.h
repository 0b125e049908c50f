#pragma once
// What the checks of the one-operation guard read and switch; the program itself uses none of it.

#include <cstdint>

namespace readeroperation_checks {

// How many operations began while another one ran or was kept (only possible with the guard switched
// off), and how many were refused.
int32_t ranInsideAnother();
int32_t refusedCount();
void resetCounts();
// Switches the guard off (every operation begins, input is never refused, a close or a stop from inside
// a wait acts at once) to show what it prevents.
void setEnforced(bool enforced);

} // namespace readeroperation_checks

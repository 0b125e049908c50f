#pragma once
// What the checks of the one-operation guard read and switch: rules of their own in place of the
// program's (ReaderOperationRules.h), which count what the guard refused and can refuse nothing.

#include <cstdint>

namespace readeroperation_checks {

// How many operations began while another one ran or was kept (only possible with the guard switched
// off), and how many were refused, since the counts were last reset.
int32_t ranInsideAnother();
int32_t refusedCount();
void resetCounts();
// Switches the guard off (every operation begins, input is never held, a close or a stop from inside a
// wait acts at once) to show what it prevents, and on again.
void setEnforced(bool enforced);

} // namespace readeroperation_checks

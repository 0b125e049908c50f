#pragma once
// What the checks of the link read and reset; the program itself uses none of it.

#include <cstdint>

// Frames sent while a wait was running the GUI hook: requests of a second operation begun inside the
// first one's wait. The program never does that; its checks read the count.
int32_t framesSentInsideAWait();
// Frames that MayTalkHook kept back: requests the program made outside any of its operations.
int32_t framesKeptBackOutsideAnOperation();
// Forgets every owed reply and a noted cancel (a check that starts afresh).
void forgetOwedReplies();

#pragma once
// However the program ends — its main window closed, SIGTERM, SIGINT or SIGHUP, the session ending, the
// display connection lost (the display's platform then ends the process through exit()) — a chip command
// it armed on the reader is cancelled before it exits, with the bounded cancel that Stop uses, and nothing
// is sent to the reader after that. No box is shown on the way: where the display is gone no window
// function is called at all.
//
// A signal is taken through a pipe written by its handler and read on the event loop, so it is handled
// also while a link wait runs the event loop: the operation that talks to the reader then ends at its next
// step, and the cancel follows once it has. The session manager's quit at a logout ends the program the
// same way, whichever of its windows is open.

class QApplication;

namespace programend {

// Called once by the program's main, once the windows exist and before its event loop runs.
void install(QApplication &application);

} // namespace programend

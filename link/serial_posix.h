#pragma once
// The serial-port layer of the Linux build: the reader's line settings and the program's hold on the
// adapter. The port page opens the adapter with them; the line routines set the settings again before each
// frame when another program has changed them (a terminal's settings are shared by everyone who opens it).

#include <termios.h>

namespace serial {

// Sets the reader's line on attributes read from the terminal: 57600 baud, 8 data bits, no parity, 1 stop
// bit, no flow control, raw (no signals, no line editing, no echo, no translation of what comes in or goes
// out), and a read returns at once what is there (the link waits with poll). Everything else stays.
void SetReaderLine(termios &settings);
// Whether the attributes are those SetReaderLine makes of them.
bool HasReaderLine(const termios &settings);

enum class THold { Held, InUse };
// Takes the adapter for this program before anything goes out on it: an advisory lock on the open
// descriptor (another copy of the program, or a serial tool that locks the same way, holds it: InUse) and
// the terminal's exclusive mode, so that other users' programs cannot open it meanwhile. CLOSEFTDI ends
// both; a program that ends without it loses the lock with its descriptor, and an adapter's terminal its
// exclusive mode when the last descriptor on it closes.
THold Hold(int fd);

} // namespace serial

#pragma once
// The serial-port layer of the Windows build over the Windows communication functions: opening a port
// and setting its line. Flushing, writing, timed reading and closing are the line routines of hardware.h.

#include "link/hardware.h"

#include <string>

namespace serial {

// Opens the port for reading and writing, not shared and not inherited by child processes, holds it for
// this program until CLOSEFTDI (another copy of the program, also where the port's driver lets a second
// opener in, is refused), and applies the default line (9600 8N1). path is a device path such as
// \\.\COM3. NO_PORT when the port cannot be opened or is no serial port; inUse, when given, then tells
// whether that is because another program has the port open.
TPortHandle Open(const std::string &path, bool *inUse = nullptr);
// Closes a port that Open gave and gives up its hold (CLOSEFTDI does this for SERIALUSB).
void Close(TPortHandle port);

// Sets the line: the baud rate, 8 data bits, no parity, 1 stop bit, binary mode, no flow control; receive
// and transmit queues of 2048 bytes; reads return at once what is there (the timed read sets its own
// limit), a write gives up after 30 s. False when the port refused a setting.
bool SetLine(TPortHandle port, uint32_t baudRate);

} // namespace serial

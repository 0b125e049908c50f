#pragma once
// The few line operations in which the platforms differ; the link's other parts (hardware_frame.cpp and
// what builds on it) are the same on both. hardware_posix.cpp implements them for Linux, hardware_win32.cpp
// for Windows.

#include <cstddef>
#include <cstdint>

namespace hardware_line {

// Writes the whole text to the port in one write; on a short write sets FTERROR and returns false.
bool writeText(const char *text, size_t length);
// Reads up to count characters within timeoutMs (at least 1); returns how many arrived.
int32_t readTimed(char *buffer, int32_t count, int32_t timeoutMs);
// The pause after each pass of a wait that did not end it.
void pauseBetweenWaitPasses();
// Before a frame goes out: the port's line is the reader's again when another program has changed it
// (Linux: the terminal's settings are shared by everyone who opens it; Windows: the port is the program's
// alone, nothing to do).
void keepReaderLine();

// Shared by both builds (hardware_frame.cpp): the platform's line routines report that the open port has
// hung up, and that the port was closed (a port opened later is a new line).
void portHungUp();
void portClosed();

} // namespace hardware_line

#pragma once
// Opens the simulator's slave side exactly as the program opens a serial adapter (non-blocking open
// without becoming the controlling terminal, held for the program, the reader's line, queues flushed) and
// stores the descriptor in SERIALUSB. For tests and benchmarks.

#include <cstdint>
#include <string>

class ReaderSim;

// The descriptor, also in SERIALUSB; -1 when the slave cannot be opened, is held by another opener or
// cannot be set up (SERIALUSB unchanged).
int32_t openSimulatorPort(const std::string &slavePath);
int32_t openSimulatorPort(const ReaderSim &sim);

// The program's side of the exchanges, for tests and benchmarks that talk to the simulator directly.

// Flushes the line, checks that the device is the reader (type 57) and enters configuration mode.
bool identifyAndEnterConfiguration();
// Logs in at the reader's address with the program's login (logInToReader, random padding) and returns
// the access level granted (0: refused or no answer).
int32_t logIn(const std::string &password);

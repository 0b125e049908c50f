#pragma once
// A serial line for the fuzzers that serves bytes from memory (MemoryLine.cpp implements the link's line
// routines over it).

#include <cstddef>
#include <cstdint>

// The bytes the line delivers from now on; they must stay valid while they are read.
void setLineInput(const uint8_t *data, size_t size);
size_t lineInputLeft();

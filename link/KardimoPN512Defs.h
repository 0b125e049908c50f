#pragma once
// Texts for what the reader reports: chip-command status codes, chip-type codes and chip identifiers.

#include "link/hardware.h"

#include <cstdint>
#include <string>

// The text of a chip-command status code (0 means success and is not passed here).
std::string GETPN512ERROR(int32_t code);
// The name of a chip-type code.
std::string HWTYPKARTY(int32_t code);
// The identifier of a chip record (byte 0 the chip type, then the identifier) in upper-case hexadecimal;
// its length follows from the type.
std::string KARTA2STR(PPOLE record);
// How many identifier bytes a chip of the type has.
int32_t chipIdLength(int32_t type);

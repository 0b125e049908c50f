#pragma once
// What the kardimo-reader-sim program takes from its user: the chip given as TYPE:IDHEX, and the commands
// read from its standard input while it runs, one a line:
//
//     chip TYPE:IDHEX [NAME]   put a chip on the reader (in place of the one there); NAME is the holder's
//                              name, stored where a reader set to the configurator's default chip fields
//                              reads it (DESFire application 1 file 2, MIFARE block 4); without it the
//                              chip holds no name
//     remove                   take the chip off (the reader still reports it as the last chip)
//     report FORM              the form of the last-card report: 88, 97, 98, 99 or expired
//
// Blank lines and lines starting with # are passed over.

#include "sim/ReaderSim.h"

#include <optional>
#include <string>

// TYPE:IDHEX, for example 6:04A1B2C3D4E5F6: the card-type code in decimal and 1 to 15 bytes of ID in
// hexadecimal. nullopt when the text is not of that form.
std::optional<SimChip> parseSimChip(const std::string &text);

// A chip holding the holder's name (UTF-8, cut to the whole characters that fit in 32 bytes) where the
// chip list reads it.
SimChip withHolderName(SimChip chip, const std::string &name);

// Carries out one command line; the empty text when it was understood, else what was wrong with it.
std::string runConsoleCommand(ReaderSim &sim, const std::string &line);

// The usage text of the program, options and commands.
extern const char SIM_USAGE[];

#pragma once

#include <QString>
#include <cstdint>

// Numbers in text as the program reads and writes them everywhere: no locale, a point is the only decimal
// separator.
namespace numtext {

// The whole-number reader: optional blanks or tabs at the start, an optional sign, then decimal digits or a
// base prefix ("$", "x", "X", "0x", "0X" hexadecimal, "%" binary, "&" octal) followed by digits of that base,
// and nothing after them. A number must fit in 64 bits (signed for decimal, unsigned for the other bases);
// value is its low 32 bits taken as signed (4294967295 and $FFFFFFFF read as -1).
bool ReadInteger(const QString &text, int32_t &value);
// The same, giving the whole 64-bit value.
bool ReadInteger64(const QString &text, int64_t &value);

// The real-number reader: an optional sign, decimal digits with an optional fraction after "." and an
// optional exponent ("E" or "e", optional sign, digits), or one of the words "Inf" and "Nan" in any letter
// case. Nothing may come before or after. Read in extended precision; a number beyond its range reads as an
// infinity, one below it as zero.
bool ReadReal(const QString &text, long double &value);

// The value of a hexadecimal digit (0-9, a-f, A-F), or -1 for any other character.
int HexDigitValue(char16_t c);

// The nearest integer, a half going to the even neighbour.
long double RoundHalfEven(long double value);

// value with exactly decimals digits after a point (at most 216), no thousands separator, no leading blanks;
// a negative count gives an exponent form. Infinities and NaN read "+Inf", "-Inf" and "Nan".
QString FormatFixed(long double value, int decimals);

} // namespace numtext

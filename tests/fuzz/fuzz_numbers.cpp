// The number readers on arbitrary text: the 32-bit reader agrees with the 64-bit one, and a real number
// read and written with fixed decimals reads again.
#include "platform/NumberText.h"

#include <cmath>
#include <cstdlib>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void readAll(const QString &text, int decimals)
{
    int64_t wide = 0;
    int32_t narrow = 0;
    const bool wideRead = numtext::ReadInteger64(text, wide);
    require(numtext::ReadInteger(text, narrow) == wideRead);
    if (wideRead)
        require(narrow == int32_t(uint32_t(uint64_t(wide))));

    long double real = 0;
    if (numtext::ReadReal(text, real)) {
        numtext::RoundHalfEven(real);
        const QString fixed = numtext::FormatFixed(real, decimals);
        long double again = 0;
        require(numtext::ReadReal(fixed, again) || !std::isfinite(real));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the count of decimals (-8 .. 247, as far as the writer takes them).
    const int decimals = int(data[0]) - 8;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    readAll(QString::fromUtf8(bytes), std::min(decimals, 216));
    readAll(QString::fromLatin1(bytes), std::min(decimals, 216));
    return 0;
}

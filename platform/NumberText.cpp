#include "platform/NumberText.h"

#include <algorithm>
#include <cfenv>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace numtext {

int HexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

namespace {

qsizetype skipLeadingBlanks(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == u' ' || text.at(i) == u'\t'))
        ++i;
    return i;
}

#ifndef __MINGW32__
// The decimal exponent of the first significant digit of a number text made of an optional "-", digits, an
// optional "." with digits and an optional exponent "e" with an optional sign: 1 for "5", 0 for "0.5".
// The exponent is taken as far as it matters and no further, so no digit count can overflow.
int64_t decimalMagnitude(const std::string &number)
{
    size_t k = number.front() == '-' ? 1 : 0;
    const size_t point = std::min(number.find('.'), number.find('e'));
    int64_t magnitude = 0;
    bool significant = false;
    for (; k < number.size() && number[k] != 'e'; ++k) {
        if (number[k] == '.')
            continue;
        const bool beforePoint = k < point;
        if (!significant && number[k] != '0')
            significant = true;
        if (significant && beforePoint)
            ++magnitude;
        else if (!significant && !beforePoint)
            --magnitude;
    }
    if (!significant)
        return INT64_MIN;
    int64_t exponent = 0;
    if (k < number.size()) {
        ++k;
        const bool negative = k < number.size() && number[k] == '-';
        if (k < number.size() && (number[k] == '-' || number[k] == '+'))
            ++k;
        for (; k < number.size(); ++k)
            exponent = std::min<int64_t>(exponent * 10 + (number[k] - '0'), int64_t(1) << 40);
        if (negative)
            exponent = -exponent;
    }
    return std::clamp<int64_t>(magnitude, -(int64_t(1) << 40), int64_t(1) << 40) + exponent;
}
#endif

} // namespace

bool ReadInteger64(const QString &text, int64_t &value)
{
    qsizetype i = skipLeadingBlanks(text);
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    int base = 10;
    if (i < n) {
        const char16_t c = text.at(i).unicode();
        if (c == u'$' || c == u'x' || c == u'X') {
            base = 16;
            ++i;
        } else if (c == u'%') {
            base = 2;
            ++i;
        } else if (c == u'&') {
            base = 8;
            ++i;
        } else if (c == u'0' && i + 1 < n && (text.at(i + 1) == u'x' || text.at(i + 1) == u'X')) {
            base = 16;
            i += 2;
        }
    }
    if (i >= n)
        return false;
    // Decimal numbers must fit in a signed 64-bit value, the others in an unsigned one.
    const uint64_t limit = base == 10 ? (negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX)) : UINT64_MAX;
    uint64_t magnitude = 0;
    for (; i < n; ++i) {
        const int digit = HexDigitValue(text.at(i).unicode());
        if (digit < 0 || digit >= base)
            return false;
        if (magnitude > (limit - uint64_t(digit)) / uint64_t(base))
            return false;
        magnitude = magnitude * uint64_t(base) + uint64_t(digit);
    }
    value = int64_t(negative ? uint64_t(0) - magnitude : magnitude);
    return true;
}

bool ReadInteger(const QString &text, int32_t &value)
{
    int64_t wide = 0;
    if (!ReadInteger64(text, wide))
        return false;
    value = int32_t(uint32_t(uint64_t(wide)));
    return true;
}

bool ReadReal(const QString &text, long double &value)
{
    const QString &rest = text;
    std::string number;
    qsizetype k = 0;
    const qsizetype n = rest.size();
    if (k < n && (rest.at(k) == u'+' || rest.at(k) == u'-')) {
        if (rest.at(k) == u'-')
            number += '-';
        ++k;
    }
    const QString word = rest.mid(k);
    if (word.compare(QLatin1String("inf"), Qt::CaseInsensitive) == 0) {
        value = number.empty() ? HUGE_VALL : -HUGE_VALL;
        return true;
    }
    if (word.compare(QLatin1String("nan"), Qt::CaseInsensitive) == 0) {
        value = std::nanl("");
        return true;
    }
    int digits = 0;
    while (k < n && rest.at(k).unicode() >= u'0' && rest.at(k).unicode() <= u'9') {
        number += char(rest.at(k).unicode());
        ++k;
        ++digits;
    }
    if (k < n && rest.at(k) == u'.') {
        number += '.';
        ++k;
        while (k < n && rest.at(k).unicode() >= u'0' && rest.at(k).unicode() <= u'9') {
            number += char(rest.at(k).unicode());
            ++k;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (k < n && (rest.at(k) == u'e' || rest.at(k) == u'E')) {
        number += 'e';
        ++k;
        if (k < n && (rest.at(k) == u'+' || rest.at(k) == u'-')) {
            number += char(rest.at(k).unicode());
            ++k;
        }
        int exponentDigits = 0;
        while (k < n && rest.at(k).unicode() >= u'0' && rest.at(k).unicode() <= u'9') {
            number += char(rest.at(k).unicode());
            ++k;
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return false;
    }
    if (k != n)
        return false;
#ifdef __MINGW32__
    // mingw's C++ library reads a long double only within the range of a double; its C library's own
    // reader has the extended range but takes the decimal separator of the locale, which goes in place of
    // the point. Beyond the extended range it gives an infinity, below it a zero.
    const size_t point = number.find('.');
    if (point != std::string::npos)
        number = number.substr(0, point) + std::localeconv()->decimal_point + number.substr(point + 1);
    value = __mingw_strtold(number.c_str(), nullptr);
    return true;
#else
    // from_chars reads in no locale at all. Beyond the extended range the number is an infinity, below it
    // a zero: from_chars reports both as out of range and leaves the value alone, and the place of the
    // first significant digit tells the two apart.
    long double read = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), read);
    if (error == std::errc::result_out_of_range) {
        const bool negative = number.front() == '-';
        const long double huge = decimalMagnitude(number) > 0 ? HUGE_VALL : 0.0L;
        value = negative ? -huge : huge;
        return true;
    }
    if (error != std::errc() || end != number.data() + number.size())
        return false;
    value = read;
    return true;
#endif
}

long double RoundHalfEven(long double value)
{
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const long double rounded = std::nearbyintl(value);
    std::fesetround(mode);
    return rounded;
}

QString FormatFixed(long double value, int decimals)
{
    if (std::isnan(value))
        return QStringLiteral("Nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("+Inf") : QStringLiteral("-Inf");
    if (decimals < 0) {
        // Exponent form: one digit, the point, fifteen digits, "E", a signed four-digit exponent.
        // Fifteen digits are those of a double, as far as the value has a double; beyond that range
        // the extended value itself is written.
        char buffer[64];
        const double narrow = double(value);
        const bool fits = std::isfinite(narrow) && (narrow != 0 || value == 0);
        const auto result =
            fits ? std::to_chars(buffer, buffer + sizeof buffer, narrow, std::chars_format::scientific, 15)
                 : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 15);
        const std::string text(buffer, result.ptr);
        const size_t e = text.find('e');
        std::string exponent = text.substr(e + 2);
        while (exponent.size() < 4)
            exponent.insert(exponent.begin(), '0');
        return QString::fromStdString(text.substr(0, e) + "E" + text[e + 1] + exponent);
    }
    decimals = std::min(decimals, 216);
    std::vector<char> buffer(5200 + 220);
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
    // Where the C library formats extended precision for to_chars (the Windows build), the text has the
    // locale's decimal separator: whatever stands between the digits becomes a point.
    std::string text(buffer.data(), result.ptr);
    const size_t separator = text.find_first_not_of("-0123456789");
    if (separator != std::string::npos) {
        const size_t fraction = std::min(text.find_first_of("0123456789", separator), text.size());
        text = text.substr(0, separator) + '.' + text.substr(fraction);
    }
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

} // namespace numtext

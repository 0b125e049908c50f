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

namespace {

int digitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

qsizetype skipLeadingBlanks(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == u' ' || text.at(i) == u'\t'))
        ++i;
    return i;
}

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
        const int digit = digitValue(text.at(i).unicode());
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
    // Read in the C locale whatever the user's locale is; beyond the extended range the number is an
    // infinity, below it a zero.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    value = strtold_l(number.c_str(), nullptr, cLocale);
    return true;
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
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

} // namespace numtext

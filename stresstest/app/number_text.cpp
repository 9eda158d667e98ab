#include "number_text.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

const char* skipBlanks(const char* text)
{
    while (isBlank(*text))
        ++text;
    return text;
}

// True when `text` opens with a number in plain decimal notation.
bool startsWithDecimal(const char* text)
{
    const char* p = text;
    if (*p == '+' || *p == '-')
        ++p;
    if (!((*p >= '0' && *p <= '9') || (*p == '.' && p[1] >= '0' && p[1] <= '9')))
        return false;
    return !(*p == '0' && (p[1] == 'x' || p[1] == 'X'));
}

} // namespace

bool parseFiniteNumber(const char* text, double* value)
{
    if (!text)
        return false;
    text = skipBlanks(text);
    // NOTE: strtod would also take "inf", "nan" and hexadecimal forms; only
    // plain decimal notation reaches it.
    if (!startsWithDecimal(text))
        return false;
    char* end = nullptr;
    const double parsed = std::strtod(text, &end);
    if (end == text)
        return false;
    while (isBlank(*end))
        ++end;
    if (*end != '\0' || !std::isfinite(parsed))
        return false;
    *value = parsed;
    return true;
}

bool parseLeadingInteger(const char* text, long long* value)
{
    if (!text)
        return false;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    if (*text < '0' || *text > '9')
        return false;
    unsigned long long magnitude = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        magnitude = magnitude * 10 + static_cast<unsigned>(*text - '0');
        if (magnitude > 9000000000000000000ULL)
            return false;
    }
    *value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    return true;
}

int leadingInt(const char* text)
{
    if (!text)
        return 0;
    text = skipBlanks(text);
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    long long magnitude = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        magnitude = magnitude * 10 + (*text - '0');
        if (magnitude > INT_MAX)
            return negative ? INT_MIN : INT_MAX;
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

double leadingDecimal(const char* text)
{
    if (!text)
        return 0.0;
    text = skipBlanks(text);
    if (!startsWithDecimal(text))
        return 0.0;
    return std::strtod(text, nullptr);
}

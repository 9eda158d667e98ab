#include "number_text.h"

#include <cmath>
#include <cstdlib>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

bool parseFiniteNumber(const char* text, double* value)
{
    if (!text)
        return false;
    while (isBlank(*text))
        ++text;
    // NOTE: strtod would also take "inf", "nan" and hexadecimal forms; only
    // plain decimal notation reaches it.
    const char* p = text;
    if (*p == '+' || *p == '-')
        ++p;
    if (!((*p >= '0' && *p <= '9') || (*p == '.' && p[1] >= '0' && p[1] <= '9')))
        return false;
    if (*p == '0' && (p[1] == 'x' || p[1] == 'X'))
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

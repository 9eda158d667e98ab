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

// The white space a "%d" scan skips.
bool isScanSpace(char c)
{
    return isBlank(c) || c == '\v' || c == '\f';
}

// The optional sign and the digits at the start of `text`; a value past the
// int range is pinned just beyond it, so that further digits cannot bring it
// back. False when no digit follows.
bool leadingWholeNumber(const char* text, long long* value)
{
    if (!text)
        return false;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    if (*text < '0' || *text > '9')
        return false;
    long long magnitude = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        if (magnitude <= INT_MAX)
            magnitude = magnitude * 10 + (*text - '0');
    }
    *value = negative ? -magnitude : magnitude;
    return true;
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

bool parseLeadingInt(const char* text, int* value)
{
    long long whole = 0;
    if (!leadingWholeNumber(text, &whole))
        return false;
    *value = static_cast<int>(heldToIntRange(static_cast<double>(whole)));
    return true;
}

bool scanInt(const char* text, int* value)
{
    if (!text)
        return false;
    while (isScanSpace(*text))
        ++text;
    return parseLeadingInt(text, value);
}

bool leadingIntIsPastTheIntRange(const char* text)
{
    long long whole = 0;
    return leadingWholeNumber(text, &whole) && (whole < INT_MIN || whole > INT_MAX);
}

int leadingInt(const char* text)
{
    int value = 0;
    if (text)
        parseLeadingInt(skipBlanks(text), &value);
    return value;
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

double heldToIntRange(double value)
{
    if (value != value)
        return 0.0;
    if (value < static_cast<double>(INT_MIN))
        return static_cast<double>(INT_MIN);
    if (value > static_cast<double>(INT_MAX))
        return static_cast<double>(INT_MAX);
    return value;
}

int truncatedToInt(double value)
{
    return static_cast<int>(heldToIntRange(std::trunc(value)));
}

// Numbers read from untrusted text (options file, command line).
#pragma once

// A whole decimal number: optional blanks, the number, optional blanks and
// nothing else; false for empty text, trailing garbage, infinity or NaN.
bool parseFiniteNumber(const char* text, double* value);

// The integer that starts `text` at once (optional sign, then digits, as a
// "%d" scan without skipping blanks); stops at the first non-digit. False
// when no digit follows or the value does not fit in 64 bits.
bool parseLeadingInteger(const char* text, long long* value);

// What the C conversions atoi and atof make of typed text: blanks skipped,
// then the leading number; 0 when no number starts the text. The integer is
// pinned to the int range instead of overflowing; the decimal takes plain
// decimal notation only (no "inf", "nan" or hexadecimal).
int leadingInt(const char* text);
double leadingDecimal(const char* text);

// Numbers read from untrusted text (command line, typed text) and numbers
// held to what an int can carry.
#pragma once

// The integer that starts `text` at once (optional sign, then digits, as a
// "%d" scan without skipping blanks); stops at the first non-digit. The
// value is pinned to the int range instead of overflowing. False when no
// digit follows.
bool parseLeadingInt(const char* text, int* value);

// The integer a "%d" scan reads from `text`: white space skipped (as the C
// locale's isspace knows it), then as parseLeadingInt. False when no digit
// follows.
bool scanInt(const char* text, int* value);

// True when the integer that starts `text` at once (optional sign, then
// digits) lies outside the int range; false when no digit follows.
bool leadingIntIsPastTheIntRange(const char* text);

// What the C conversions atoi and atof make of typed text: blanks skipped,
// then the leading number; 0 when no number starts the text. The integer is
// pinned to the int range instead of overflowing; the decimal takes plain
// decimal notation only (no "inf", "nan" or hexadecimal).
int leadingInt(const char* text);
double leadingDecimal(const char* text);

// `value` held to the int range (NaN gives 0); the fraction stays.
double heldToIntRange(double value);
// The whole part of `value` toward zero, held to the int range (NaN gives 0).
int truncatedToInt(double value);

// Sensor readings past the int range and inside it, and the whole number a
// text shows for each: held to the range, truncated toward zero inside it.
#pragma once

struct ReadingShownWhole {
    const char* name;
    float value;
    const char* whole;
};

inline const ReadingShownWhole kReadingsShownWhole[] = {
    // A driver's -5 in an unsigned field, as the library hands it on.
    {"0xFFFFFFFB", static_cast<float>(0xFFFFFFFBu), "2147483647"},
    {"1e10", 1e10f, "2147483647"},
    {"-1e10", -1e10f, "-2147483648"},
    {"400", 400.0f, "400"},
    {"99.9", 99.9f, "99"},
};

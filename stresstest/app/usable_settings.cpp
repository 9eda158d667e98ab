#include "usable_settings.h"

#include <climits>

bool isUsableWindowSide(int pixels)
{
    return pixels > 0;
}

bool isUsableWindowSize(int width, int height)
{
    return isUsableWindowSide(width) && isUsableWindowSide(height);
}

int delayRaisedByOne(int delay_ms)
{
    return delay_ms < INT_MAX ? delay_ms + 1 : delay_ms;
}

int delayLoweredByOne(int delay_ms)
{
    return delay_ms > 0 ? delay_ms - 1 : delay_ms;
}

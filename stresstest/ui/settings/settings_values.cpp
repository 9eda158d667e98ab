/*
 * Fills the two lists of the settings dialog and maps a stored value back to the item that shows
 * it. Neither lookup fails: a value with no item falls back to the last interval item, or to item
 * 0 ("Custom") for sizes.
 */
#include "settings/settings_values.h"

#include <cstdio>
#include <cstring>

const char* const kScannerIntervalItems[kScannerIntervalItemCount] = {"500", "1000", "1500", "2000"};

const char* const kResolutionItems[kResolutionItemCount] = {
    "Custom", "", "-------- [ 1/1 ]-", "256x256", "512x512", "1024x1024",
    "", "-------- [ 16/10 ]-", "640x400", "960x600", "1024x640", "1280x800", "1440x900",
    "1680x1050", "1920x1200", "2560x1600",
    "", "-------- [ 16/9 ]-", "640x360", "960x540", "1024x576", "1280x720", "1365x768",
    "1600x900", "1920x1080", "3840x1080", "5760x1080", "2560x1440", "5120x1440", "7680x1440",
    "", "-------- [ 4/3 ]-", "640x480", "800x600", "1024x768", "1280x960", "1280x1024",
    "1600x1200", "2048x1536",
};

int scannerIntervalItem(float interval_ms)
{
    // The comparison is exact, so 750 or 1500.5 match nothing and fall through to item 3, the same
    // item that 2000 itself gets.
    const float listed[] = {500.0f, 1000.0f, 1500.0f};
    for (int i = 0; i < 3; ++i) {
        if (interval_ms == listed[i])
            return i;
    }
    return 3;
}

int resolutionItem(int width, int height)
{
    char size[32];
    // Blank and separator items can never equal a "%dx%d" text, so only size items match; for
    // example, 1920 and 1080 format to "1920x1080", which is item 24.
    snprintf(size, sizeof(size), "%dx%d", width, height);
    for (int i = 0; i < kResolutionItemCount; ++i) {
        if (strncmp(kResolutionItems[i], size, kResolutionCompareLength) == 0)
            return i;
    }
    return 0;
}

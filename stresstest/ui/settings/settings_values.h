// What the settings dialog lists and how it checks what is typed into it,
// as pure functions.
#pragma once

#include <string>

// Items of the scanner polling period list, in list order.
constexpr int kScannerIntervalItemCount = 4;
extern const char* const kScannerIntervalItems[kScannerIntervalItemCount];

// Items of the test window size list, in list order; item 0 is "Custom".
constexpr int kResolutionItemCount = 39;
extern const char* const kResolutionItems[kResolutionItemCount];
constexpr const char* kCustomResolutionItem = "Custom";
// Texts of the list are compared on at most this many characters.
constexpr int kResolutionCompareLength = 63;

// The item shown for `interval_ms`: 500, 1000 and 1500 have their own, any
// other value shows "2000".
int scannerIntervalItem(float interval_ms);

// The item equal to "%dx%d" of the size, else 0 ("Custom").
int resolutionItem(int width, int height);

/*
 * Formats a printf-style message into a fixed buffer, writes it to the application log under a
 * prefix for its kind, then shows it through g_app_platform.messageBox with that kind's title and
 * icon plus MB_OK. The three public functions only pick the kind and the owner; information and
 * error boxes pass no owner.
 */
#include "message_boxes.h"

#include "app_identity.h"
#include "app_log.h"
#include "app_platform.h"

#include <cstdarg>
#include <cstdio>

namespace {

struct MessageBoxKind {
    const char* log_format;   // program name, text
    const char* title;
    UINT icon;
};

const MessageBoxKind kInformationBox = {"%s information: %s", kInformationTitle, MB_ICONINFORMATION};
const MessageBoxKind kWarningBox = {"%s WARNING: %s", kWarningTitle, MB_ICONWARNING};
const MessageBoxKind kErrorBox = {"%s ERROR: %s", kErrorTitle, MB_ICONERROR};

void logAndShow(const MessageBoxKind& kind, HWND owner, const char* format, va_list args)
{
    char text[kMessageBoxTextSize];
    // A text longer than kMessageBoxTextSize - 1 characters is cut there and still terminated; a
    // negative result leaves the buffer unspecified, so it is emptied.
    if (vsnprintf(text, sizeof(text), format ? format : "", args) < 0)
        text[0] = '\0';
    writeLog(kind.log_format, kProgramName, text);
    g_app_platform.messageBox(owner, text, kind.title, MB_OK | kind.icon);
}

} // namespace

void showInformation(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    logAndShow(kInformationBox, nullptr, format, args);
    va_end(args);
}

void showWarning(HWND owner, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    logAndShow(kWarningBox, owner, format, args);
    va_end(args);
}

void showError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    logAndShow(kErrorBox, nullptr, format, args);
    va_end(args);
}

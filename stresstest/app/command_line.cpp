#include "command_line.h"

#include "app_identity.h"
#include "app_log.h"
#include "app_platform.h"
#include "app_state.h"
#include "number_text.h"

#include <cstdio>
#include <cstring>

namespace {

// A numeric option's value, read after its name as the option's "%d" scan
// reads it (white space skipped, held to the int range); the field is left
// as it is when no number follows.
void readOptionNumber(const char* command_line, const char* option, int* value)
{
    const char* found = strstr(command_line, option);
    if (found)
        scanInt(found + strlen(option), value);
}

bool hasOption(const char* command_line, const char* option)
{
    return strstr(command_line, option) != nullptr;
}

// The "/info" text: name, version and two credit lines.
const char* versionBoxText()
{
    static char text[256];
    snprintf(text, sizeof(text), "%s %d.%d.%d\nMade by KOVA for KOVA graphics cards.\nDeveloped by the KOVA tools team.",
             kProgramName, kVersionMajor, kVersionMinor, kVersionBuild);
    return text;
}

void showVersionBox(cAppState& app)
{
    const char* text = versionBoxText();
    g_app_platform.messageBox(nullptr, text, kVersionBoxTitle, MB_OK);
    printf("\n%s\n", text);
    fflush(stdout);
    app.info_only = true;
}

} // namespace

void parseCommandLine(const char* command_line)
{
    parseCommandLine(command_line, g_app);
}

void parseCommandLine(const char* command_line, cAppState& app)
{
    if (!command_line)
        return;
    if (hasOption(command_line, "/scan")) {
        app.auto_start_scan = true;
        writeLog("Start with scan enabled.");
    }
    if (hasOption(command_line, "/info"))
        showVersionBox(app);
    if (hasOption(command_line, "/use_microsecond_timer")) {
        app.microsecond_timer = true;
        writeLog("Microsecond timer enabled.");
    }
    readOptionNumber(command_line, "/max_scan_time=", &app.max_scan_time);
    // "/disable_dc" and "/reverse_gpu_index=%d" are accepted for old
    // shortcuts and have no effect.
    if (hasOption(command_line, "/toon"))
        app.toon = true;
    readOptionNumber(command_line, "/gpu_sensors_sampling_interval_ms=", &app.gpu_sensors_sampling_interval_ms);
    if (hasOption(command_line, "/display_gpu_load_limiter_delay"))
        app.display_gpu_load_limiter_delay = true;
}

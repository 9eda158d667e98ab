// FIXME: stand-ins until the alarm, screenshots and the 3D score display
// are built; the alarm only keeps its flag, so the render thread's alarm
// decisions still show in the run state.
#include "standin/later_parts.h"

#include "app_state.h"

bool g_score3d_available = false;

void playAlarm()
{
    g_app.alarm_playing = true;
}

void stopAlarmSound()
{
}

void takeScreenshot()
{
}

/*
 * Picks the alarm's next step: create a missing window, play when idle, or replay once stopped.
 */
#include "extras/alarm_rules.h"

#include <windows.h>
#include <mmsystem.h>

AlarmAction nextAlarmAction(bool have_window, bool playing, long mode)
{
    if (!have_window)
        return AlarmAction_Create;
    if (!playing)
        return AlarmAction_Play;
    return mode == MCI_MODE_STOP ? AlarmAction_Play : AlarmAction_None;
}

// The alarm sound "Sound/trvn_alarm.wav" of the program folder, played
// through an MCI window. The window always belongs to the UI thread (a
// window dies with the thread that made it, and render threads come and
// go): the render thread asks the main dialog to create it.
#pragma once

#include <windows.h>

// Creates the sound window for the alarm file with `parent` as its parent,
// on the calling thread; false (after a log line) when the file cannot be
// opened.
bool initAlarm(HWND parent);

// Starts the alarm, or starts it again when the sound has ended.
void playAlarm();

// Stops the sound when it is playing and clears alarm_playing.
void stopAlarmSound();

// For the main dialog's procedure: true when `message` is the request to
// create the sound window, which it then has handled.
bool handleAlarmWindowRequest(HWND dialog, UINT message);

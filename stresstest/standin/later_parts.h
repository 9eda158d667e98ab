// Stand-ins for what the render thread calls in parts of the program built
// later: the alarm, screenshots and the 3D score display.
#pragma once

// Starts the alarm sound (sets alarm_playing).
void playAlarm();
// Stops the alarm sound.
void stopAlarmSound();
// Saves the test window's frame as a JPEG file.
void takeScreenshot();
// True while the main dialog's 3D score display can show the score.
extern bool g_score3d_available;

// What the alarm does next, as a plain decision over its state and the
// sound window's mode.
#pragma once

enum AlarmAction {
    AlarmAction_None = 0,     // the sound is playing (or its state is unknown)
    AlarmAction_Create,       // no sound window: create it first
    AlarmAction_Play,         // start the sound, from its beginning
};

// `mode` is the MCI mode the sound window reports (MCI_MODE_*); it is read
// only while the alarm is playing. The sound restarts once it has stopped.
AlarmAction nextAlarmAction(bool have_window, bool playing, long mode);

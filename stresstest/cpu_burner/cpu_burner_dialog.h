// The CPU burner dialog, template 150: the worker count, Start, Stop, the
// status line and a moving bar. Closing it leaves the burner running.
#pragma once

#include <windows.h>

INT_PTR CALLBACK cpuBurnerDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// cpu_burner_thread_count from edit 1066: 1 for no number, 0 or less; capped
// by the memory the process can still allocate (what the running burner's
// own workers hold counting as available, the count it runs never capped),
// the cap then shown in the edit and logged.
void readCpuBurnerThreadCount(HWND dialog);

// Runs dialog 150 modally with no owner, unless one is open already.
void openCpuBurnerDialog();

// Control ids of the CPU burner dialog, template 150, shared by its resource
// script and the code (plain #defines only).
#pragma once

#define IDD_CPU_BURNER 150

#define IDC_CPU_BURNER_THREAD_COUNT 1066
#define IDC_CPU_BURNER_STOP 1072
#define IDC_CPU_BURNER_THREADS_LABEL 1085
#define IDC_CPU_BURNER_START 1086
#define IDC_CPU_BURNER_STATUS 1087
#define IDC_CPU_BURNER_PROGRESS 1090

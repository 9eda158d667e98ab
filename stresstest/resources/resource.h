// Resource and control ids of kova_torvane.exe, shared by the .rc files and
// the code.
#pragma once

// Dialog templates.
#define IDD_ABOUT 103
#define IDD_MAIN 129

// Commands.
#define IDM_ABOUT 104

// Icons.
#define IDI_PROGRAM 168

// About box controls.
#define IDC_ABOUT_ICON 1200
#define IDC_ABOUT_VERSION 1201
#define IDC_ABOUT_NOTICE 1202

// Main dialog controls.
#define IDC_START_STRESS_TEST 1000
#define IDC_START_BENCHMARK 1018
#define IDC_RESET_ALL 1043
#define IDC_SETTINGS 1066
#define IDC_PROGRESS 1021
#define IDC_ENABLE_SCANNER 1026
#define IDC_RESOLUTION 1047
#define IDC_TEST_TIME 1051
#define IDC_ARTIFACTS_MAX 1056
#define IDC_ARTIFACTS_CURRENT 1057
#define IDC_ARTIFACTS_TOTAL 1058
#define IDC_BENCHMARK_FPS 1099

#pragma once
// Resource and control ids of the monitoring utility (shared by the
// resource script and the code).

#define IDD_MAIN 101
#define IDD_ABOUT 117
#define IDI_VANTIX 136

// Main dialog: value fields.
#define IDC_MODEL 1035
#define IDC_GPU 1037
#define IDC_DEVICE_ID 1041
#define IDC_SUBSYSTEM 1043
#define IDC_BIOS 1058
#define IDC_MEMORY 1060
#define IDC_TDP 1061
#define IDC_BUS 1063
#define IDC_DRIVER 1066
#define IDC_OPENGL 1068
#define IDC_CPU_NAME 1070
#define IDC_OS 1072
#define IDC_SYS_RAM 1073
#define IDC_CPU_CORES 1075
#define IDC_COMPUTING 1093
#define IDC_SLI 1096
#define IDC_FILLRATE 1098
#define IDC_BUILD 1111
#define IDC_GPU_LIST 1034

// Main dialog: labels.
#define IDC_LABEL_MODEL 1036
#define IDC_LABEL_GPU 1038
#define IDC_LABEL_DEVICE_ID 1040
#define IDC_LABEL_SUBSYSTEM 1042
#define IDC_LABEL_GPU_TEMP 1047
#define IDC_LABEL_PCB_TEMP 1048
#define IDC_LABEL_GPU_LOAD 1051
#define IDC_LABEL_MEM_LOAD 1054
#define IDC_LABEL_BIOS 1057
#define IDC_LABEL_MEMORY 1059
#define IDC_LABEL_TDP 1062
#define IDC_LABEL_BUS 1064
#define IDC_LABEL_DRIVER 1065
#define IDC_LABEL_OPENGL 1067
#define IDC_LABEL_CPU_NAME 1069
#define IDC_LABEL_OS 1071
#define IDC_LABEL_SYS_RAM 1074
#define IDC_LABEL_CPU_CORES 1076
#define IDC_LABEL_FAN 1079
#define IDC_LABEL_MCU_LOAD 1082
#define IDC_LABEL_COMPUTING 1094
#define IDC_LABEL_SLI 1095
#define IDC_LABEL_FILLRATE 1097
#define IDC_LABEL_CURRENT 1105
#define IDC_LABEL_MAX 1106
#define IDC_LABEL_POWER 1108
#define IDC_LABEL_TARGET 1109
#define IDC_LABEL_LIMITS 1112
#define IDC_HEAD_GPU 1004
#define IDC_HEAD_MEM 1005
#define IDC_HEAD_VDDC 1007
#define IDC_HEAD_PSTATE 1008

// Main dialog: gauges and their texts.
#define IDC_GAUGE_GPU_TEMP 1039
#define IDC_TEXT_GPU_TEMP 1044
#define IDC_GAUGE_PCB_TEMP 1045
#define IDC_TEXT_PCB_TEMP 1046
#define IDC_GAUGE_GPU_LOAD 1049
#define IDC_TEXT_GPU_LOAD 1050
#define IDC_GAUGE_MEM_LOAD 1052
#define IDC_TEXT_MEM_LOAD 1053
#define IDC_GAUGE_FAN 1077
#define IDC_TEXT_FAN 1078
#define IDC_GAUGE_MCU_LOAD 1080
#define IDC_TEXT_MCU_LOAD 1081

// Main dialog: P-states, clocks, power.
#define IDC_CUR_PSTATE 1088
#define IDC_CUR_GPU 1083
#define IDC_CUR_MEM 1085
#define IDC_CUR_VDDC 1087
#define IDC_MAX_PSTATE 1092
#define IDC_MAX_GPU 1084
#define IDC_MAX_MEM 1089
#define IDC_MAX_VDDC 1091
#define IDC_CLOCK_GPU 1100
#define IDC_CLOCK_MEM 1101
#define IDC_BASE_CLOCK 1102
#define IDC_VDDC 1103
#define IDC_BOOST_CLOCK 1104
#define IDC_POWER 1107
#define IDC_TARGET 1110
#define IDC_LIMITS 1113

// The About command (F1 in the main dialog, or its system menu).
#define IDC_ABOUT_COMMAND 1031

// About dialog.
#define IDC_ABOUT_TITLE 1031
#define IDC_ABOUT_BUILD 1022
#define IDC_ABOUT_LINK 1023

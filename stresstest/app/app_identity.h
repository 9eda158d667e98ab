// Who the program says it is: name, version and release stamp, shared by the
// log, the message boxes, the "/info" box and the main dialog's title.
#pragma once

constexpr const char* kProgramName = "KOVA Torvane X";
constexpr int kVersionMajor = 2;
constexpr int kVersionMinor = 3;
constexpr int kVersionBuild = 4;

// NOTE: the release stamp is fixed rather than __DATE__/__TIME__ so that two
// builds of the same sources give the same binary and the same log lines.
constexpr const char* kBuildDate = "Aug 27 2014";
constexpr const char* kBuildTime = "13:21:24";

constexpr const char* kInformationTitle = "KOVA Torvane Information";
constexpr const char* kWarningTitle = "KOVA Torvane WARNING";
constexpr const char* kErrorTitle = "KOVA Torvane ERROR";
constexpr const char* kVersionBoxTitle = "KOVA Torvane";

constexpr const char* kOptionsFileName = "startup_options.xml";
constexpr const char* kLogFileName = "log.txt";

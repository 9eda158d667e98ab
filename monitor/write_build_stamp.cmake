# Writes KOVA Vantix's build stamp, the date and time of this build in the
# form the compiler gives __DATE__ and __TIME__ ("Dec  5 2026", "20:30:05"),
# into the source named by OUTPUT. Run at every build; the file is written
# only when the stamp differs, so the program is relinked exactly when its
# stamp changes. SOURCE_DATE_EPOCH, when set, stands for the clock (a
# reproducible build gives the same stamp, and nothing is rebuilt).
#   cmake -DOUTPUT=<file> -P write_build_stamp.cmake
if(NOT OUTPUT)
  message(FATAL_ERROR "write_build_stamp.cmake: OUTPUT not given")
endif()

# One reading of the clock for both texts, so they never straddle a second.
# Local time as the compiler's stamp; UTC from SOURCE_DATE_EPOCH, as the
# compiler reads it too.
set(utc "")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(utc UTC)
endif()
string(TIMESTAMP now "%b|%d|%Y|%H:%M:%S" ${utc})
string(REPLACE "|" ";" now "${now}")
list(GET now 0 month)
list(GET now 1 day)
list(GET now 2 year)
list(GET now 3 time)
# __DATE__ pads a day below 10 with a blank, not a zero.
string(REGEX REPLACE "^0" " " day "${day}")

set(text "// Written at every build by write_build_stamp.cmake: this build's date and time.
#include \"build_stamp.h\"

const char kVantixBuildDate[] = \"${month} ${day} ${year}\";
const char kVantixBuildTime[] = \"${time}\";
")

set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()

# The build's stamp step, run as a build runs it: it writes the clock's date
# and time in the program's form, leaves the source untouched while the
# stamp is the same (nothing is relinked), and rewrites it when the stamp
# moves on. SOURCE_DATE_EPOCH stands for the clock.
#   cmake -DTREE=<build tree> -DSTAMP=<generated source> -P build_stamp_step_test.cmake
function(run_step epoch)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch}
                          ${CMAKE_COMMAND} --build ${TREE} --target vantix_build_stamp
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the stamp step failed (${rc}):\n${out}")
  endif()
endfunction()

function(expect_stamp date time)
  file(READ ${STAMP} text)
  foreach(line "kVantixBuildDate[] = \"${date}\";" "kVantixBuildTime[] = \"${time}\";")
    string(FIND "${text}" "${line}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "expected ${line} in ${STAMP}:\n${text}")
    endif()
  endforeach()
endfunction()

function(sleep_past_a_second)
  execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1.1)
endfunction()

run_step(1000000000)
expect_stamp("Sep  9 2001" "01:46:40")
file(TIMESTAMP ${STAMP} first "%s")

sleep_past_a_second()
run_step(1000000000)
file(TIMESTAMP ${STAMP} again "%s")
if(NOT again STREQUAL first)
  message(FATAL_ERROR "the same stamp rewrote the source (${first} -> ${again}): the program would relink for nothing")
endif()

sleep_past_a_second()
run_step(1733400000)
expect_stamp("Dec  5 2024" "12:00:00")
file(TIMESTAMP ${STAMP} moved "%s")
if(moved STREQUAL first)
  message(FATAL_ERROR "a new stamp left the source's time as it was")
endif()
message(STATUS "the stamp step writes each build's date and time")

# Generated assets of kova_torvane.exe (both trees). Included by
# stresstest/CMakeLists.txt (and by the resource tests); defines
#   KOVA_TORVANE_ASSET_RC    resource script to add to the program's sources
#   kova_torvane_assets      target that generates the files the script names
#                            and puts the alarm at stresstest/Sound/trvn_alarm.wav
#   KOVA_TORVANE_RESOURCE_INCLUDE_DIR  folder of resource_ids.h
# A target named kova_torvane gets the dependency on kova_torvane_assets
# by itself, at the end of the first including folder.

include(${KOVA_ROOT}/tools/assetgen/assetgen.cmake)

set(KOVA_TORVANE_RESOURCE_INCLUDE_DIR ${KOVA_ROOT}/stresstest/resources)
set(KOVA_TORVANE_ASSET_RC ${CMAKE_BINARY_DIR}/generated/torvane_assets.rc)
configure_file(${KOVA_ROOT}/stresstest/resources/torvane_assets.rc.in ${KOVA_TORVANE_ASSET_RC} @ONLY)
# The resource compiler reads the generated files: rebuild when they change.
set_source_files_properties(${KOVA_TORVANE_ASSET_RC} PROPERTIES OBJECT_DEPENDS "${KOVA_ASSET_PATHS}")

# The program plays "Sound/trvn_alarm.wav" from its own folder.
set(KOVA_TORVANE_ALARM ${CMAKE_BINARY_DIR}/stresstest/Sound/trvn_alarm.wav)
if(NOT TARGET kova_torvane_assets)
  add_custom_command(OUTPUT ${KOVA_TORVANE_ALARM}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/stresstest/Sound
    COMMAND ${CMAKE_COMMAND} -E copy ${KOVA_ASSET_DIR}/trvn_alarm.wav ${KOVA_TORVANE_ALARM}
    DEPENDS ${KOVA_ASSET_DIR}/trvn_alarm.wav
    VERBATIM)
  add_custom_target(kova_torvane_assets ALL DEPENDS ${KOVA_TORVANE_ALARM})
  add_dependencies(kova_torvane_assets kova_assets)

  function(_kova_torvane_depend_on_assets)
    if(TARGET kova_torvane)
      add_dependencies(kova_torvane kova_torvane_assets)
    endif()
  endfunction()
  cmake_language(DEFER CALL _kova_torvane_depend_on_assets)
endif()

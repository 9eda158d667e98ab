# kova_add_host_plugin(target SOURCES a.cpp b.cpp [LIBS x y])
# A host plug-in library: the frame's exports (vexa3d_create_plugin as
# ordinal 1, vexa3d_destroy_plugin as ordinal 2, nothing else exported), its
# entry point and shared code, linked against the host engine library.
# Call it only where KOVA_HOST_DLLS is on.
include_guard(GLOBAL)

function(kova_add_host_plugin target)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${target} SHARED ${P_SOURCES}
    ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/plugin_exports.cpp
    ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/plugin_frame.cpp
    ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/plugin_exports.def)
  set_target_properties(${target} PROPERTIES PREFIX "")
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  target_link_libraries(${target} PRIVATE vexa_3d_x64 ${P_LIBS})
endfunction()

# kova_place_host_engine(target): copies vexa_3d_x64.dll beside a test
# program built outside hostlib/, which loads it at start.
function(kova_place_host_engine target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:vexa_3d_x64> $<TARGET_FILE_DIR:${target}>/
    VERBATIM)
endfunction()

# The generated assets of a build tree: where they go, which files they are
# (derived from the data library's buffer table) and the one command that
# writes them all. Included by every folder that embeds assets: each gets
# the variables, the first includer owns the command and the others depend
# on the target kova_assets.

set(KOVA_ASSET_DIR ${CMAKE_BINARY_DIR}/generated/assets)
set(KOVA_ASSET_FONT /usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf)
set(KOVA_ASSET_BOLD_FONT /usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf)
set(KOVA_DATA_TEXT_DIR ${KOVA_ROOT}/data_library/buffers)
set(KOVA_BUFFER_TABLE ${KOVA_ROOT}/data_library/buffer_table.inc)

# Buffer files named by the table (a file two keys share is listed once),
# then the stress-test program's own assets.
file(STRINGS ${KOVA_BUFFER_TABLE} _kova_rows REGEX "^KOVA_DATA_BUFFER")
set(KOVA_DATA_BUFFER_FILES)
set(KOVA_DATA_TEXT_SOURCES)
foreach(_row ${_kova_rows})
  string(REGEX MATCH "^KOVA_DATA_BUFFER\\( *[0-9]+, *\"[^\"]*\", *[0-9]+, *\"([^\"]+)\", *([0-9]+)" _m "${_row}")
  list(APPEND KOVA_DATA_BUFFER_FILES ${CMAKE_MATCH_1})
  if(CMAKE_MATCH_2 EQUAL 0 AND EXISTS ${KOVA_DATA_TEXT_DIR}/${CMAKE_MATCH_1})
    list(APPEND KOVA_DATA_TEXT_SOURCES ${KOVA_DATA_TEXT_DIR}/${CMAKE_MATCH_1})
  endif()
endforeach()
list(REMOVE_DUPLICATES KOVA_DATA_BUFFER_FILES)
list(APPEND KOVA_DATA_BUFFER_FILES kova_logo.mesh)

set(KOVA_PROGRAM_ASSET_FILES
  torvane_fur_colour.jpg torvane_tess_background.jpg torvane_tess_surface.jpg
  torvane_tess_normal.jpg torvane_skin_159.bmp torvane_icon_168.ico trvn_alarm.wav
  torvane_close_153.bmp)
foreach(_id 1000 161 1014 1043 1061 1066 1018 164)
  list(APPEND KOVA_PROGRAM_ASSET_FILES torvane_button_${_id}.bmp)
endforeach()

set(KOVA_ASSET_PATHS)
foreach(_f ${KOVA_DATA_BUFFER_FILES} ${KOVA_PROGRAM_ASSET_FILES})
  list(APPEND KOVA_ASSET_PATHS ${KOVA_ASSET_DIR}/${_f})
endforeach()

if(KOVA_NATIVE)
  set(KOVA_ASSETGEN $<TARGET_FILE:kova_assetgen>)
else()
  if(NOT KOVA_NATIVE_TOOLS_DIR)
    message(FATAL_ERROR "KOVA_NATIVE_TOOLS_DIR is not set: build the native tree first (build.sh does)")
  endif()
  set(KOVA_ASSETGEN ${KOVA_NATIVE_TOOLS_DIR}/tools/assetgen/kova_assetgen)
endif()

# The generator's arguments, also used by the native tests.
set(KOVA_ASSETGEN_ARGS --texts ${KOVA_DATA_TEXT_DIR} --font ${KOVA_ASSET_FONT} --bold-font ${KOVA_ASSET_BOLD_FONT})

if(NOT KOVA_NATIVE AND NOT TARGET kova_assets)
  add_custom_command(OUTPUT ${KOVA_ASSET_PATHS}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KOVA_ASSET_DIR}
    COMMAND ${KOVA_ASSETGEN} --out ${KOVA_ASSET_DIR} ${KOVA_ASSETGEN_ARGS}
    DEPENDS ${KOVA_ASSETGEN} ${KOVA_BUFFER_TABLE} ${KOVA_DATA_TEXT_SOURCES}
    COMMENT "Generating the data library's and the stress-test program's assets"
    VERBATIM)
  add_custom_target(kova_assets DEPENDS ${KOVA_ASSET_PATHS})
endif()

# trelm_write_gl_names(ENTRIES OUTPUT): writes the header that gives each slot
# of the framework's OpenGL entry-point table (ENTRIES, the X-macro table)
# the entry's own name, so callers write glCreateProgram(...). Used by the
# framework's build and by the fuzz build, which compiles framework sources.
function(trelm_write_gl_names entries output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${entries})
  file(STRINGS ${entries} _entry_lines REGEX "^TRELM_GL_ENTRY\\(")
  set(_names_h "// Generated from glframework/trelm_gl_entries.inc: do not edit.\n#pragma once\n")
  foreach(_line ${_entry_lines})
    string(REGEX REPLACE "^TRELM_GL_ENTRY\\(([A-Za-z0-9_]+),.*" "\\1" _name "${_line}")
    string(APPEND _names_h "#define ${_name} ${_name}_I\n")
  endforeach()
  file(CONFIGURE OUTPUT ${output} CONTENT "${_names_h}" @ONLY)
endfunction()

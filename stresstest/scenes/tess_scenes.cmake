# The two tessellation scenes (OpenGL 4): added to the scenes library, with
# their own test program. Included by this folder's CMakeLists.txt.
target_sources(torvane_scenes PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/tess_load_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tess_shaders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tessy_fur_layers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tessy_fur_shaders.cpp)

kova_add_gtest(tess_scenes_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tess_load_rules_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tess_shaders_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tessy_fur_layers_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_gl_window.cpp
  LIBS torvane_scenes kova_glew gdi32 user32)

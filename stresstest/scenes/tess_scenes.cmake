# The two tessellation scenes (OpenGL 4): added to the scenes library, with
# their own test program. Included by this folder's CMakeLists.txt.
target_sources(torvane_scenes PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/kova_demo_tess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kova_demo_tessy_fur.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tess_load_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tess_scene_assets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tess_scene_common.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tess_shaders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tessy_fur_layers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tessy_fur_shaders.cpp)

# NOTE: about 25 s under Wine: llvmpipe tessellates on one thread, so the
# scene frames run 64 x 64 at the lowest levels.
kova_add_gtest(tess_scenes_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/kova_demo_tess_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tess_background_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tess_height_frames_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kova_demo_tessy_fur_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tess_load_rules_test.cpp
    ${KOVA_ROOT}/stresstest/testing/tess_scene_test_support.cpp
    ${KOVA_ROOT}/stresstest/testing/frame_watchdog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tess_shaders_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tessy_fur_layers_test.cpp
    ${KOVA_ROOT}/stresstest/testing/scene_test_support.cpp
    ${KOVA_ROOT}/glframework/test_support.cpp
    ${KOVA_TORVANE_ASSET_RC}
  LIBS torvane_scenes torvane_testing)
# The test carries the program's resources; they must exist first.
add_dependencies(tess_scenes_test kova_torvane_assets)

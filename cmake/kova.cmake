# Shared build settings, third-party libraries and test registration.

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release)
endif()

set(KOVA_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)
get_filename_component(KOVA_ROOT ${KOVA_ROOT} ABSOLUTE)

if(KOVA_NATIVE)
  set(KOVA_ARCH native)
  add_compile_options(-Wall -Wextra)
  return()
endif()

# KOVA_ARCH names the tree (end-to-end scripts receive it); KOVA_NVAPI_NAME
# is the NVIDIA driver's file name a build of that bitness loads.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
  set(KOVA_ARCH i686)
  set(KOVA_NVAPI_NAME nvapi)
else()
  set(KOVA_ARCH x86_64)
  set(KOVA_NVAPI_NAME nvapi64)
endif()

# The one architecture setting: both Windows trees build the two programs
# with their framework, scenes, tests and the window driver from one
# source; the host's 64-bit DLLs (plug-ins, data library, host layer) only
# the x86_64 tree.
if(KOVA_ARCH STREQUAL "x86_64")
  set(KOVA_HOST_DLLS ON)
else()
  set(KOVA_HOST_DLLS OFF)
endif()

# Our code builds warning-free; third-party code is compiled by setup.sh.
add_compile_options(-Wall -Wextra)
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
# Static C and C++ runtimes (and winpthreads): the binaries need no mingw DLL.
add_link_options(-static -static-libgcc -static-libstdc++)

# Where the native generators were built (build.sh passes it).
set(KOVA_NATIVE_TOOLS_DIR "" CACHE PATH "build tree of the native asset generators")

# --- third-party libraries built by scripts/setup.sh --------------------------
set(KOVA_DEPS "$ENV{KOVA_DEPS}")
if(NOT KOVA_DEPS)
  set(KOVA_DEPS /var/cache/kova-deps)
endif()
set(_deps ${KOVA_DEPS}/${KOVA_TRIPLE})

function(_kova_find_dep var pattern)
  file(GLOB _hits LIST_DIRECTORIES true ${_deps}/${pattern})
  list(SORT _hits)
  list(LENGTH _hits _n)
  if(_n EQUAL 0)
    message(FATAL_ERROR "${pattern} not found under ${_deps}: run scripts/setup.sh as root first")
  endif()
  list(GET _hits -1 _last)
  set(${var} ${_last} PARENT_SCOPE)
endfunction()

_kova_find_dep(KOVA_GLEW_DIR "glew-*")
add_library(kova_glew STATIC IMPORTED GLOBAL)
set_target_properties(kova_glew PROPERTIES
  IMPORTED_LOCATION ${KOVA_GLEW_DIR}/lib/libglew32.a
  INTERFACE_INCLUDE_DIRECTORIES ${KOVA_GLEW_DIR}/include
  INTERFACE_COMPILE_DEFINITIONS "GLEW_STATIC;GLEW_NO_GLU"
  INTERFACE_LINK_LIBRARIES opengl32)

_kova_find_dep(KOVA_IRRXML_DIR "irrxml-*")
add_library(kova_irrxml STATIC IMPORTED GLOBAL)
set_target_properties(kova_irrxml PROPERTIES
  IMPORTED_LOCATION ${KOVA_IRRXML_DIR}/lib/libirrxml.a
  INTERFACE_INCLUDE_DIRECTORIES ${KOVA_IRRXML_DIR}/include
  INTERFACE_COMPILE_DEFINITIONS _IRR_STATIC_LIB_)

_kova_find_dep(KOVA_GTEST_DIR "googletest-*")
find_package(GTest CONFIG REQUIRED PATHS ${KOVA_GTEST_DIR} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)

# Bullet (64-bit only), linked statically into the physics plug-in.
if(KOVA_HOST_DLLS)
  _kova_find_dep(KOVA_BULLET_DIR "bullet-*")
  add_library(kova_bullet INTERFACE)
  foreach(_lib BulletSoftBody BulletDynamics BulletCollision LinearMath)
    target_link_libraries(kova_bullet INTERFACE ${KOVA_BULLET_DIR}/lib/lib${_lib}.a)
  endforeach()
  target_include_directories(kova_bullet SYSTEM INTERFACE ${KOVA_BULLET_DIR}/include)
  # As setup.sh compiled it: no profiling timers inside the step.
  target_compile_definitions(kova_bullet INTERFACE BT_NO_PROFILE)
endif()

# Header-only libraries from Debian's host packages. Only their own folders
# are exposed, never /usr/include itself, so mingw's headers stay in charge.
set(_hostinc ${CMAKE_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${_hostinc})
foreach(_h stb nlohmann)
  if(EXISTS /usr/include/${_h} AND NOT EXISTS ${_hostinc}/${_h})
    file(CREATE_LINK /usr/include/${_h} ${_hostinc}/${_h} SYMBOLIC)
  endif()
endforeach()
add_library(kova_host_headers INTERFACE)
target_include_directories(kova_host_headers SYSTEM INTERFACE ${_hostinc})

# --- Wine as the cross-compiling emulator -------------------------------------
set(CMAKE_CROSSCOMPILING_EMULATOR ${KOVA_ROOT}/tools/winerun)

# A test's time limit. test.sh sets KOVA_TEST_TIME_SCALE for a tree whose
# 32-bit programs run under emulation, where winerun scales its own limit by
# the same factor. ctest's limit stays 30 s above winerun's, so winerun ends
# the program (and what it started) first.
set(KOVA_TEST_TIME_SCALE 1 CACHE STRING "time-limit factor of this tree's tests (emulation)")
function(_kova_test_time_limit name seconds)
  math(EXPR _limit "${seconds} * ${KOVA_TEST_TIME_SCALE} + 30")
  set_tests_properties(${name} PROPERTIES TIMEOUT ${_limit})
endfunction()

# kova_add_e2e(name TIMEOUT s COMMAND ...): an end-to-end script run; exit
# code 77 reports the test as skipped (e2e_require_drawing in
# tests/e2e_common.sh uses it where the build cannot draw frames).
function(kova_add_e2e name)
  cmake_parse_arguments(T "" "TIMEOUT" "COMMAND" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_test(NAME ${name} COMMAND ${T_COMMAND})
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
  _kova_test_time_limit(${name} ${T_TIMEOUT})
endfunction()

# kova_add_gtest(name SOURCES a.cpp b.cpp LIBS x y [TIMEOUT s])
# One executable per subsystem: every Wine process costs a second to start.
function(kova_add_gtest name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${KOVA_ROOT}/tools/winerun --timeout ${T_TIMEOUT} $<TARGET_FILE:${name}>)
  _kova_test_time_limit(${name} ${T_TIMEOUT})
endfunction()

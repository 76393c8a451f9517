# Helpers shared by every subsystem folder.
#
#   quorbel_library(name [PORTABLE] SOURCES ... [LIBS ...])
#     A static library. PORTABLE code must not include windows.h: it is built in the
#     Windows build and in the native sanitizer build. Every library joins the
#     list that quorbel.exe and the tests link against.
#   quorbel_test(name [PORTABLE] SOURCES ... [LIBS ...] [LABELS ...])
#     A GoogleTest binary; PORTABLE tests also run natively under ASan/UBSan.
#   quorbel_fuzz(name SOURCES ...)
#     A libFuzzer target (native clang build) with a short smoke run as a test.
#   quorbel_script_test(name SCRIPT file [ARGS ...])
#     An end-to-end test script (Python or shell) run in the Windows build.
include_guard(GLOBAL)

set(QUORBEL_WARNINGS -Wall -Wextra -Wshadow -Wcast-qual -Wundef)
set(QUORBEL_CXX_WARNINGS -Wsuggest-override)
set(QUORBEL_FIXTURES "${PROJECT_SOURCE_DIR}/build/fixtures" CACHE PATH "Test fixtures made by tools/make-fixtures.sh")
if(WIN32)
  string(REPLACE "/" "\\" QUORBEL_FIXTURES_WIN "Z:${QUORBEL_FIXTURES}")
else()
  set(QUORBEL_FIXTURES_WIN "${QUORBEL_FIXTURES}")
endif()

function(quorbel_flags target)
  target_compile_options(${target} PRIVATE ${QUORBEL_WARNINGS}
    $<$<COMPILE_LANGUAGE:CXX>:${QUORBEL_CXX_WARNINGS}>)
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  if(WIN32)
    target_compile_definitions(${target} PUBLIC WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
  endif()
endfunction()

function(quorbel_library name)
  cmake_parse_arguments(A "PORTABLE" "" "SOURCES;LIBS" ${ARGN})
  if(NOT WIN32 AND NOT A_PORTABLE)
    return()
  endif()
  add_library(${name} STATIC ${A_SOURCES})
  quorbel_flags(${name})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  set_property(GLOBAL APPEND PROPERTY QUORBEL_LIBS ${name})
endfunction()

function(quorbel_all_libs out)
  get_property(libs GLOBAL PROPERTY QUORBEL_LIBS)
  set(${out} "$<LINK_GROUP:RESCAN,${libs}>" ${QUORBEL_EXTERNAL_LIBS} PARENT_SCOPE)
endfunction()

function(quorbel_test name)
  cmake_parse_arguments(A "PORTABLE" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT WIN32 AND NOT A_PORTABLE)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  quorbel_flags(${name})
  quorbel_all_libs(libs)
  target_link_libraries(${name} PRIVATE ${A_LIBS} ${libs} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  add_test(NAME ${name} COMMAND ${name})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT} LABELS "unit;${A_LABELS}"
    ENVIRONMENT "QUORBEL_FIXTURES=${QUORBEL_FIXTURES_WIN}")
endfunction()

function(quorbel_fuzz name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  if(WIN32 OR NOT QUORBEL_FUZZ)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  quorbel_flags(${name})
  quorbel_all_libs(libs)
  target_link_libraries(${name} PRIVATE ${A_LIBS} ${libs})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(corpus "${CMAKE_BINARY_DIR}/fuzz-corpus/${name}")
  file(MAKE_DIRECTORY "${corpus}")
  set(seeds "${PROJECT_SOURCE_DIR}/fuzz/seeds/${name}")
  # A bounded smoke run: new corpus entries go to the build tree, seeds stay read-only.
  add_test(NAME ${name} COMMAND ${name} -max_total_time=${QUORBEL_FUZZ_SECONDS} -timeout=10
    -rss_limit_mb=1024 "${corpus}" "${seeds}")
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS fuzz)
endfunction()

function(quorbel_script_test name)
  cmake_parse_arguments(A "" "SCRIPT;TIMEOUT" "ARGS;LABELS" ${ARGN})
  if(NOT WIN32)
    return()
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 180)
  endif()
  if(A_SCRIPT MATCHES "\\.py$")
    set(cmd /usr/bin/python3 "${A_SCRIPT}")
  else()
    set(cmd /bin/bash "${A_SCRIPT}")
  endif()
  add_test(NAME ${name} COMMAND ${cmd} ${A_ARGS})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT} LABELS "e2e;${A_LABELS}"
    ENVIRONMENT "QUORBEL_BUILD=${CMAKE_BINARY_DIR};QUORBEL_FIXTURES=${QUORBEL_FIXTURES};PYTHONPATH=${PROJECT_SOURCE_DIR}/tests/e2e")
endfunction()

# Shared build rules: warnings, sanitizers and the helpers every folder uses.
include(GoogleTest)
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)

set(AMBRO_WARNINGS -Wall -Wextra -Wpedantic)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # libstdc++ 12 hides <expected> from compilers that report pre-C++20 concepts; clang 16
  # implementation handles what the header uses.
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-D__cpp_concepts=202002L> -Wno-macro-redefined)
endif()

if(AMBRO_SANITIZE)
  # Every sanitizer report is fatal, in tests and in fuzz runs.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()
if(AMBRO_FUZZ)
  if(NOT AMBRO_SANITIZE OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "AMBRO_FUZZ needs clang and AMBRO_SANITIZE")
  endif()
  # The tests and the fuzz targets share one build: the libraries carry libFuzzer's coverage
  # instrumentation (the sanitizer runtime answers its hooks in ordinary test programs) and only
  # the fuzz targets link libFuzzer itself. See ambro_instrument_libraries().
  set(AMBRO_FUZZ_COVERAGE -fsanitize=fuzzer-no-link)
endif()

# ambro_library(name [STATIC|INTERFACE] SOURCES ... PUBLIC_LIBS ... PRIVATE_LIBS ...)
# The folder's include/ directory is the public include root.
function(ambro_library name)
  cmake_parse_arguments(A "INTERFACE" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  if(A_INTERFACE)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${name} INTERFACE ${A_PUBLIC_LIBS})
    return()
  endif()
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                     PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${AMBRO_WARNINGS})
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_LIBS} PRIVATE ${A_PRIVATE_LIBS})
endfunction()

# ambro_test(name LABELS unit|integration|gui|oracle SOURCES ... LIBS ...)
function(ambro_test name)
  if(NOT AMBRO_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "LABELS;SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_compile_options(${name} PRIVATE ${AMBRO_WARNINGS})
  target_compile_definitions(${name} PRIVATE AMBRO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                             AMBRO_BINARY_DIR="${CMAKE_BINARY_DIR}")
  target_link_libraries(${name} PRIVATE ${T_LIBS} ambro_test_main)
  target_precompile_headers(${name} REUSE_FROM ambro_test_main)
  set(lock)
  if("gui" IN_LIST T_LABELS)
    # Window tests find their window by name: two at once could drive each other's.
    set(lock RESOURCE_LOCK x_display)
  endif()
  gtest_discover_tests(${name} PROPERTIES LABELS "${T_LABELS}" TIMEOUT 120 ${lock}
                       DISCOVERY_TIMEOUT 60)
endfunction()

# ambro_fuzz(name SOURCES ... LIBS ... [SECONDS n] [CORPUS dir] [ARGS libFuzzer flags...])
# Built only in the fuzz preset; each target runs for a bounded time as a `fuzz` test.
function(ambro_fuzz name)
  if(NOT AMBRO_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "SECONDS;CORPUS" "SOURCES;LIBS;ARGS" ${ARGN})
  if(NOT F_SECONDS)
    set(F_SECONDS 10)
  endif()
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE ${AMBRO_WARNINGS} ${AMBRO_FUZZ_COVERAGE})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
  file(MAKE_DIRECTORY ${work})
  set(seeds)
  if(F_CORPUS)
    set(seeds ${F_CORPUS})
  endif()
  add_test(NAME ${name}
           COMMAND ${name} -max_total_time=${F_SECONDS} -timeout=10 -rss_limit_mb=2048
                   -print_final_stats=1 ${F_ARGS} ${work} ${seeds})
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 300)
endfunction()

# ambro_bench(name SOURCES ... LIBS ...)
function(ambro_bench name)
  if(NOT AMBRO_BENCH)
    return()
  endif()
  find_package(benchmark REQUIRED)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_compile_options(${name} PRIVATE ${AMBRO_WARNINGS})
  target_compile_definitions(${name} PRIVATE AMBRO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
endfunction()

if(AMBRO_TESTS)
  find_package(GTest REQUIRED)
  # The main of every test binary; it also holds the precompiled GoogleTest and GoogleMock
  # headers that every test reuses.
  add_library(ambro_test_main STATIC ${CMAKE_SOURCE_DIR}/tools/test_support/main/test_main.cpp)
  target_compile_options(ambro_test_main PRIVATE ${AMBRO_WARNINGS})
  target_link_libraries(ambro_test_main PUBLIC GTest::gmock GTest::gtest)
  target_precompile_headers(ambro_test_main PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
endif()

# Adds libFuzzer's coverage instrumentation to every static library below `dir`: the fuzz targets
# need it in the code they reach, while the test programs run faster without it.
function(ambro_instrument_libraries dir)
  if(NOT AMBRO_FUZZ)
    return()
  endif()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    # The test main holds the precompiled GoogleTest headers the uninstrumented tests reuse.
    if(type STREQUAL "STATIC_LIBRARY" AND NOT target STREQUAL "ambro_test_main")
      target_compile_options(${target} PRIVATE ${AMBRO_FUZZ_COVERAGE})
    endif()
  endforeach()
  get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    ambro_instrument_libraries(${child})
  endforeach()
endfunction()

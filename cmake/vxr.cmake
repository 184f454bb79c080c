# Helpers that every subsystem's CMakeLists.txt uses, so a test, fuzzer or
# benchmark is one line and lands where CI looks for it.

find_package(GTest QUIET)
find_package(benchmark QUIET)
find_package(Threads REQUIRED)
include(GoogleTest)

# vxr_add_test(name SOURCES a.cc b.cc LIBS lib1 lib2)
# A GoogleTest executable in build/tests, registered with CTest. Tests read
# shared data through VXR_SOURCE_DIR and VXR_BIN_DIR, which CTest sets. A
# test that calls GTEST_SKIP counts as skipped, and `make check` names it.
function(vxr_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  if(VXR_FUZZ OR NOT GTest_FOUND)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    VXR_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VXR_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    VXR_CORPUS_DIR="${CMAKE_SOURCE_DIR}/../shared/corpus")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VXR_TEST_DIR})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "VXR_SOURCE_DIR=${CMAKE_SOURCE_DIR};VXR_BIN_DIR=${CMAKE_BINARY_DIR}/bin"
               SKIP_RETURN_CODE 77 SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endfunction()

# vxr_add_fuzz(name SOURCES a.cc LIBS lib CORPUS dir)
# A libFuzzer target in build/fuzz, built only with -DVXR_FUZZ=ON. CI runs each
# one briefly over the seed folder named in build/fuzz/<name>.seeds.
function(vxr_add_fuzz name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT VXR_FUZZ)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VXR_FUZZ_DIR})
  if(F_CORPUS)
    file(WRITE ${VXR_FUZZ_DIR}/${name}.seeds "${F_CORPUS}\n")
  else()
    file(WRITE ${VXR_FUZZ_DIR}/${name}.seeds "\n")
  endif()
endfunction()

# vxr_add_bench(name SOURCES a.cc LIBS lib)
# A Google Benchmark executable in build/bench; never run by the tests.
function(vxr_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(VXR_FUZZ OR NOT benchmark_FOUND)
    return()
  endif()
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
  target_compile_definitions(${name} PRIVATE VXR_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VXR_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VXR_BENCH_DIR})
endfunction()

# Converters: vxr_add_converter(name PROFILE ... ENTRY ... SOURCES ...).
include(${CMAKE_CURRENT_LIST_DIR}/converter.cmake)
# Help sources of the modules: vxr_add_help(SOURCES ...).
include(${CMAKE_CURRENT_LIST_DIR}/help.cmake)

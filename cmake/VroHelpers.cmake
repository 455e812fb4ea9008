# Shared helpers for the project's targets.

# vro_add_test(<name> SOURCES <src>... [LIBS <lib>...] [GPU] [TIMEOUT <seconds>])
#
# One GoogleTest executable linked with the shared test main (which creates the
# Qt application). Plain tests run on Qt's offscreen platform; GPU tests need
# the X server that the test command starts, and carry the label "gpu".
function(vro_add_test name)
  cmake_parse_arguments(ARG "GPU" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_GPU)
    set(labels gpu)
    target_link_libraries(${name} PRIVATE vro_test_main_gpu ${ARG_LIBS})
  else()
    set(labels unit)
    target_link_libraries(${name} PRIVATE vro_test_main ${ARG_LIBS})
  endif()
  target_compile_definitions(${name} PRIVATE VRO_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  # Listing happens when CTest runs, so GPU suites are listed under the X
  # server the test command starts rather than at build time.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${labels} TIMEOUT ${ARG_TIMEOUT})
endfunction()

# vro_add_bench(<name> SOURCES <src>... [LIBS <lib>...]): built, not run by CTest.
function(vro_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE benchmark::benchmark ${ARG_LIBS})
endfunction()

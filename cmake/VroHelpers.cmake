# Shared helpers for the project's targets.

# vro_add_test(<name> SOURCES <src>... [LIBS <lib>...] [GPU] [TIMEOUT <seconds>]
#              [FIXTURES_REQUIRED <fixture>])
#
# One GoogleTest executable linked with the shared test main (which creates the
# Qt application). Plain tests run on Qt's offscreen platform; GPU tests need
# the X server that the test command starts, and carry the label "gpu".
function(vro_add_test name)
  cmake_parse_arguments(ARG "GPU" "TIMEOUT;FIXTURES_REQUIRED" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set(fixture_props)
  if(ARG_FIXTURES_REQUIRED)
    set(fixture_props FIXTURES_REQUIRED ${ARG_FIXTURES_REQUIRED})
  endif()
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_GPU)
    set(labels gpu)
    # GPU suites share one X server: those that use its clipboard or move its
    # pointer must not run beside each other.
    foreach(src IN LISTS ARG_SOURCES)
      get_filename_component(path ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      if(NOT EXISTS ${path})
        continue()
      endif()
      file(READ ${path} text)
      if(text MATCHES "clipboard\\(\\)|SceneClipboard::|onCopy\\(|onCut\\(|QCursor::setPos")
        list(APPEND fixture_props RESOURCE_LOCK x_server_shared_state)
        break()
      endif()
    endforeach()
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
    PROPERTIES LABELS ${labels} TIMEOUT ${ARG_TIMEOUT} ${fixture_props})
endfunction()

# vro_add_bench(<name> SOURCES <src>... [LIBS <lib>...]): built, not run by CTest.
function(vro_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE benchmark::benchmark ${ARG_LIBS})
endfunction()

# vro_add_test_folder(<prefix> LIBS <lib>...)
#
# One test executable per *Test.cpp file of the calling folder, so suites can
# be added without editing this folder's CMakeLists. A file named *GpuTest.cpp
# is a GPU suite. A file's neighbouring *.h/*Fixture*.cpp helpers can be shared
# through a library the folder declares itself.
function(vro_add_test_folder prefix)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LIBS" ${ARGN})
  foreach(lib IN LISTS ARG_LIBS)
    if(lib MATCHES "^vro_" AND NOT TARGET ${lib})
      return()
    endif()
  endforeach()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  foreach(src IN LISTS tests)
    get_filename_component(stem ${src} NAME_WE)
    set(extra)
    if(stem MATCHES "GpuTest$")
      set(extra GPU)
    endif()
    if(ARG_TIMEOUT)
      list(APPEND extra TIMEOUT ${ARG_TIMEOUT})
    endif()
    vro_add_test(${prefix}_${stem} ${extra} SOURCES ${src} LIBS ${ARG_LIBS})
  endforeach()
endfunction()

# vro_add_folder_library(<name> [LIBS <lib>...] [EXCLUDE <subfolder>...]
#                        [EXCLUDE_FILES <file>...])
#
# The calling folder's static library, from every source below it (collected
# by pattern, so a new class needs no edit), less the subfolders that are
# targets of their own and files that belong to a program (EXCLUDE takes
# both, relative to the folder; EXCLUDE_FILES single files). A folder without
# sources yet defines no target.
function(vro_add_folder_library name)
  cmake_parse_arguments(ARG "" "" "LIBS;EXCLUDE;EXCLUDE_FILES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(sub IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${sub}(/|$)")
  endforeach()
  foreach(file IN LISTS ARG_EXCLUDE_FILES)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  # The meta-object compiler step reruns only when a file it already scanned
  # changes, so a header added to the pattern would never be scanned in an
  # existing build folder. When the list of sources changes, drop the step's
  # stamp so it runs again.
  list(JOIN sources "\n" source_list)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_sources.txt)
  set(previous "")
  if(EXISTS ${list_file})
    file(READ ${list_file} previous)
  endif()
  if(NOT previous STREQUAL source_list)
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/timestamp)
    file(WRITE ${list_file} "${source_list}")
  endif()
endfunction()

# vro_library_targets(<out>): every vro_* static library defined so far, in
# the order of definition, from all folders below the project.
function(vro_library_targets out)
  set(result)
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      # Test helpers live below tests/ and are no project library.
      string(FIND "${dir}/" "${PROJECT_SOURCE_DIR}/tests/" below_tests)
      if(type STREQUAL "STATIC_LIBRARY" AND target MATCHES "^vro_" AND NOT below_tests EQUAL 0)
        list(APPEND result ${target})
      endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

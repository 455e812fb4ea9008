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
  target_compile_options(${name} PRIVATE ${VRO_TEST_CODE_FLAGS})
  # The suite's own sources, read once for what they declare and use.
  set(text "")
  foreach(src IN LISTS ARG_SOURCES)
    get_filename_component(path ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(EXISTS ${path})
      file(READ ${path} source_text)
      string(APPEND text "${source_text}")
    endif()
  endforeach()
  # Most suites declare no Qt meta-objects of their own: they skip the
  # meta-object compiler and the file it would have compiled.
  if(NOT text MATCHES "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  endif()
  if(TARGET pch_suites)
    target_precompile_headers(${name} REUSE_FROM pch_suites)
  endif()
  if(ARG_GPU)
    set(labels gpu)
    # Input focus, key state and what lies under a screen point belong to the
    # whole X server, and any window another suite shows changes them: suites
    # that press keys into their own window through the test extension, or
    # ask which widget is at a point, or move its pointer with xdotool, get a
    # server of their own.
    if(text MATCHES "XTestFakeKeyEvent|XSetInputFocus|QApplication::widgetAt|xdotool")
      set_target_properties(${name} PROPERTIES
        CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tests/support/own-x-server.sh)
    # The clipboard and the pointer position belong to the whole server too:
    # suites that use them get one of their own, of the shared server's size,
    # so they run beside the rest instead of one after another. A middle-button
    # orbit in the 3D view warps the real pointer, which would send motion into
    # the windows of suites beside it; a pointer driven through the test
    # extension presses into whatever window another suite shows there.
    elseif(text MATCHES "clipboard\\(\\)|SceneClipboard::|onCopy\\(|onCut\\(|QCursor::setPos|MiddleButton|XTestFakeButtonEvent|XTestFakeMotionEvent")
      set_target_properties(${name} PROPERTIES
        CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/tests/support/own-x-server.sh;--screen;1920x1080x24")
    endif()
    target_link_libraries(${name} PRIVATE vro_test_main_gpu ${ARG_LIBS})
  else()
    set(labels unit)
    target_link_libraries(${name} PRIVATE vro_test_main ${ARG_LIBS})
  endif()
  # Each test's process forked from the program's server (tests/CMakeLists).
  # Not the GPU suites: measured side by side, their forked tests ran no
  # faster (a window test's own work on its many threads outweighs the
  # start), so they start as they did.
  if(VRO_TEST_LAUNCHER AND NOT ARG_GPU)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${VRO_TEST_LAUNCHER})
    add_dependencies(${name} vro_test_launch)
  endif()
  target_compile_definitions(${name} PRIVATE VRO_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  # Model conversions run in the converter program the build puts beside
  # the main program.
  if(TARGET plotmesh)
    add_dependencies(${name} plotmesh)
  endif()
  # Listing needs no display (the test main answers it before making the
  # application), so it happens in the build, in parallel, not when CTest
  # starts.
  gtest_discover_tests(${name}
    DISCOVERY_MODE POST_BUILD
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${labels} TIMEOUT ${ARG_TIMEOUT} ${fixture_props})
endfunction()

# vro_add_bench(<name> SOURCES <src>... [LIBS <lib>...]): built, not run by CTest.
function(vro_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # The test build only checks that benches build; they are measured in a
  # build of their own.
  target_compile_options(${name} PRIVATE ${VRO_TEST_CODE_FLAGS})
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
# The calling folder's library, from every source below it (collected by
# pattern, so a new class needs no edit), less the subfolders with a
# CMakeLists of their own (targets of their own) and files that belong to a
# program (EXCLUDE takes folders, relative to the folder; EXCLUDE_FILES single
# files). A folder without
# sources yet defines no target.
function(vro_add_folder_library name)
  cmake_parse_arguments(ARG "" "" "LIBS;EXCLUDE;EXCLUDE_FILES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  # Subfolders with a CMakeLists of their own are targets of their own.
  file(GLOB_RECURSE nested CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(list_file IN LISTS nested)
    get_filename_component(dir ${list_file} DIRECTORY)
    file(RELATIVE_PATH sub ${CMAKE_CURRENT_SOURCE_DIR} ${dir})
    list(APPEND ARG_EXCLUDE ${sub})
  endforeach()
  foreach(sub IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${sub}(/|$)")
  endforeach()
  foreach(file IN LISTS ARG_EXCLUDE_FILES)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_library(${name} ${VRO_LIBRARY_TYPE} ${sources})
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

# vro_library_targets(<out>): every vro_* folder library defined so far, in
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
      if(type MATCHES "^(STATIC|SHARED)_LIBRARY$" AND target MATCHES "^vro_" AND NOT below_tests EQUAL 0)
        list(APPEND result ${target})
      endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# _vro_links_qt(<target> <out>): whether the target links Qt, directly or
# through the libraries it links.
function(_vro_links_qt target out)
  set(seen)
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue t)
    if(t IN_LIST seen OR t MATCHES "^\\$<")
      continue()
    endif()
    list(APPEND seen ${t})
    if(t MATCHES "^Qt6::")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    if(TARGET ${t})
      get_target_property(imported ${t} IMPORTED)
      get_target_property(links ${t} INTERFACE_LINK_LIBRARIES)
      if(links)
        list(APPEND queue ${links})
      endif()
      if(NOT imported)
        get_target_property(links ${t} LINK_LIBRARIES)
        if(links)
          list(APPEND queue ${links})
        endif()
      endif()
    endif()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# vro_precompile_library_headers(): with VRO_PCH, every folder library that
# links Qt reuses one precompiled header. GCC takes a precompiled header only
# where the macros it was made with are defined alike, so its target defines
# no more than every user does (Qt Core's) and is compiled like them.
function(vro_precompile_library_headers)
  if(NOT VRO_PCH)
    return()
  endif()
  add_library(pch_libraries ${VRO_LIBRARY_TYPE} ${PROJECT_SOURCE_DIR}/cmake/pch/PchAnchor.cpp)
  target_link_libraries(pch_libraries PRIVATE Qt6::Core)
  # A shared library defines <target>_EXPORTS, which its users do not.
  set_target_properties(pch_libraries PROPERTIES DEFINE_SYMBOL "")
  target_include_directories(pch_libraries PRIVATE
    $<TARGET_PROPERTY:Qt6::Gui,INTERFACE_INCLUDE_DIRECTORIES>
    $<TARGET_PROPERTY:Qt6::Widgets,INTERFACE_INCLUDE_DIRECTORIES>)
  target_precompile_headers(pch_libraries PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/LibraryPch.h)
  vro_library_targets(libraries)
  foreach(library IN LISTS libraries)
    _vro_links_qt(${library} links_qt)
    if(links_qt)
      target_precompile_headers(${library} REUSE_FROM pch_libraries)
    endif()
  endforeach()
endfunction()

# vro_add_program_beside_tarnwick(<target>)
#
# A program the main program starts (a drawing worker, the relay): built into
# the main program's own folder in every build, installed beside it, and
# built whenever the main program is, since the main program looks for it
# only there.
function(vro_add_program_beside_tarnwick target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/app)
  if(TARGET Tarnwick)
    add_dependencies(Tarnwick ${target})
  else()
    # A folder made before the main program's: app/ adds the dependency.
    set_property(GLOBAL APPEND PROPERTY VRO_PROGRAMS_BESIDE_TARNWICK ${target})
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION bin)
endfunction()

# vro_add_npm_fixture(<test> <fixture> <dir> <purpose>)
#
# A CTest fixture that installs the packages a committed lockfile pins into
# <dir> of the build folder with `npm ci`; without Node.js it fails, naming
# <purpose>, and so do the suites that require the fixture.
function(vro_add_npm_fixture test fixture dir purpose)
  add_test(NAME ${test}
    COMMAND sh -c "command -v node >/dev/null && command -v npm >/dev/null || { echo \"Node.js and npm are needed for $2: run scripts/deps.sh\" >&2; exit 1; }; cd \"$1\" && npm ci --no-audit --no-fund --loglevel=error" sh ${dir} "${purpose}")
  set_tests_properties(${test} PROPERTIES FIXTURES_SETUP ${fixture} TIMEOUT 600 LABELS unit)
endfunction()

# corvatel_windows_sources_alone(TARGET): in a build that compiles a test
# program's sources as one unit (the windows preset's CMAKE_UNITY_BUILD), a
# .cpp source with code for Windows alone (_WIN32, windows.h) stays a unit of
# its own: that code is seen to build alone here, as the default build sees
# the rest.
function(corvatel_windows_sources_alone target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(folder ${target} SOURCE_DIR)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${folder} OUTPUT_VARIABLE file)
    file(STRINGS ${file} windows_only REGEX "_WIN32|windows\\.h" LIMIT_COUNT 1)
    if(windows_only)
      set_source_files_properties(${file} TARGET_DIRECTORY ${target}
                                  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# corvatel_gtests(TARGET [EXCLUDE TEST...]): registers a GoogleTest program's
# tests with CTest. On the host each test is a CTest test of its own. In the
# Windows build the program runs once, all its tests in one wine process
# (starting wine for each test costs more than most tests take); EXCLUDE
# names the tests left out there, each listed with its reason by the caller.
function(corvatel_gtests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "EXCLUDE")
  if(WIN32)
    corvatel_windows_sources_alone(${target})
    set(filter)
    if(arg_EXCLUDE)
      list(JOIN arg_EXCLUDE ":" excluded)
      set(filter "--gtest_filter=-${excluded}")
    endif()
    add_test(NAME ${target} COMMAND ${target} --gtest_brief=1 ${filter})
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 30)
  endif()
endfunction()

# corvatel_gtests(TARGET [EXCLUDE TEST...]): registers a GoogleTest program's
# tests with CTest. On the host each test is a CTest test of its own. In the
# Windows build the program runs once, all its tests in one wine process
# (starting wine for each test costs more than most tests take); EXCLUDE
# names the tests left out there, each listed with its reason by the caller.
function(corvatel_gtests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "EXCLUDE")
  if(WIN32)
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

# What a build for Windows on Linux needs beyond the compilers of
# cmake/mingw-w64-x86_64.cmake: the tests run under wine, and the libraries
# the host has only for itself are made from their sources or headers.

# wine with its debug output off and without the offers to install .NET and a
# browser engine, in a prefix of its own inside the build folder. The prefix is
# made here, once, so that parallel test runs do not race to make it.
set(CORVATEL_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(CORVATEL_WINE_ENV
    WINEPREFIX=${CORVATEL_WINE_PREFIX} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=)
find_program(CORVATEL_WINE wine)
if(CORVATEL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR env ${CORVATEL_WINE_ENV} ${CORVATEL_WINE})
  if(NOT EXISTS ${CORVATEL_WINE_PREFIX}/system.reg)
    message(STATUS "Making the wine prefix ${CORVATEL_WINE_PREFIX}")
    execute_process(COMMAND env ${CORVATEL_WINE_ENV} ${CORVATEL_WINE} wineboot --init
                    OUTPUT_QUIET ERROR_QUIET)
    find_program(CORVATEL_WINESERVER wineserver)
    if(CORVATEL_WINESERVER)
      execute_process(COMMAND env ${CORVATEL_WINE_ENV} ${CORVATEL_WINESERVER} --wait)
    endif()
  endif()
elseif(CORVATEL_BUILD_TESTS)
  message(WARNING "wine is not installed: the tests are built but cannot run here")
endif()

# CLI11 and nlohmann-json are headers only, but the host's CMake packages
# point into /usr/include, which would put the host's C library ahead of
# mingw's. Only their own folders are offered to the cross compiler.
set(CORVATEL_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
foreach(dir CLI nlohmann)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing (scripts/setup.sh installs it)")
  endif()
  file(MAKE_DIRECTORY ${CORVATEL_HOST_HEADERS})
  file(CREATE_LINK /usr/include/${dir} ${CORVATEL_HOST_HEADERS}/${dir} SYMBOLIC)
endforeach()
add_library(CLI11::CLI11 INTERFACE IMPORTED)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(CLI11::CLI11 nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${CORVATEL_HOST_HEADERS}
  INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${CORVATEL_HOST_HEADERS})
set(CLI11_FOUND TRUE)
set(nlohmann_json_FOUND TRUE)

# GoogleTest from Debian's source package: libgtest-dev is built for the host.
if(CORVATEL_BUILD_TESTS)
  set(CORVATEL_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
  if(NOT EXISTS ${CORVATEL_GTEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest sources in ${CORVATEL_GTEST_SOURCE} "
                        "(scripts/setup.sh installs the googletest package)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # It names its targets GTest::gtest, GTest::gmock, ... as the host's package does.
  add_subdirectory(${CORVATEL_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Test code, optimised as the tests' own code is.
  foreach(library gtest gtest_main gmock gmock_main)
    target_compile_options(${library} PRIVATE ${CORVATEL_TEST_OPTIONS})
  endforeach()
endif()

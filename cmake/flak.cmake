# flak_library(NAME <target> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# A library for one src/ folder. Its public headers are reached as "folder/header.h".
function(flak_library)
  cmake_parse_arguments(L "" "NAME" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${L_NAME} STATIC ${L_SOURCES})
  target_include_directories(${L_NAME} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${L_NAME} PUBLIC ${L_DEPS} PRIVATE ${L_PRIVATE_DEPS})
endfunction()

# flak_test(NAME <exe> SOURCES ... [DEPS ...] [DISPLAY] [PROPERTIES <name> <value> ...])
# One GoogleTest program; every TEST becomes its own CTest test. DISPLAY marks tests that
# need an X display (flak test starts Xvfb for them when there is none). PROPERTIES are
# further CTest properties of every test of the program.
function(flak_test)
  cmake_parse_arguments(T "DISPLAY" "NAME" "SOURCES;DEPS;PROPERTIES" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/test_main.cpp)
  target_link_libraries(${T_NAME} PRIVATE ${T_DEPS} GTest::gtest GTest::gmock)
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(labels unit)
  if(T_DISPLAY)
    set(labels display)
  endif()
  # Tests find their fixtures and the build's programs through these two paths.
  target_compile_definitions(${T_NAME} PRIVATE FLAK_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                               FLAK_BUILD_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    # A test that hangs (a modal box nobody answers, a child that never exits) fails
    # after five minutes rather than holding the whole run.
    PROPERTIES LABELS "${labels}" TIMEOUT 300 ${T_PROPERTIES})
endfunction()

# For tests that crash a program on purpose and look at what its own signal handlers did:
# in the sanitized build the sanitizer leaves the fatal signals to the program and ends its
# aborts with a real SIGABRT. Added to whatever ASAN_OPTIONS the run already has.
set(FLAK_CRASH_TEST_PROPERTIES ENVIRONMENT_MODIFICATION
    "ASAN_OPTIONS=string_append::handle_segv=0:handle_abort=0:handle_sigfpe=0:handle_sigbus=0:handle_sigill=0:allow_user_segv_handler=1:abort_on_error=1")

# flak_fuzz(NAME <target> SOURCES ... DEPS ...)
function(flak_fuzz)
  cmake_parse_arguments(F "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_DEPS})
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()

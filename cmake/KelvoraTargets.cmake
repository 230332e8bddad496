# Warnings are set per target, never through the global flags.
function(kv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
endfunction()

# kv_library(NAME SHARED|STATIC SOURCES ... LINK ...)
function(kv_library name kind)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK;PUBLIC_LINK" ${ARGN})
  add_library(${name} ${kind} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LINK} PRIVATE ${ARG_LINK})
  set_target_properties(${name} PROPERTIES OUTPUT_NAME kv_${name} BUILD_RPATH "$ORIGIN")
  kv_warnings(${name})
endfunction()

# kv_add_test(NAME SOURCES ... LINK ... [LOCK resource] [WIDGETS] [TIMEOUT s])
# One executable per test file, registered with CTest; widget tests run offscreen, and those that draw with the kit
# start without animations (tests/support/still_motion.cpp).
function(kv_add_test name)
  cmake_parse_arguments(ARG "WIDGETS" "LOCK;TIMEOUT" "SOURCES;LINK;ENV" ${ARGN})
  add_executable(test_${name} ${ARG_SOURCES})
  target_link_libraries(test_${name} PRIVATE Qt6::Test ${ARG_LINK})
  if("kit" IN_LIST ARG_LINK OR "app" IN_LIST ARG_LINK)
    target_sources(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/still_motion.cpp)
    target_link_libraries(test_${name} PRIVATE kit)
  endif()
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  # bin/data holds the application library, which app tests link directly.
  set_target_properties(test_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
                        BUILD_RPATH "${CMAKE_BINARY_DIR}/bin;${CMAKE_BINARY_DIR}/bin/data")
  kv_warnings(test_${name})
  add_test(NAME ${name} COMMAND test_${name})
  # The session bus named is not there: no test reaches the user's keychain (the session then lives in a file
  # beside the test's preferences), file manager or notifications. A test that needs a bus starts its own.
  set(env "QT_QPA_PLATFORM=offscreen" "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/kelvora-test-bus" ${ARG_ENV})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LOCK)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK ${ARG_LOCK})
  endif()
endfunction()

# Adds every subfolder of the current source folder that has a CMakeLists.txt, in name order.
function(kv_add_subdirectories)
  file(GLOB entries LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT entries)
  foreach(entry ${entries})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${entry} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${entry}/CMakeLists.txt)
      add_subdirectory(${entry})
    endif()
  endforeach()
endfunction()

# The precompiled Qt header the ui libraries share.
if(NOT EXISTS ${CMAKE_BINARY_DIR}/qd_pch.cpp)
  file(WRITE ${CMAKE_BINARY_DIR}/qd_pch.cpp "// The shared precompiled header's own unit.\n")
endif()
add_library(qd_pch STATIC ${CMAKE_BINARY_DIR}/qd_pch.cpp)
target_link_libraries(qd_pch PUBLIC Qt6::Widgets Qt6::Gui Qt6::Core)
target_precompile_headers(qd_pch PRIVATE <QtWidgets/QtWidgets>)

# The standard library's headers, precompiled once for every library outside ui/: most of what
# such a file parses. Those libraries compile position-independent like the Qt ones, so that one
# header serves them all.
if(NOT EXISTS ${CMAKE_BINARY_DIR}/qd_std_pch.cpp)
  file(WRITE ${CMAKE_BINARY_DIR}/qd_std_pch.cpp "// The libraries' precompiled header's own unit.\n")
endif()
add_library(qd_std_pch STATIC EXCLUDE_FROM_ALL ${CMAKE_BINARY_DIR}/qd_std_pch.cpp)
set_target_properties(qd_std_pch PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_precompile_headers(qd_std_pch PRIVATE <algorithm> <array> <atomic> <chrono> <cmath>
  <condition_variable> <cstdint> <cstring> <deque> <filesystem> <fstream> <functional> <map>
  <memory> <mutex> <optional> <set> <span> <sstream> <string> <thread> <unordered_map> <variant>
  <vector>)

# qd_library(NAME [UI] [DEPS libs...])
# One static library per folder from every .cpp directly in it (ui/ and other subfolders are
# their own libraries). UI libraries may use QtWidgets; the others get QtCore only.
function(qd_library name)
  cmake_parse_arguments(A "UI" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  if(A_UI)
    target_link_libraries(${name} PUBLIC Qt6::Widgets Qt6::Gui Qt6::Core)
    # One precompiled QtWidgets header for every ui library: each is some 350 MB and a
    # dozen copies cost both disk and compile time.
    target_precompile_headers(${name} REUSE_FROM qd_pch)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  else()
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_precompile_headers(${name} REUSE_FROM qd_std_pch)
  endif()
endfunction()

# One precompiled header for every test program: QtWidgets, GoogleTest and GoogleMock are most of
# what a test file parses. Every test links Qt Widgets so that all of them compile with the same
# flags and the header is never silently rejected. Test code is compiled at -O1: it runs for
# seconds, and the optimiser is half of its compile time.
# GCC 12 warns falsely about std::string copies at -O1 (array bounds, stringop): not in tests.
set(QD_TEST_OPT -O1 -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread -Wno-restrict)
# A failing test names its file and line itself; the tests' line tables cost a tenth of their
# compile time. The sanitizer build keeps them for its reports.
if(NOT QD_SANITIZE AND NOT QD_DEBUG_INFO STREQUAL "full")
  list(APPEND QD_TEST_OPT -g0)
endif()
if(NOT EXISTS ${CMAKE_BINARY_DIR}/qd_test_pch.cpp)
  file(WRITE ${CMAKE_BINARY_DIR}/qd_test_pch.cpp "// The test programs' precompiled header's own unit.\n")
endif()
add_library(qd_test_pch STATIC EXCLUDE_FROM_ALL ${CMAKE_BINARY_DIR}/qd_test_pch.cpp)
target_link_libraries(qd_test_pch PUBLIC Qt6::Widgets Qt6::Gui Qt6::Core GTest::gtest GTest::gmock)
target_compile_options(qd_test_pch PRIVATE ${QD_TEST_OPT})
target_precompile_headers(qd_test_pch PRIVATE <QtWidgets/QtWidgets> <gtest/gtest.h> <gmock/gmock.h>
  <algorithm> <array> <chrono> <cstdint> <cstring> <filesystem> <fstream> <functional> <map>
  <memory> <optional> <set> <sstream> <string> <thread> <vector>)

# qd_test(NAME SOURCES... LIBS libs...)
# A GoogleTest executable registered with CTest. Every test runs with the offscreen Qt platform so
# widget tests need no display.
function(qd_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE ${A_LIBS} qd_test_support Qt6::Widgets Qt6::Gui Qt6::Core GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${QD_TEST_OPT})
  target_precompile_headers(${name} REUSE_FROM qd_test_pch)
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QD_NET_LOOPBACK_ONLY=1;QD_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data" TIMEOUT 600)
endfunction()

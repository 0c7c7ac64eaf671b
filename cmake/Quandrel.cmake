# The precompiled Qt header the ui libraries share.
if(NOT EXISTS ${CMAKE_BINARY_DIR}/qd_pch.cpp)
  file(WRITE ${CMAKE_BINARY_DIR}/qd_pch.cpp "// The shared precompiled header's own unit.\n")
endif()
add_library(qd_pch STATIC ${CMAKE_BINARY_DIR}/qd_pch.cpp)
target_link_libraries(qd_pch PUBLIC Qt6::Widgets Qt6::Gui Qt6::Core)
target_precompile_headers(qd_pch PRIVATE <QtWidgets/QtWidgets>)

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
  endif()
endfunction()

# qd_test(NAME SOURCES... LIBS libs...)
# A GoogleTest executable registered with CTest. Every test runs with the offscreen Qt platform so
# widget tests need no display.
function(qd_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QD_NET_LOOPBACK_ONLY=1;QD_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data" TIMEOUT 600)
endfunction()

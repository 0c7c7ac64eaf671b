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

# Unity build: each library and test program compiles its files in batches, one compiler run per
# batch, so the headers and templates the files share are parsed and instantiated once per batch
# instead of once per file. The batch files include the sources by their path under the source
# folder (never an absolute one), so that a second clone finds them in the compiler cache.
# A file whose file-local names collide with another's in the same folder stays out of the
# batches: set SKIP_UNITY_BUILD_INCLUSION on it in the folder's CMakeLists.txt, or name it in
# QD_UNITY_SKIP below. -DQD_UNITY=OFF compiles every file on its own (a quicker rebuild after
# editing one file).
option(QD_UNITY "Compile the files of each library and test program in batches" ON)
set(QD_UNITY_BATCH 8 CACHE STRING "Files per unity batch")
# Files that collide with a neighbour on a file-local name (paths under the source folder).
# core/RecordingCanvas.cpp: tests/panel/framework has a class of the same name; alone in its
# archive member, the core's is linked only into the programs that use it.
set(QD_UNITY_SKIP
  core/RecordingCanvas.cpp
  app/ui/IUpdater.cpp app/ui/Objektliste.cpp app/ui/SList.cpp
  blocks/analog/BT_Converters.cpp blocks/analog/BT_Formel.cpp blocks/analog/BT_SignalShaping.cpp
  blocks/analog/BT_Transfer.cpp
  blocks/logic/BT_Gates.cpp blocks/logic/BT_I2C_Master.cpp blocks/logic/BT_Jumps.cpp
  blocks/logic/TimingClasses.cpp
  blocks/panel/BT_Counter.cpp blocks/panel/BT_Hotkeys.cpp blocks/panel/BT_PanelInputs.cpp
  blocks/panel/BT_Stoppuhr.cpp blocks/panel/BT_StrInfo.cpp
  blocks/system/BT_EXE.cpp blocks/system/BT_String.cpp
  drivers/meters/Io_dmm.cpp drivers/meters/Mm_segment.cpp
  drivers/serial/IO_LTC2400.cpp drivers/serial/IO_Ravar_USB_IO24.cpp drivers/serial/IO_VModul.cpp
  drivers/libraries/IO_BMC_PC20.cpp drivers/libraries/IO_BMC_meM.cpp drivers/libraries/IO_LabJack_U12.cpp
  drivers/libraries/IO_LabJack_UE9.cpp drivers/libraries/IO_Meilhaus_ME4600.cpp
  drivers/libraries/IO_OpenLayers.cpp drivers/libraries/IO_WASCO_PCI.cpp
  drivers/libraries/Io_Fischertechnik_RoboInterface.cpp drivers/libraries/Io_K8055.cpp
  drivers/libraries/Io_Phidgets_IFK.cpp drivers/libraries/Io_USB_Warrior.cpp drivers/libraries/Meilhaus.cpp
  drivers/libraries/io_CH341A.cpp drivers/libraries/io_LabJack_U3.cpp
  drivers/libraries/io_Quancom_USBREL8.cpp
  hardware/ui/Dlg_Hersteller.cpp hardware/ui/LcdDlgView.cpp hardware/ui/PinEditView.cpp
  panel/controls/FP_Joystick.cpp panel/controls/FP_Poti.cpp panel/controls/FP_Schalter.cpp
  panel/controls/FP_Slider.cpp
  panel/controls/ui/WochenUhrDlg.cpp
  panel/displays/IAgaloLED.cpp panel/displays/Messwerk.cpp
  panel/framework/FP_Element.cpp
  panel/framework/ui/PreviewDlg.cpp
  tests/app/DialogFitSweepTest.cpp
  tests/blocks/analog/TransferTest.cpp
  tests/blocks/panel/InstrumentBlocksTest.cpp tests/blocks/panel/PanelBlocksTest.cpp
  tests/blocks/system/ProgramStartTest.cpp tests/blocks/system/RecorderBlocksTest.cpp
  tests/blocks/system/StringBlocksTest.cpp tests/blocks/system/UserLibraryBlockTest.cpp
  tests/drivers/meters/EnvMeterTest.cpp tests/drivers/meters/SegmentMeterTest.cpp
  tests/drivers/meters/SerialMeterTest.cpp
  tests/drivers/net/PureTcpTest.cpp tests/drivers/net/ValueChannelTest.cpp
  tests/drivers/port/ElvCardsTest.cpp tests/drivers/port/ElvParallelTest.cpp
  tests/drivers/port/KolterAdTest.cpp tests/drivers/port/KolterDigitalTest.cpp
  tests/drivers/port/LcdTest.cpp tests/drivers/port/LptTest.cpp
  tests/drivers/serial/ComLineAdcTest.cpp tests/drivers/serial/ExchangeEngineTest.cpp
  tests/drivers/serial/FtIntelligentTest.cpp
  tests/drivers/serial/KolterUSBTest.cpp tests/drivers/serial/ResponderDevicesTest.cpp
  tests/drivers/serial/SerRelaisTest.cpp tests/drivers/serial/VModulTest.cpp
  tests/drivers/libraries/LabJackU12Test.cpp tests/drivers/libraries/LabJackUE9Test.cpp
  tests/drivers/port/KolterDaTest.cpp tests/drivers/libraries/QuancomK8061Test.cpp
  tests/panel/controls/DisplayViewTest.cpp tests/panel/controls/SliderPotiTest.cpp
  tests/panel/framework/ElementRecordTest.cpp
  tests/panel/instruments/ScopeTest.cpp
  tests/services/ui/FormatDlgTest.cpp
  tests/tools/NetCliTest.cpp tests/tools/UserLibraryCliTest.cpp tests/tools/QuandrelCliTest.cpp
  tools/CliFile.cpp
)

# qd_unity_sources(TARGET OUT_VAR sources...): the sources to give the target: the batch files,
# the files kept out of them, and the headers (AUTOMOC finds its headers among them).
function(qd_unity_sources target out)
  if(NOT QD_UNITY)
    set(${out} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  set(keep)
  set(batched)
  foreach(f IN LISTS ARGN)
    get_filename_component(abs ${f} ABSOLUTE)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${abs})
    get_source_file_property(skip ${abs} SKIP_UNITY_BUILD_INCLUSION)
    if(NOT abs MATCHES "\\.cpp$" OR rel MATCHES "^\\.\\." OR skip OR rel IN_LIST QD_UNITY_SKIP)
      list(APPEND keep ${f})
    else()
      list(APPEND batched ${rel})
      # A test's header beside its file: AUTOMOC looks for it there.
      string(REGEX REPLACE "\\.cpp$" ".h" h ${abs})
      if(EXISTS ${h})
        list(APPEND keep ${h})
      endif()
    endif()
  endforeach()
  list(LENGTH batched n)
  if(n LESS 2)
    set(${out} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  list(SORT batched)
  list(REMOVE_DUPLICATES keep)
  # As many batches as the size asks for, the files spread evenly over them.
  math(EXPR nb "(${n} + ${QD_UNITY_BATCH} - 1) / ${QD_UNITY_BATCH}")
  set(content "")
  set(unity)
  set(b 0)
  set(j 0)
  foreach(rel IN LISTS batched)
    math(EXPR want "(${j} * ${nb}) / ${n}")
    if(NOT want EQUAL b)
      file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/unity/${target}_${b}.cpp CONTENT "${content}" @ONLY)
      list(APPEND keep ${CMAKE_CURRENT_BINARY_DIR}/unity/${target}_${b}.cpp)
      list(APPEND unity ${CMAKE_CURRENT_BINARY_DIR}/unity/${target}_${b}.cpp)
      set(content "")
      set(b ${want})
    endif()
    string(APPEND content "#include \"${rel}\"\n")
    math(EXPR j "${j} + 1")
  endforeach()
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/unity/${target}_${b}.cpp CONTENT "${content}" @ONLY)
  list(APPEND keep ${CMAKE_CURRENT_BINARY_DIR}/unity/${target}_${b}.cpp)
  list(APPEND unity ${CMAKE_CURRENT_BINARY_DIR}/unity/${target}_${b}.cpp)
  # A type of a file's anonymous namespace used in a class outside it is no fault when the
  # file is one of several in a batch (GCC warns only as the file is not the batch's own).
  set_source_files_properties(${unity} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
  set(${out} ${keep} PARENT_SCOPE)
endfunction()

# qd_library(NAME [UI] [DEPS libs...])
# One static library per folder from every .cpp directly in it (ui/ and other subfolders are
# their own libraries). UI libraries may use QtWidgets; the others get QtCore only.
function(qd_library name)
  cmake_parse_arguments(A "UI" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  qd_unity_sources(${name} srcs ${srcs})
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
# TestPaths.h: every test file sees QdTestPath, which the macros of qd_test_paths call.
target_include_directories(qd_test_pch PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_precompile_headers(qd_test_pch PRIVATE <QtWidgets/QtWidgets> <gtest/gtest.h> <gmock/gmock.h>
  <support/TestPaths.h>
  <algorithm> <array> <chrono> <cstdint> <cstring> <filesystem> <fstream> <functional> <map>
  <memory> <optional> <set> <sstream> <string> <thread> <vector>)

# qd_test(NAME SOURCES... LIBS libs...)
# A GoogleTest executable registered with CTest. Every test runs with the offscreen Qt platform so
# widget tests need no display.
function(qd_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  qd_unity_sources(${name} srcs ${A_SOURCES})
  add_executable(${name} ${srcs})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE ${A_LIBS} qd_test_support Qt6::Widgets Qt6::Gui Qt6::Core GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${QD_TEST_OPT})
  target_precompile_headers(${name} REUSE_FROM qd_test_pch)
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QD_NET_LOOPBACK_ONLY=1;QD_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data" TIMEOUT 600)
endfunction()

# qd_test_paths(TARGET NAME VALUE [NAME VALUE...]): macros that name a folder or file of this
# clone (the source folder, a program built here; VALUE may be a generator expression). Such a
# path on the compile line would make every file of the target compile differently in each
# clone, and a second clone would find none of them in the compiler cache. So one small
# generated file per program holds the paths, and NAME expands to QdTestPath("NAME")
# (tests/support/TestPaths.h): a const char*, not a string literal (`std::string(NAME) + "/x"`).
function(qd_test_paths target)
  get_property(rows TARGET ${target} PROPERTY QD_TEST_PATH_ROWS)
  if(NOT rows)
    set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_paths.cpp)
    file(GENERATE OUTPUT ${file} CONTENT "// Generated by CMake: the paths ${target} names, in this clone.
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char* QdTestPath(const char* name) {
  static const struct {
    const char* name;
    const char* path;
  } rows[] = {
$<JOIN:$<TARGET_GENEX_EVAL:${target},$<TARGET_PROPERTY:${target},QD_TEST_PATH_ROWS>>,\n>
  };
  for (const auto& r : rows)
    if (std::strcmp(r.name, name) == 0) return r.path;
  std::fprintf(stderr, \"QdTestPath: no path %s\\n\", name);
  std::abort();
}
")
    target_sources(${target} PRIVATE ${file})
    set_source_files_properties(${file} PROPERTIES SKIP_PRECOMPILE_HEADERS ON SKIP_AUTOGEN ON)
  endif()
  set(args ${ARGN})
  while(args)
    list(POP_FRONT args name value)
    set_property(TARGET ${target} APPEND PROPERTY QD_TEST_PATH_ROWS "    {\"${name}\", \"${value}\"},")
    target_compile_definitions(${target} PRIVATE "${name}=QdTestPath(\"${name}\")")
  endwhile()
endfunction()

#pragma once
// A folder or file of this clone that a test names (the source folder, a program built here), by
// the macro name its CMakeLists.txt gives to qd_test_paths: QD_CLI_PATH expands to
// QdTestPath("QD_CLI_PATH"). The paths are in one small file generated for each test program
// instead of on every compile line, so that the test files compile the same in every clone and a
// second clone finds them in the compiler cache. Every test file sees this through the test
// programs' precompiled header.
const char* QdTestPath(const char* name);

// The generated fake libraries themselves: what they log and how they answer their script, called
// directly through their exported entry points.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/FakeLibrary.h"
#include "support/TempDir.h"

using Lines = std::vector<std::string>;

namespace {
template <class F>
F EntryOf(const FakeLibrary& lib, const char* name) {
  void* h = dlopen(lib.Path().c_str(), RTLD_NOW | RTLD_NOLOAD);
  return reinterpret_cast<F>(h ? dlsym(h, name) : nullptr);
}
using TDIn = int32_t (*)(int32_t, int32_t, uint16_t*);
using TFromEng = int32_t (*)(int32_t, int32_t, float, uint16_t*);
using TTIn = int32_t (*)(int32_t, int32_t, int32_t, float*, int32_t);
using TBoardInfo = int32_t (*)(int32_t, void*);
}  // namespace

TEST(FakeLibrary, AnswersInSequenceByTheMostSpecificRuleAndLogsEveryCall) {
  FakeLibrary cb("cbw32.dll");
  auto din = EntryOf<TDIn>(cb, "cbDIn");
  ASSERT_NE(din, nullptr);
  cb.Script(
      "cbDIn = 0 *1\n"
      "cbDIn(0,11) = 0 *2 | 3 *4   # in turn, the last one repeats\n"
      "cbDIn(_,12) = 0 *0xFFFF\n");
  uint16_t w = 99;
  struct Call {
    int32_t board, port;
    int32_t result;
    uint16_t value;
  } calls[] = {{0, 10, 0, 1}, {0, 11, 0, 2}, {0, 11, 3, 4}, {0, 11, 3, 4}, {7, 12, 0, 0xFFFF}};
  for (const Call& c : calls) {
    EXPECT_EQ(din(c.board, c.port, &w), c.result) << c.port;
    EXPECT_EQ(w, c.value) << c.port;
  }
  EXPECT_EQ(cb.Log(), (Lines{"cbDIn(0,10,*)", "cbDIn(0,11,*)", "cbDIn(0,11,*)", "cbDIn(0,11,*)",
                             "cbDIn(7,12,*)"}));
  // Floats both ways; an output without a scripted value is 0.
  cb.Script("cbTIn(0,128) = 0 *23.5");
  auto from = EntryOf<TFromEng>(cb, "cbFromEngUnits");
  auto tin = EntryOf<TTIn>(cb, "cbTIn");
  float f = 7;
  from(0, 204, 4.0f, &w);
  tin(0, 128, 1, &f, 1024);
  EXPECT_EQ(f, 23.5f);
  tin(0, 3, 1, &f, 0);
  EXPECT_EQ(f, 0.0f);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(cb.Calls("cbFromEngUnits"), (Lines{"cbFromEngUnits(0,204,4,*)"}));
  EXPECT_EQ(cb.Count("cbTIn(0,128,1,*,1024)"), 1);
  // A throwing answer logs the call first.
  cb.Script("cbDIn(1) = throw");
  EXPECT_THROW(din(1, 10, &w), std::runtime_error);
  EXPECT_EQ(cb.Log().back(), "cbDIn(1,10,*)");
  // A line that cannot be read is named; Reset forgets rules and log.
  EXPECT_THROW(cb.Script("cbDIn 0"), std::runtime_error);
  EXPECT_THROW(cb.Script("cbDIn = 1 2"), std::runtime_error);
  cb.Reset();
  EXPECT_EQ(cb.LogText(), "");
  EXPECT_EQ(din(0, 11, &w), 0);
  EXPECT_EQ(w, 0);
}

TEST(FakeLibrary, StringsFillOutputBuffersAndTheEnvironmentGivesScriptAndLogFile) {
  TempDir dir;
  std::ofstream(dir.Path() + "/s.script")
      << "wasco_getBoardInfo = 1\n[Wasco.dll]\nwasco_getBoardInfo(1) = 0 *\"PCI OPTO\"\n"
      << "[cbw32.dll]\nwasco_getBoardInfo(2) = 0 *\"not mine\"\n";
  setenv("QD_FAKE_SCRIPT", (dir.Path() + "/s.script").c_str(), 1);
  setenv("QD_FAKE_LOG", (dir.Path() + "/calls.log").c_str(), 1);
  FakeLibrary wasco("Wasco.dll");  // reads both at its reset
  unsetenv("QD_FAKE_SCRIPT");
  unsetenv("QD_FAKE_LOG");
  auto info = EntryOf<TBoardInfo>(wasco, "wasco_getBoardInfo");
  char buffer[336];
  std::fill(std::begin(buffer), std::end(buffer), 'x');
  EXPECT_EQ(info(1, buffer), 0);
  EXPECT_EQ(std::string(buffer), "PCI OPTO");
  EXPECT_EQ(info(2, buffer), 1);  // the other library's section does not apply
  std::ifstream log(dir.Path() + "/calls.log");
  std::string a, b;
  std::getline(log, a);
  std::getline(log, b);
  EXPECT_EQ(a, "wasco_getBoardInfo(1,*)");
  EXPECT_EQ(b, "wasco_getBoardInfo(2,*)");
  wasco.Reset();  // the environment is read again: now without a script or log file
  EXPECT_EQ(info(1, buffer), 0);
  EXPECT_EQ(buffer[0], '\0');
}

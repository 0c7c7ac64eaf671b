// Processor load from a stand-in for /proc/stat whose times the test moves on.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/CpuLoad.h"
#include "support/TempDir.h"

namespace {

class CpuLoad : public ::testing::Test {
protected:
  TempDir Dir;
  std::string File = Dir.File("stat");
  void SetUp() override {
    cpuload::StopLoadMonitoring();
    cpuload::SetStatFile(File);
  }
  void TearDown() override {
    cpuload::StopLoadMonitoring();
    cpuload::SetStatFile("");
  }
  // Two processors: user nice system idle iowait (the summary line is no processor).
  void Write(int idle0, int busy0, int idle1, int busy1) {
    std::ofstream f(File);
    f << "cpu  9 9 9 9 9\n";
    f << "cpu0 " << busy0 << " 0 0 " << idle0 << " 0 0 0\n";
    f << "cpu1 " << busy1 << " 0 0 " << idle1 / 2 << " " << idle1 - idle1 / 2 << " 0 0\n";
    f << "intr 1 2 3\n";
  }
};

TEST_F(CpuLoad, LoadIsTheBusyShareBetweenTheLastTwoSamples) {
  Write(100, 100, 100, 100);
  EXPECT_EQ(cpuload::ProcessorCount(), 2);  // takes the first sample
  EXPECT_EQ(cpuload::ProcessorLoad(0), 0);  // nothing to compare with yet
  Write(150, 150, 200, 100);                // cpu0 half busy, cpu1 idle (idle + iowait)
  cpuload::SampleProcessorTimes();
  EXPECT_DOUBLE_EQ(cpuload::ProcessorLoad(0), 0.5);
  EXPECT_DOUBLE_EQ(cpuload::ProcessorLoad(1), 0.0);
  Write(150, 250, 200, 100);  // cpu0 fully busy; cpu1's times stand still
  cpuload::SampleProcessorTimes();
  EXPECT_DOUBLE_EQ(cpuload::ProcessorLoad(0), 1.0);
  EXPECT_DOUBLE_EQ(cpuload::ProcessorLoad(1), 0.0);
  EXPECT_THROW(cpuload::ProcessorLoad(2), std::out_of_range);
  EXPECT_THROW(cpuload::ProcessorLoad(-1), std::out_of_range);
}

TEST_F(CpuLoad, UnreadableTimesAreErrors) {
  cpuload::SetStatFile(Dir.File("missing"));
  EXPECT_THROW(cpuload::SampleProcessorTimes(), std::runtime_error);
  std::ofstream(File) << "garbage\ncpu 1 2 3\n";
  cpuload::SetStatFile(File);
  EXPECT_THROW(cpuload::SampleProcessorTimes(), std::runtime_error);
}

TEST(CpuLoadReal, ThisMachinesProcessorsAreCounted) {
  cpuload::StopLoadMonitoring();
  EXPECT_GE(cpuload::ProcessorCount(), 1);
  cpuload::SampleProcessorTimes();
  double load = cpuload::ProcessorLoad(0);
  EXPECT_GE(load, 0.0);
  EXPECT_LE(load, 1.0);
  cpuload::StopLoadMonitoring();
}

}  // namespace

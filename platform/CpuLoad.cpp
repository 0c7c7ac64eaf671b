/*
 * Turns the growing tick counters of the stat file into a load per processor by comparing the last
 * two samples. One process-wide state holds both, and the public functions take its lock before
 * they call Sample, which does not lock by itself. The first sample fixes the number of processors
 * until StopLoadMonitoring. A load needs a second sample some time after the first.
 */
#include "platform/CpuLoad.h"

#include <cstdint>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace cpuload {
namespace {
struct TTimes {
  uint64_t Idle = 0, Total = 0;
};
struct TState {
  std::mutex Lock;
  std::string File = "/proc/stat";
  // Negative means no sample yet; otherwise both vectors below have this many entries.
  int Count = -1;
  std::vector<TTimes> Current, Previous;
};
TState& State() {
  static TState s;
  return s;
}

// "cpuN user nice system idle iowait irq softirq steal ..." lines; the summary line "cpu" is not
// a processor.
std::vector<TTimes> ReadTimes(const std::string& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("Unable to locate the \"Processor\" performance object");
  std::vector<TTimes> times;
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, 3, "cpu") != 0 || line.size() < 4 || line[3] < '0' || line[3] > '9')
      continue;
    // The label has to go first, since reading a number from "cpu0" would fail at once.
    std::istringstream fields(
        line.substr(line.find(' ') == std::string::npos ? line.size() : line.find(' ')));
    TTimes t;
    uint64_t v;
    for (int k = 0; fields >> v; ++k) {
      t.Total += v;
      // Fields 3 and 4 are idle and iowait: "cpu0 100 0 50 800 50" gives Total 1000 and Idle 850.
      if (k == 3 || k == 4) t.Idle += v;
    }
    times.push_back(t);
  }
  if (times.empty())
    throw std::runtime_error("Unable to locate the \"% of CPU usage\" performance counter");
  return times;
}

void Sample(TState& s) {
  // Read before the state is touched, so a failure leaves the earlier samples as they were.
  std::vector<TTimes> now = ReadTimes(s.File);
  if (s.Count < 0) {
    s.Count = (int)now.size();
    s.Current.assign((size_t)s.Count, TTimes{});
    s.Previous = s.Current;
  }
  // A processor taken off line keeps its last times; one that comes later is not counted.
  now.resize((size_t)s.Count, TTimes{});
  // Total 0 marks the padding from resize. Repeating the old times makes the next difference zero,
  // and so the load 0.
  for (int i = 0; i < s.Count; ++i)
    if (now[(size_t)i].Total == 0) now[(size_t)i] = s.Current[(size_t)i];
  s.Previous = s.Current;
  s.Current = now;
}
}  // namespace

int ProcessorCount() {
  TState& s = State();
  std::lock_guard<std::mutex> g(s.Lock);
  if (s.Count < 0) Sample(s);
  return s.Count;
}

void SampleProcessorTimes() {
  TState& s = State();
  std::lock_guard<std::mutex> g(s.Lock);
  Sample(s);
}

double ProcessorLoad(int index) {
  TState& s = State();
  std::lock_guard<std::mutex> g(s.Lock);
  if (s.Count < 0) Sample(s);
  if (index < 0 || index >= s.Count) throw std::out_of_range("CPU index out of bounds");
  const TTimes& c = s.Current[(size_t)index];
  const TTimes& p = s.Previous[(size_t)index];
  // The first sample has nothing to compare with; a counter that went back is no measurement.
  if (p.Total == 0 || c.Total <= p.Total || c.Idle < p.Idle) return 0;
  // Idle going from 800 to 850 while the total goes from 1000 to 1200 gives 1 - 50/200 = 0.75.
  double load = 1.0 - (double)(c.Idle - p.Idle) / (double)(c.Total - p.Total);
  return load < 0 ? 0 : load > 1 ? 1 : load;
}

void StopLoadMonitoring() {
  TState& s = State();
  std::lock_guard<std::mutex> g(s.Lock);
  s.Count = -1;
  s.Current.clear();
  s.Previous.clear();
}

void SetStatFile(const std::string& path) {
  TState& s = State();
  std::lock_guard<std::mutex> g(s.Lock);
  // Samples already taken stay; StopLoadMonitoring is what clears them.
  s.File = path.empty() ? std::string("/proc/stat") : path;
}

}  // namespace cpuload

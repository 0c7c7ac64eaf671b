#pragma once
// Processor load from the kernel's per-processor times (/proc/stat): one sample holds each
// processor's idle time (idle + iowait) and its total time, in clock ticks; the load of a
// processor is 1 - idle delta / time delta between the last two samples. The state is shared by
// every caller for the life of the program, as the system-information blocks expect.
#include <string>

namespace cpuload {

// The number of processors, sampling once when there has been no sample yet.
int ProcessorCount();
// Takes one sample. Throws std::runtime_error when the times cannot be read.
void SampleProcessorTimes();
// The load 0..1 of one processor between the last two samples; 0 after the first sample.
// Throws std::out_of_range ("CPU index out of bounds") for an index outside the processors.
double ProcessorLoad(int index);
// Forgets every sample (program end; tests).
void StopLoadMonitoring();
// Reads the times from another file instead of /proc/stat (tests); empty: /proc/stat again.
void SetStatFile(const std::string& path);

}  // namespace cpuload

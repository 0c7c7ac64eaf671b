#pragma once
// An IBP measuring device that answers the request "hdm" with one line of slash-separated
// values. It is switched into its measuring mode at start and out of it at stop; a watchdog
// switches it off and on again when no line came for five seconds.
#include <cstdint>
#include <string>
#include <vector>

#include "drivers/meters/Mm_srial.h"
#include "drivers/serial/SerialDevice.h"

// The values of an answer line, one per channel (missing fields 0).
std::vector<Extended> ParseIbpLine(const std::string& line, size_t channels);

constexpr size_t kIbpLineCap = 1000;

// "hdm" CR asks; the answer line ends with LF and sets every channel; 500 ms pass before the next.
class TIBPAInPort : public TExchangePort {
public:
  TIBPAInPort();
  uint8_t WatchdogCounter = 0;
  bool WatchdogEnabled = false;
  uint64_t WatchdogMark = 0;  // tick count of the last watchdog tick
  // Appends channels at the end or removes them from the end (1..40).
  void SetChannelCount(int n);
  void SimStart() override;
  void SimStop() override;
  void MachEsJetzt() override;

protected:
  void FrameTaken() override { WatchdogCounter = 0; }

private:
  void RunWatchdog();
};

class TIBP : public TSerialInterface {
public:
  static const TDeviceClass Row;
  TIBP();
  TIBPAInPort& InPort() { return static_cast<TIBPAInPort&>(*Ports[0]); }
  int ChannelCount() const { return (int)Ports[0]->Pins.size(); }
  void SetChannelCount(int n);
  static const TFieldTable<TIBP>& Fields();
  void InitComm() override;
  const TDriverFields* ClassFields() const override;
};

#pragma once
// Meters on a serial line. Every meter type is one row of a table (line settings, channels,
// how data is asked for, collect and watchdog times, the request bytes, the parser); the port,
// the timers, frame collection and the watchdog exist once, here.
//
// Frames: the first receive event of a frame reads what waits (at most 99 bytes) and starts the
// collect timer; when it fires (200 ms by default) the rest is read (at most 99 bytes), the frame
// is parsed and the next request goes out. Received bytes mark the data valid, whether the frame
// decodes or not (a frame that does not decode leaves the values). The watchdog (2000 ms by default) marks the data
// invalid after one silent interval and zeroes the values from the second on.
//
// Everything runs on the GUI thread: the owner calls `Service` in every step (it dispatches the
// port's receive events and runs the timers due on the time source), so a step always sees whole
// values and texts, and nothing but the port's receive thread touches the line in between.
#include <memory>
#include <span>
#include <string>

#include "comm/DRV_Com.h"
#include "drivers/meters/Mm_multi.h"

class TSerialMultimeter;

enum class TMeterAcquisition : uint8_t {
  RequestAfterFrame,  // the request goes out after each frame (and after a silent tick)
  DelayedRequest,     // the same, 400 ms later
  NoRequest,          // the meter sends on its own
  OwnReceive,         // the parser assembles frames in its own receive handler
  Polled,             // the parser reads the line itself on every watchdog tick
};

struct TMeterType {
  int Type = 0;
  const char* ParserName = "";
  std::unique_ptr<TSerialMultimeter> (*Create)(int type) = nullptr;  // null: no parser built yet
  TBaudRate Baud = TBaudRate::b9600;
  TDataBits Data = TDataBits::_8;
  TParity Parity = TParity::None;
  TStopBits Stop = TStopBits::_1;
  bool DuvorERO = false;  // RTS on and DTR off instead of the multimeter mode
  int Buffers = 256;
  int Channels = 1;
  bool Overrange = false;  // the last channel is "Overrange" / "OL"
  int CollectMs = 200;
  int WatchdogMs = 2000;   // or the poll period of a polled reader
  TMeterAcquisition Acquisition = TMeterAcquisition::NoRequest;
  std::string_view Request;  // bytes of one request
};

// The row of a type (type 0's row for an unknown type).
const TMeterType& MeterTypeRow(int type);
std::span<const TMeterType> MeterTypeTable();

class TSerialMultimeter : public TMultimeter {
public:
  explicit TSerialMultimeter(int type);
  ~TSerialMultimeter() override;

  const TMeterType& Row() const { return *row_; }
  int ComNumber = 0;
  int SilentTicks = 0;
  std::unique_ptr<TCate> Port;
  TMMTimer Watchdog, CollectTimer;
  std::string Frame;
  bool FrameSeen = false;

  // Closes the line and opens COM n (none for 0), then asks for data.
  virtual void SetComPort(int n);
  // Decodes Frame; true when the frame fitted the meter's layout (the base sets channel 1 to 0
  // and decodes nothing).
  virtual bool ParseFrame();
  // Writes the row's request bytes (nothing for meters that send on their own).
  virtual void SendRequest();
  virtual void FrameWatchdog();
  virtual void RxChar();
  void CollectFrame();

  // Dispatches the port's events and runs the timers that are due (GUI thread).
  void Service();
  // Why the line could not be opened by the last SetComPort (empty when it opened or none).
  const std::string& OpenProblem() const { return openProblem_; }

protected:
  // Timers of a parser's own (serviced after the framework's).
  virtual void ServiceOwnTimers(uint64_t nowMs) {}
  // Reads at most `max` queued bytes.
  std::string ReadPort(int max);

private:
  const TMeterType* row_;
  std::string openProblem_;
};

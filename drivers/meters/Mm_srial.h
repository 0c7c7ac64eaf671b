#pragma once
// Meters on a serial line. Every meter type is one row of a table (line settings, channels,
// the request bytes, collect and watchdog times, how its bytes become frames, the parser); the
// port, the timers, reading, framing and the watchdog exist once, here, and a parser only
// decodes a frame into values.
//
// Frames: by default the first receive event of a frame reads what waits (at most 99 bytes) and
// starts the collect timer; when it fires (200 ms by default) the rest is read (at most 99 bytes),
// the frame is parsed and the next request goes out. Received bytes mark the data valid, whether
// the frame decodes or not (a frame that does not decode leaves the values). The watchdog (2000 ms
// by default) asks again and marks the data invalid after one silent interval and zeroes the
// values from the second on. A row's reader (`TMeterReader`) states what differs: frames found
// in what arrives as it arrives, or in what a poll on each watchdog tick reads, and what silence
// does then.
//
// Everything runs on the GUI thread: the owner calls `Service` in every step (it dispatches the
// port's receive events and runs the timers due on the time source), so a step always sees whole
// values and texts, and nothing but the port's receive thread touches the line in between.
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "comm/DRV_Com.h"
#include "comm/Io_srial.h"
#include "drivers/meters/Mm_multi.h"

class TSerialMultimeter;

// How a meter's bytes become frames, when its line is read and what its silence does. The
// collect window is the reader of a row that names none.
struct TMeterReader {
  bool Polled = false;        // the line is read on each watchdog tick, not as bytes arrive
  bool Window = false;        // a frame is what came within the collect interval of its first bytes
  bool ReadsFirst = true;     // with Window: the first bytes are read at once
  int ReadMax = 99;           // bytes one read takes
  bool ReadAll = false;       // reads on until nothing waits
  bool CutAtNul = false;      // a read ends at its first NUL byte (with Window: the first read)
  uint8_t Mask = 0xFF;        // the bits a byte keeps
  bool ValidOnBytes = false;  // bytes mark the data valid, not only frames
  bool SeenOnBytes = false;   // bytes keep the watchdog quiet, not only frames
  bool SilenceFirst = false;  // a poll counts silence before it reads and never asks
  int InvalidAfter = 1;       // silent watchdog ticks that mark the data invalid
  int ZeroAfter = 2;          // silent watchdog ticks that zero the values (0: never)
  // Bounds what waits for a frame: before the frames are taken, or after.
  void (*Trim)(std::string& collected) = nullptr;
  bool TrimFirst = false;
  // Drops the bytes before a frame's start.
  void (*Sync)(std::string& collected) = nullptr;
  // The length of the whole frame at the head of what was collected (0: none yet).
  size_t (*Split)(std::string_view collected) = nullptr;
  // The frame such a head carries; without it the parser reads the collected bytes themselves.
  std::string (*Unwrap)(std::string_view head) = nullptr;
};

// Keeps the last `Keep` bytes once more than `Cap` wait.
template <size_t Cap, size_t Keep>
void KeepTail(std::string& collected) {
  if (collected.size() > Cap) collected.erase(0, collected.size() - Keep);
}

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
  int WatchdogMs = 2000;                 // or the poll period of a polled reader
  const TMeterReader* Reader = nullptr;  // null: the collect window
  // Bytes of one request, sent after each frame and each silent watchdog tick (a parser may
  // delay them); empty: the meter sends on its own.
  std::string_view Request;
};

// The row of a type (type 0's row for an unknown type).
const TMeterType& MeterTypeRow(int type);
std::span<const TMeterType> MeterTypeTable();

class TSerialMultimeter : public TMultimeter {
public:
  explicit TSerialMultimeter(int type);
  ~TSerialMultimeter() override;

  const TMeterType& Row() const { return *row_; }
  const TMeterReader& Reader() const;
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

  // Dispatches the port's events and runs the timers that are due (GUI thread).
  void Service();
  // Why the line could not be opened by the last SetComPort (empty when it opened or none).
  const std::string& OpenProblem() const { return openProblem_; }

protected:
  // Timers of a parser's own (serviced after the framework's).
  virtual void ServiceOwnTimers(uint64_t nowMs) {}
  // Where the reader collects bytes until they make a frame (Frame itself unless the reader
  // unwraps frames out of them).
  virtual std::string& Collected() { return Frame; }
  // Reads at most `max` queued bytes.
  std::string ReadPort(int max);

private:
  void RxChar();
  void CollectFrame();
  void FrameWatchdog();
  // Reads as the reader says; `came`: bytes were read (before a NUL cut them).
  std::string ReadLine(const TMeterReader& r, bool& came);
  // Reads and takes every whole frame.
  void Receive(const TMeterReader& r);
  void CountSilence(const TMeterReader& r);
  const TMeterType* row_;
  std::string openProblem_;
};

// ---- exchanges of the request/answer devices -------------------------------------------------
// The other serial devices run the same exchange in their step instead of on receive events: a
// device states a row (what it asks, when a frame is whole, its times) and a pure decode from a
// frame to pin values; `TExchangePort` asks, collects, decodes, sets the pins and asks again
// after a time-out, all on the time source.
//
//   constexpr TExchangeRow kRow{.Request = "N\r\n", .Frame = {.Length = 39}, .TimeoutMs = 2000,
//                               .PauseMs = 100, .Decode = &DecodeMyFrame};
//   class TMyPort : public TExchangePort { public: TMyPort() : TExchangePort(kRow) { AddPin(...); } };

// A value a frame gives one pin: a value, or a raw reading the pin scales.
struct TFrameValue {
  size_t Pin = 0;
  Extended Value = 0;
  bool Raw = false;
  TIOPort* Port = nullptr;  // a pin of another port of the device (null: the exchange's own)
};
// Empty: the frame is no reading and sets nothing.
using TFrameValues = std::vector<TFrameValue>;
// The values in pin order (pin 0 first).
TFrameValues InPinOrder(std::span<const Extended> values);
// Pin i high (5.0) when bit i % 32 is set, low otherwise, for `pins` pins (of `port`, when
// given).
TFrameValues BitsToPins(uint32_t bits, size_t pins, TIOPort* port = nullptr);

// What a frame that reached its cap without ending does with the next byte.
enum class TFrameOverflow : uint8_t {
  Restart,   // the frame is dropped and the byte begins a new one
  KeepHead,  // the byte is dropped, the end byte too: the frame keeps its head and ends there
  DropLine,  // the frame and everything up to its end are dropped
};

// When collected bytes are a whole frame. Checked in this order: a byte that is never taken, the
// end byte or the end test after each byte, the cap, then the length after each read.
struct TFrameRule {
  size_t Length = 0;  // whole once this many bytes came (a read's surplus stays in the frame)
  std::string_view EndBytes;  // whole at any of these bytes (kept in the frame)
  bool (*Ends)(std::string_view frame) = nullptr;  // whole when this holds after a byte
  int Skip = -1;                                   // a byte never taken into a frame
  int Escape = -1;  // the byte after it is taken as it is and ends nothing; it is not kept
  size_t Cap = 0;   // longest frame that has not ended (0: no limit)
  TFrameOverflow Overflow = TFrameOverflow::Restart;
  size_t AnswerLength = 0;      // a whole frame of another length answers nothing (0: any length)
  std::string_view StartBytes;  // any of these drops what was collected and begins a frame
};

// A line several devices listen to, each with its own port and decode: the frame is
// assembled once for all of them, and its last whole frame stays for every listener's step
// until the line's next byte.
struct TSharedReceiver {
  std::string Frame;  // being assembled
  std::string Whole;  // the last whole frame; empty once a byte came after it
  bool Dropping = false;
  bool Escaped = false;
};

struct TExchangeRow {
  std::string_view Request;    // bytes of one request; empty: the device talks on its own
  bool BuildsRequest = false;  // the port builds each request; an empty one asks nothing this step
  TFrameRule Frame;
  int ReadMax = 100;                // bytes taken from the line in one step
  bool PurgeBeforeRequest = false;  // an answer begins at its first byte
  bool PurgeAtStart = false;        // bytes from before the start are no frame
  bool ReadWithRequest = false;     // the step that asks reads too, and its frame goes on
  uint32_t TimeoutMs = 0;  // no byte for longer than this after the request: ask again (0: never)
  uint32_t PauseMs = 0;    // the step waits this long after a frame (Delay)
  uint32_t AnswerWaitMs = 0;  // the step waits this long after its request, window messages off,
                              // and the exchange ends with the step: the next one asks again
  uint32_t ReadEveryMs = 0;   // the line is read at most this often (0: every step)
  uint32_t RequestEveryMs =
      0;  // the request goes out this often, answered or not (0: after each frame)
  bool OnlyAnswers = false;     // a frame while nothing is asked is dropped
  bool WaitWhole = false;       // nothing is read until a whole frame's length waits on the line
  bool DropSurplus = false;     // what waits after a whole frame in that read is read and dropped
  bool SendWhenIdle = false;    // a request waits while the line still sends (the step reads on)
  bool RequestAtStart = false;  // with RequestEveryMs: the first request goes out at the first step
  // The receiver of a line shared with other devices (null: the port assembles its own frames);
  // it lives on across runs, as the line does.
  TSharedReceiver& (*Receiver)() = nullptr;
  // Pin values of a whole frame; `pins` is the port's channel count.
  TFrameValues (*Decode)(std::string_view frame, size_t pins) = nullptr;
};

class TExchangePort : public TSerialPort {
public:
  explicit TExchangePort(const TExchangeRow& row) : row_(&row) {}
  const TExchangeRow& Exchange() const { return *row_; }

  bool RequestPending = false;
  uint64_t Mark = 0;         // tick count of the last request or received byte
  uint64_t LastRead = 0;     // with ReadEveryMs
  uint64_t LastRequest = 0;  // with RequestEveryMs
  bool Requesting = false;   // with RequestEveryMs: the periodic request runs
  uint32_t Frames = 0;       // frames taken (a device's selector turns on them)
  std::string Frame;

  void SimStart() override;
  void SimStop() override;
  void MachEsJetzt() override;
  // Takes one whole frame: decode, pins (one stamp for all), the exchange ends; true when it set
  // pins.
  bool TakeFrame(std::string_view frame);
  // Bytes as one read brought them: into the frame by the row's rule, every whole frame taken;
  // true when a frame set pins.
  bool TakeBytes(std::string_view bytes);

protected:
  // The request's bytes (the row's; a device whose request depends on its pins builds it here).
  virtual std::string BuildRequest() { return std::string(row_->Request); }
  virtual TFrameValues Decode(std::string_view frame) const {
    return row_->Decode ? row_->Decode(frame, Pins.size()) : TFrameValues{};
  }
  // After every frame taken (a device's own watchdog, or its selector, hears of it here).
  virtual void FrameTaken() {}
  // The length of a whole frame (the row's; a device whose answers differ by request says so).
  virtual size_t FrameLength() const { return row_->Frame.Length; }
  bool Asks() const { return !row_->Request.empty() || row_->BuildsRequest; }

private:
  void SendRequest(TCate& c, uint64_t now, const std::string& request);
  void Collect(TCate& c);
  const TExchangeRow* row_;
  bool dropping_ = false;  // DropLine: inside a line that outgrew the cap
  bool escaped_ = false;   // the last byte was the escape
  bool firstDue_ = false;  // RequestAtStart: the first periodic request is due
};

#pragma once
// One COM port: line settings, byte transfers with bounded waits, queue levels, purges, the
// control lines and the modem status lines, and line events handed to the GUI thread.
//
// Every operation runs on the GUI thread. The port's receive thread (platform/SerialPort.h)
// only queues what arrives and marks the event; the event is dispatched on the GUI thread,
// either through the poster the application installs (`SetCommEventPoster`) or by
// `DispatchPending` called there. No handler ever runs on another thread (no model access).
//
// Modem-line operations on a device without modem lines (a pseudo-terminal) do nothing and
// `ModemLinesAvailable` is false; the port opens and carries data all the same.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/SerialPort.h"

enum TPort : uint8_t { NoPort = 0 };  // n = COM n, 1 .. 39
enum class TBaudRate : uint8_t {
  b110,
  b300,
  b600,
  b1200,
  b2400,
  b4800,
  b9600,
  b14400,
  b19200,
  b38400,
  b56000,
  b57600,
  b115200,
  b128000,
  b256000
};
enum class TParity : uint8_t { None, Odd, Even, Mark, Space };
enum class TDataBits : uint8_t { _4, _5, _6, _7, _8 };
enum class TStopBits : uint8_t { _1, _1_5, _2 };
enum class TFlowControl : uint8_t { fcNone, fcCTS, fcDTR, fcSoftware, fcDefault };
// Set of TCommOption values as bits (1 << ordinal).
enum TCommOption : uint8_t {
  coParityCheck,
  coDsrSensitivity,
  coIgnoreXOff,
  coErrorChar,
  coNullStrip
};

// Event mask bits.
enum : uint32_t {
  EV_RXCHAR = 0x01,
  EV_RXFLAG = 0x02,
  EV_TXEMPTY = 0x04,
  EV_CTS = 0x08,
  EV_DSR = 0x10,
  EV_RLSD = 0x20,
  EV_BREAK = 0x40,
  EV_ERR = 0x80,
  EV_RING = 0x100,
  EV_ALL = 0x1FF
};

constexpr int kBaudRates[15] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                19200, 38400, 56000, 57600, 115200, 128000, 256000};

// A refused port operation: the text, " (Error: code) ", and the code.
class ECommError : public std::runtime_error {
public:
  ECommError(const std::string& text, int code);
  int Code() const { return code_; }

private:
  int code_;
};
[[noreturn]] void RaiseCommError(const std::string& text, int code);

// "NoPort" for 0, "COM9" up to 9, "\\.\COM10" from 10 on (the low seven bits count).
std::string DeviceNameOf(uint8_t port);

// How line events reach the GUI thread: `post` runs the given call there later. Without a
// poster events wait until DispatchPending is called.
using TCommEventPoster = std::function<void(std::function<void()>)>;
TCommEventPoster SetCommEventPoster(TCommEventPoster poster);

// Bytes every port of the program has sent and received (any thread may read them). Whoever
// runs the program on simulated time waits for a peer's answer through them.
struct TCommTraffic {
  std::atomic<uint64_t> Sent{0}, Received{0};
};
TCommTraffic& CommTraffic();

class TCustomComm;

class TCommEventChars {
public:
  explicit TCommEventChars(TCustomComm& owner) : owner_(owner) {}
  char XonChar = 17, XoffChar = 19, ErrorChar = 0, EofChar = 0, EvtChar = 0;
  // index 1..5 in the order above; stores and applies the line settings.
  void SetEventChar(int index, char value);
  void Assign(const TCommEventChars& source);

private:
  TCustomComm& owner_;
};

class TCustomComm {
public:
  TCustomComm();
  virtual ~TCustomComm();
  TCustomComm(const TCustomComm&) = delete;
  TCustomComm& operator=(const TCustomComm&) = delete;

  using Notify = std::function<void(TCustomComm&)>;

  int ReadTimeout = 1000;
  int WriteTimeout = 1000;
  TCommEventChars EventChars{*this};
  bool Multimeter = true;  // DTR switched on
  bool DuvorERO = false;   // RTS switched on, DTR off; wins over Multimeter
  Notify OnBreak, OnCts, OnDsr, OnRing, OnRlsd, OnRxFlag, OnTxEmpty, OnReceive;
  std::function<void(TCustomComm&, int errors)> OnErr;
  std::function<void(TCustomComm&, int count)> OnRxChar;

  uint8_t Port() const { return port_; }
  TBaudRate BaudRate() const { return baud_; }
  TParity Parity() const { return parity_; }
  TStopBits Stopbits() const { return stop_; }
  TDataBits Databits() const { return data_; }
  TFlowControl FlowControl() const { return flow_; }
  uint8_t Options() const { return options_; }
  uint32_t Events() const { return events_; }
  int ReadBufferSize() const { return readBuffer_; }
  int WriteBufferSize() const { return writeBuffer_; }
  int BaudRateValue() const { return kBaudRates[(int)baud_]; }

  // Purges, closes when open, stores the port and opens it when it is not NoPort. A device
  // that cannot be opened leaves the object closed with the new Port; `OpenProblem` says why.
  void SetPort(uint8_t port);
  void SetBaudRate(TBaudRate v);
  void SetParity(TParity v);
  void SetStopbits(TStopBits v);
  void SetDatabits(TDataBits v);
  void SetOptions(uint8_t v);
  void SetFlowControl(TFlowControl v);
  // Raise "Port already assigned (open)" when changed on an open port.
  void SetEvents(uint32_t mask);
  void SetReadBufferSize(int bytes);
  void SetWriteBufferSize(int bytes);

  bool IsOpen() const;
  void OpenPort();
  void ClosePort();
  void CheckNotOpen() const;
  // The device path the last open tried and, when it failed, the message naming COM number,
  // path and the usual remedy (empty after a successful open).
  const std::string& OpenPath() const { return openPath_; }
  const std::string& OpenProblem() const { return openProblem_; }
  // The open line's other side went away during this opening (nothing more arrives).
  bool HungUp() const;

  // Bytes written, 0 when closed, -1 when the write did not complete in WriteTimeout.
  int SendBytes(const void* buffer, int count);
  // At most count queued bytes, never waiting; 0 when closed or nothing is queued.
  int ReceiveBytes(void* buffer, int count);
  int PendingInput() const;   // -1 when closed
  int PendingOutput() const;  // -1 when closed
  void PurgeInput();
  void PurgeOutput();
  // Waits (at most WriteTimeout) until the device has sent what was written.
  void DrainOutput();

  // 1 CTS, 2 DSR, 3 RING, 4 carrier; false when closed, unreadable or another kind.
  bool ModemSignal(int kind);
  void SetDTR(bool on);
  void SetRTS(bool on);
  void SetBreak(bool on);
  // False on an open device without modem lines.
  bool ModemLinesAvailable() const { return modemLines_; }

  // The driver's flag word and XON/XOFF limits as the settings give them (for the device's
  // line-control mode): 0x11 DTR mode, 0x1001 RTS mode, 0 with neither.
  uint32_t FlagWord() const;
  int XonLim() const { return readBuffer_ / 4; }

  void ApplyLineSettings();
  void ApplyTimeouts() {}
  // Runs the handlers of the events marked since the last dispatch (GUI thread).
  void DispatchPending();
  // The dispatch of one event mask (GUI thread).
  void DispatchCommEvents(uint32_t mask);

  // The back end while open (tests reach the fake through it).
  serial::SerialPort* Device() const { return device_.get(); }

private:
  struct Shared;
  void Escape(int (serial::SerialPort::*op)(bool), bool on);
  uint8_t port_ = NoPort;
  TBaudRate baud_ = TBaudRate::b9600;
  TParity parity_ = TParity::None;
  TStopBits stop_ = TStopBits::_1;
  TDataBits data_ = TDataBits::_8;
  TFlowControl flow_ = TFlowControl::fcDefault;
  uint8_t options_ = 0;
  uint32_t events_ = EV_ALL;
  int readBuffer_ = 4096;
  int writeBuffer_ = 2048;
  bool modemLines_ = true;
  std::string openPath_, openProblem_;
  std::unique_ptr<serial::SerialPort> device_;
  std::shared_ptr<Shared> shared_;
};

class TCate : public TCustomComm {};

#pragma once
// A line simulator: a serial "device" whose other side is a model of hardware clocked by the
// modem lines (DTR, RTS, the break state of TxD in; CTS, DSR, RI, DCD out). Devices that use the
// control lines as a bit-banged bus run against it where no real port is at hand; a
// pseudo-terminal has no modem lines, so it cannot stand in.
//
// A COM number names the simulator through its device path "sim:MODEL" or
// "sim:MODEL,KEY=VALUE,...": `CreateSerialPort(path)` gives a `LineSimPort` holding a new model
// of that name. Every line action is kept in the port's trace (one word each: "DTR1", "RTS0",
// "BRK1", "ST" for a status read, "TX:hex" for bytes written, and what a model notes, such as
// "W:hhhh/n" for a word of n bits a clocked module took in), and with the parameter
// "trace=FILE" the trace is appended to FILE, one action a line, as it happens.
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

#include "platform/SerialPort.h"

namespace serial {

using LineParams = std::map<std::string, std::string>;

class LineModel {
public:
  virtual ~LineModel() = default;
  // The program set an output line; the model sees the new state of all three.
  virtual void Lines(bool dtr, bool rts, bool brk) = 0;
  // The input lines now (ModemBit set of kCts, kDsr, kRing, kCarrier).
  virtual int Status() = 0;
  // Bytes the program wrote on TxD; what it returns arrives as received.
  virtual std::vector<uint8_t> Written(const std::vector<uint8_t>& bytes) { return {}; }
  // Set by the port: adds a line of the model's own to the trace (what it took in).
  std::function<void(const std::string&)> Log;
};

using LineModelFactory = std::function<std::shared_ptr<LineModel>(const LineParams& params)>;
// Adds (or replaces) a model; the built-in ones are listed by LineModelNames.
void RegisterLineModel(const std::string& name, LineModelFactory factory);
std::vector<std::string> LineModelNames();
// A new model of that name with its parameters; null for an unknown name.
std::shared_ptr<LineModel> MakeLineModel(const std::string& name, const LineParams& params);

// "sim:MODEL,K=V" into MODEL and its parameters; false for a path that is not of that form.
bool ParseSimPath(const std::string& path, std::string& model, LineParams& params);
// A parameter as an integer (decimal, or hex with 0x); `fallback` when absent or no number.
long long ParamInt(const LineParams& params, const std::string& key, long long fallback);

class LineSimPort : public SerialPort {
public:
  ~LineSimPort() override;
  std::shared_ptr<LineModel> Model;
  std::vector<std::string> Trace;
  bool Dtr = false, Rts = false, Break = false;

  int Apply(const LineSettings& settings) override;
  int Write(const uint8_t* data, int count, int timeoutMs) override;
  int SetDtr(bool on) override;
  int SetRts(bool on) override;
  int SetBreak(bool on) override;
  int GetModemLines(int& bits) override;
  int PendingOutput() override { return 0; }
  void DiscardOutput() override {}

protected:
  // ENOENT for an unknown model.
  int OpenDevice(const std::string& path) override;
  void CloseDevice() override;
  void ReceiveLoop() override;
  void Wake() override;

private:
  void Note(const std::string& action);
  void Changed();
  std::string traceFile_;
  std::mutex wakeMutex_;
  std::condition_variable wakeCv_;
  bool woken_ = false;
};

// The back end for a device path: a LineSimPort for "sim:..." paths, otherwise what
// CreateSerialPort() gives.
std::unique_ptr<SerialPort> CreateSerialPort(const std::string& path);

// The port's trace when it is a LineSimPort (tests and tools); null otherwise.
const std::vector<std::string>* LineTrace(const SerialPort* port);

}  // namespace serial

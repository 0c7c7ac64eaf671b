#include "platform/LineSim.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <mutex>

namespace serial {

namespace {

bool On(const LineParams& p, const char* key) { return ParamInt(p, key, 0) != 0; }

// Fixed input lines from the parameters cts, dsr, ri, dcd (0 or 1).
class FixedLines : public LineModel {
public:
  explicit FixedLines(const LineParams& p)
      : bits_((On(p, "cts") ? kCts : 0) | (On(p, "dsr") ? kDsr : 0) | (On(p, "ri") ? kRing : 0) |
              (On(p, "dcd") ? kCarrier : 0)) {}
  void Lines(bool, bool, bool) override {}
  int Status() override { return bits_; }

private:
  int bits_;
};

// A loop-back plug: RTS to CTS, DTR to DSR and DCD, the break state of TxD to RI.
class LoopBack : public LineModel {
public:
  void Lines(bool dtr, bool rts, bool brk) override {
    bits_ = (rts ? kCts : 0) | (dtr ? kDsr | kCarrier : 0) | (brk ? kRing : 0);
  }
  int Status() override { return bits_; }

private:
  int bits_ = 0;
};

// A 24-bit converter with a serial output on CTS: a rising RTS loads the 32-bit result word
// (parameter code, default the full-scale reading), its bit 31 on CTS; every falling DTR shifts
// the next bit out. Between reads CTS is off (conversion finished), or held on with busy=1.
class Ltc2400 : public LineModel {
public:
  explicit Ltc2400(const LineParams& p)
      : code_((uint32_t)ParamInt(p, "code", 0x2FFFFFFF)), busy_(On(p, "busy")) {}
  void Lines(bool dtr, bool rts, bool) override {
    if (rts && !rts_ && !busy_) {
      shift_ = code_;
      left_ = 32;
    }
    if (!dtr && dtr_ && left_ > 0) {
      shift_ <<= 1;
      --left_;
    }
    dtr_ = dtr;
    rts_ = rts;
  }
  int Status() override {
    if (busy_) return kCts;
    return left_ > 0 && (shift_ & 0x80000000u) ? kCts : 0;
  }

private:
  uint32_t code_, shift_ = 0;
  int left_ = 0;
  bool busy_, dtr_ = false, rts_ = false;
};

// A Kolter mini USB module: RTS frames a write whose bits (least significant first) DTR carries,
// one a rising break; a falling DTR outside a write loads the read register, whose bits CTS
// shows, the next one after every rising break. The read register gets the parameter in=, or
// with count= the counter's low word, and its high word after the write 0x8000; the write
// 0x6000 clears the count. Every write is noted as "W:hhhh/n".
class KolterModule : public LineModel {
public:
  explicit KolterModule(const LineParams& p)
      : in_((uint32_t)ParamInt(p, "in", 0)), counter_(p.count("count") != 0),
        count_((uint32_t)ParamInt(p, "count", 0)) {}
  void Lines(bool dtr, bool rts, bool brk) override {
    if (rts && !rts_) {
      word_ = 0;
      bits_ = 0;
    }
    if (brk && !brk_) {
      if (rts) {
        if (dtr && bits_ < 32) word_ |= 1u << bits_;
        ++bits_;
      } else {
        ++pos_;
      }
    }
    if (!rts && rts_ && bits_ > 0) {
      char text[32];
      std::snprintf(text, sizeof text, "W:%04X/%d", word_, bits_);
      if (Log) Log(text);
      last_ = word_;
      if (counter_ && word_ == 0x6000) count_ = 0;
    }
    if (!dtr && dtr_ && !rts) {
      read_ = counter_ ? (last_ == 0x8000 ? count_ >> 16 : count_ & 0xFFFF) : in_;
      pos_ = 0;
    }
    dtr_ = dtr;
    rts_ = rts;
    brk_ = brk;
  }
  int Status() override { return pos_ < 32 && (read_ >> pos_) & 1 ? kCts : 0; }

private:
  uint32_t in_;
  bool counter_;
  uint32_t count_, word_ = 0, last_ = 0, read_ = 0;
  int bits_ = 0, pos_ = 32;
  bool dtr_ = false, rts_ = false, brk_ = false;
};

std::mutex registryMutex;
std::map<std::string, LineModelFactory>& Registry() {
  static std::map<std::string, LineModelFactory> models{
      {"lines", [](const LineParams& p) { return std::make_shared<FixedLines>(p); }},
      {"loopback", [](const LineParams&) { return std::make_shared<LoopBack>(); }},
      {"ltc2400", [](const LineParams& p) { return std::make_shared<Ltc2400>(p); }},
      {"kolter", [](const LineParams& p) { return std::make_shared<KolterModule>(p); }},
  };
  return models;
}

std::string Hex(const uint8_t* data, int count) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (int i = 0; i < count; ++i) {
    s += digits[data[i] >> 4];
    s += digits[data[i] & 15];
  }
  return s;
}

}  // namespace

void RegisterLineModel(const std::string& name, LineModelFactory factory) {
  std::lock_guard lock(registryMutex);
  Registry()[name] = std::move(factory);
}

std::vector<std::string> LineModelNames() {
  std::lock_guard lock(registryMutex);
  std::vector<std::string> names;
  for (auto& [name, f] : Registry()) names.push_back(name);
  return names;
}

bool ParseSimPath(const std::string& path, std::string& model, LineParams& params) {
  if (path.rfind("sim:", 0) != 0) return false;
  params.clear();
  std::string rest = path.substr(4);
  size_t comma = rest.find(',');
  model = rest.substr(0, comma);
  while (comma != std::string::npos) {
    size_t next = rest.find(',', comma + 1);
    std::string item = rest.substr(comma + 1, next == std::string::npos ? next : next - comma - 1);
    size_t eq = item.find('=');
    if (!item.empty()) params[item.substr(0, eq)] = eq == std::string::npos ? "1" : item.substr(eq + 1);
    comma = next;
  }
  return !model.empty();
}

long long ParamInt(const LineParams& params, const std::string& key, long long fallback) {
  auto it = params.find(key);
  if (it == params.end() || it->second.empty()) return fallback;
  const std::string& s = it->second;
  size_t used = 0;
  try {
    long long v = std::stoll(s, &used, 0);
    return used == s.size() ? v : fallback;
  } catch (const std::exception&) {
    return fallback;
  }
}

LineSimPort::~LineSimPort() { Close(); }

int LineSimPort::OpenDevice(const std::string& path) {
  std::string name;
  LineParams params;
  if (!ParseSimPath(path, name, params)) return ENOENT;
  LineModelFactory factory;
  {
    std::lock_guard lock(registryMutex);
    auto it = Registry().find(name);
    if (it == Registry().end()) return ENOENT;
    factory = it->second;
  }
  Model = factory(params);
  if (!Model) return ENOENT;
  Model->Log = [this](const std::string& line) { Note(line); };
  auto t = params.find("trace");
  traceFile_ = t == params.end() ? std::string() : t->second;
  Trace.clear();
  Dtr = Rts = Break = false;
  {
    std::lock_guard lock(wakeMutex_);
    woken_ = false;
  }
  return 0;
}

void LineSimPort::CloseDevice() {}

void LineSimPort::ReceiveLoop() {
  std::unique_lock lock(wakeMutex_);
  wakeCv_.wait(lock, [this] { return woken_ || Stopping(); });
  woken_ = false;
}

void LineSimPort::Wake() {
  std::lock_guard lock(wakeMutex_);
  woken_ = true;
  wakeCv_.notify_all();
}

void LineSimPort::Note(const std::string& action) {
  Trace.push_back(action);
  if (traceFile_.empty()) return;
  std::ofstream out(traceFile_, std::ios::app);
  out << action << '\n';
}

void LineSimPort::Changed() {
  if (Model) Model->Lines(Dtr, Rts, Break);
}

int LineSimPort::Apply(const LineSettings& settings) {
  // The settings switch lines on only where asked, as the termios back end does.
  if (settings.DtrOn) SetDtr(true);
  if (settings.RtsOn) SetRts(true);
  return 0;
}

int LineSimPort::Write(const uint8_t* data, int count, int) {
  if (!IsOpen()) return 0;
  Note("TX:" + Hex(data, count));
  if (Model) {
    auto answer = Model->Written(std::vector<uint8_t>(data, data + count));
    if (!answer.empty()) Deliver(answer.data(), answer.size());
  }
  return count;
}

int LineSimPort::SetDtr(bool on) {
  Dtr = on;
  Note(on ? "DTR1" : "DTR0");
  Changed();
  return 0;
}

int LineSimPort::SetRts(bool on) {
  Rts = on;
  Note(on ? "RTS1" : "RTS0");
  Changed();
  return 0;
}

int LineSimPort::SetBreak(bool on) {
  Break = on;
  Note(on ? "BRK1" : "BRK0");
  Changed();
  return 0;
}

int LineSimPort::GetModemLines(int& bits) {
  Note("ST");
  bits = Model ? Model->Status() & (kCts | kDsr | kRing | kCarrier) : 0;
  return 0;
}

std::unique_ptr<SerialPort> CreateSerialPort(const std::string& path) {
  if (path.rfind("sim:", 0) == 0) return std::make_unique<LineSimPort>();
  return CreateSerialPort();
}

const std::vector<std::string>* LineTrace(const SerialPort* port) {
  auto* sim = dynamic_cast<const LineSimPort*>(port);
  return sim ? &sim->Trace : nullptr;
}

}  // namespace serial

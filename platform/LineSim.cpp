#include "platform/LineSim.h"

#include <algorithm>
#include <array>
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

// A Kolter module: RTS frames a write whose bits (least significant first) DTR carries, one a
// clock; a falling DTR outside a write loads the read register, whose bits CTS shows, the next
// one after every clock. A clock is a rising break, or a byte written on TxD (the USB modules
// clock by sending a zero byte). The read register gets the parameter in=, or with count= the
// counter's low word, and its high word after the write 0x8000; the write 0x6000 clears the
// count. Every write is noted as "W:hhhh/n".
class KolterModule : public LineModel {
public:
  explicit KolterModule(const LineParams& p)
      : in_((uint32_t)ParamInt(p, "in", 0)),
        counter_(p.count("count") != 0),
        count_((uint32_t)ParamInt(p, "count", 0)) {}
  void Lines(bool dtr, bool rts, bool brk) override {
    if (rts && !rts_) {
      word_ = 0;
      bits_ = 0;
    }
    dtr_ = dtr;
    if (brk && !brk_) Clock(rts);
    if (!rts && rts_ && bits_ > 0) {
      char text[32];
      std::snprintf(text, sizeof text, "W:%04X/%d", word_, bits_);
      if (Log) Log(text);
      last_ = word_;
      Took(word_, bits_);
    }
    if (!dtr && loadDtr_ && !rts) {
      read_ = ReadRegister();
      pos_ = 0;
    }
    loadDtr_ = dtr;
    rts_ = rts;
    brk_ = brk;
  }
  std::vector<uint8_t> Written(const std::vector<uint8_t>& bytes) override {
    for (size_t i = 0; i < bytes.size(); ++i) Clock(rts_);
    return {};
  }
  int Status() override { return (pos_ < 32 && (read_ >> pos_) & 1) != invert_ ? kCts : 0; }

protected:
  virtual uint32_t ReadRegister() {
    return counter_ ? (last_ == 0x8000 ? count_ >> 16 : count_ & 0xFFFF) : in_;
  }
  virtual void Took(uint32_t word, int bits) {
    if (counter_ && word == 0x6000) count_ = 0;
  }
  uint32_t last_ = 0;
  bool invert_ = false;

private:
  void Clock(bool rts) {
    if (rts) {
      if (dtr_ && bits_ < 32) word_ |= 1u << bits_;
      ++bits_;
    } else {
      ++pos_;
    }
  }
  uint32_t in_;
  bool counter_;
  uint32_t count_, word_ = 0, read_ = 0;
  int bits_ = 0, pos_ = 32;
  bool dtr_ = false, loadDtr_ = false, rts_ = false, brk_ = false;
};

// A Kolter VModul A/D module: the write frame carries the channel number 1..16 (8 bits); the
// next load gives that channel's 16-bit reading (a0..a15, default 0). usb=1: CTS is on for a 0
// bit (the USB version's inverted input line).
class VModulAd : public KolterModule {
public:
  explicit VModulAd(const LineParams& p) : KolterModule(p) {
    for (int i = 0; i < 16; ++i)
      codes_[(size_t)i] = (uint32_t)ParamInt(p, "a" + std::to_string(i), 0) & 0xFFFF;
    invert_ = On(p, "usb");
  }

protected:
  uint32_t ReadRegister() override { return last_ >= 1 && last_ <= 16 ? codes_[last_ - 1] : 0; }
  void Took(uint32_t, int) override {}

private:
  std::array<uint32_t, 16> codes_{};
};

// ---- serial A/D converters clocked through the control lines ----
// What they share: a count per channel (in0..in7, limited to the converter's width), notes of
// the commands they take, and edge detection of the three output lines.
class ClockedAdc : public LineModel {
public:
  ClockedAdc(const LineParams& p, int bits) : max_((1u << bits) - 1) {
    for (int i = 0; i < 8; ++i)
      codes_[(size_t)i] =
          (uint32_t)std::clamp<long long>(ParamInt(p, "in" + std::to_string(i), 0), 0, max_);
  }
  void Lines(bool dtr, bool rts, bool brk) override {
    Edges e{dtr,          rts,          brk,          dtr && !dtr_, !dtr && dtr_,
            rts && !rts_, !rts && rts_, brk && !brk_, !brk && brk_};
    dtr_ = dtr;
    rts_ = rts;
    brk_ = brk;
    Step(e);
  }

protected:
  struct Edges {
    bool dtr, rts, brk, dtrUp, dtrDown, rtsUp, rtsDown, brkUp, brkDown;
  };
  virtual void Step(const Edges& e) = 0;
  uint32_t Code(int channel) const {
    return channel >= 0 && channel < 8 ? codes_[(size_t)channel] : 0;
  }
  void Note(const char* format, unsigned value) {
    char text[40];
    std::snprintf(text, sizeof text, format, value);
    if (Log) Log(text);
  }
  bool dtr_ = false, rts_ = false, brk_ = false;

private:
  uint32_t max_;
  std::array<uint32_t, 8> codes_{};
};

// SERAI 8-12: a 12-bit converter powered by the break state of TxD. DTR clocks, RTS carries the
// control byte in (most significant first, from its start bit, taken at the rising clock); its
// bits 6..4 select the channel (select code 7, 3, 6, 2, 5, 1, 4, 0 for in0..in7). After the
// byte, the 16 falling clocks put count << 4 on CTS, most significant bit first. Noted as
// "CMD:hh".
class Serai812 : public ClockedAdc {
public:
  explicit Serai812(const LineParams& p) : ClockedAdc(p, 12) {}
  int Status() override {
    if (!brk_ || falls_ < 1 || falls_ > 16) return 0;
    return out_ >> (16 - falls_) & 1 ? kCts : 0;
  }

protected:
  void Step(const Edges& e) override {
    if (e.brkUp) Reset();
    if (!e.brk) return;
    if (e.dtrUp) {
      if (falls_ >= 0 && falls_ < 16) return;  // the result is being clocked out
      falls_ = 17;
      if (taken_ == 0 && !e.rts) return;  // waiting for the start bit
      cmd_ = (cmd_ << 1) | (e.rts ? 1u : 0u);
      if (++taken_ < 8) return;
      static const int channelOf[8] = {7, 5, 3, 1, 6, 4, 2, 0};  // by select code
      Note("CMD:%02X", cmd_ & 0xFF);
      out_ = Code(channelOf[(cmd_ >> 4) & 7]) << 4;
      taken_ = 0;
      cmd_ = 0;
      falls_ = -1;  // the byte's own falling clock comes first
    } else if (e.dtrDown && falls_ < 17) {
      ++falls_;
    }
  }

private:
  void Reset() {
    taken_ = 0;
    cmd_ = 0;
    falls_ = 17;
  }
  uint32_t cmd_ = 0, out_ = 0;
  int taken_ = 0, falls_ = 17;
};

// SERAI 6-10: a 10-bit converter powered by the break state. Transfers of ten rising DTR
// clocks: the first four take the next channel address from RTS (most significant first), and
// CTS shows the result of the previous transfer's address, most significant bit first, one bit a
// clock (set at the rising edge). DSR is on while the converter is ready (ready=0: never).
// Noted as "ADDR:n".
class Serai610 : public ClockedAdc {
public:
  explicit Serai610(const LineParams& p)
      : ClockedAdc(p, 10), ready_(ParamInt(p, "ready", 1) != 0) {}
  int Status() override {
    if (!brk_) return 0;
    int bits = ready_ ? kDsr : 0;
    if (clocks_ >= 1 && clocks_ <= 10 && (out_ >> (10 - clocks_) & 1)) bits |= kCts;
    return bits;
  }

protected:
  void Step(const Edges& e) override {
    if (e.brkUp) {
      clocks_ = 0;
      addr_ = 0;
      out_ = 0;
    }
    if (!e.brk) return;
    if (e.dtrUp) {
      if (clocks_ < 4) addr_ = (addr_ << 1) | (e.rts ? 1u : 0u);
      ++clocks_;
    } else if (e.dtrDown && clocks_ >= 10) {
      Note("ADDR:%u", addr_);
      out_ = addr_ < 6 ? Code((int)addr_) : 0;
      clocks_ = 0;
      addr_ = 0;
    }
  }

private:
  bool ready_;
  uint32_t addr_ = 0, out_ = 0;
  int clocks_ = 0;
};

// SERAI 1-8: an 8-bit converter powered by the break state. A rising RTS loads the reading of
// in0; CTS shows its bits most significant first, the next one after every falling DTR.
class Serai18 : public ClockedAdc {
public:
  explicit Serai18(const LineParams& p) : ClockedAdc(p, 8) {}
  int Status() override { return brk_ && pos_ < 8 && (out_ >> (7 - pos_) & 1) ? kCts : 0; }

protected:
  void Step(const Edges& e) override {
    if (!e.brk) return;
    if (e.rtsUp) {
      out_ = Code(0);
      pos_ = 0;
    }
    if (e.dtrDown && pos_ < 8) ++pos_;
  }

private:
  uint32_t out_ = 0;
  int pos_ = 8;
};

// ADS12: a 12-bit converter selected while TxD is not in the break state. RTS clocks, DTR
// carries the command in (taken at the rising clock); a selection whose first bit is 1 is a
// command: bits 6, 5..4 give channel bits 0, 2..1; the conversion is done when it is
// deselected. A selection that starts with 0 reads: after each falling clock CTS shows the next
// of 16 bits (count << 4, most significant first), inverted (off for a 1). frame=1 sets the four
// trailing bits, which a good frame has clear. Noted as "CMD:hh".
class Ads12 : public ClockedAdc {
public:
  explicit Ads12(const LineParams& p) : ClockedAdc(p, 12), frame_(On(p, "frame")) {}
  int Status() override {
    bool one = false;
    if (!brk_ && reading_ && falls_ >= 1 && falls_ <= 16) one = (word_ >> (16 - falls_)) & 1;
    return one ? 0 : kCts;
  }

protected:
  void Step(const Edges& e) override {
    if (e.brkDown) {
      rises_ = falls_ = 0;
      cmd_ = 0;
      reading_ = false;
      word_ = (result_ << 4) | (frame_ ? 0xFu : 0u);
    }
    if (e.brkUp && rises_ >= 8 && !reading_) {
      int c = int(((cmd_ >> 6) & 1) | (((cmd_ >> 4) & 3) << 1));
      Note("CMD:%02X", cmd_ & 0xFF);
      result_ = Code(c);
    }
    if (e.brk) return;
    if (e.rtsUp) {
      if (rises_ == 0) reading_ = !e.dtr;
      if (!reading_ && rises_ < 8) cmd_ = (cmd_ << 1) | (e.dtr ? 1u : 0u);
      ++rises_;
    } else if (e.rtsDown) {
      ++falls_;
    }
  }

private:
  bool frame_;
  bool reading_ = false;
  uint32_t cmd_ = 0, result_ = 0, word_ = 0;
  int rises_ = 0, falls_ = 0;
};

// Conrad 8-channel interface: a 12-bit converter. DTR clocks, RTS carries the 12-bit command in
// (taken at the rising clock from its start bit, a 1; noted as "CMD:" and the command as text,
// first character the bit sent last); its bits 2, 4 and 3 (in sending order from 1) are channel bits 0, 1 and 2. CTS
// shows the result of the previous command, most significant bit first, one bit a rising clock,
// inverted (off for a 1). An RTS change while DTR is high ends the transfer.
class Conrad8 : public ClockedAdc {
public:
  explicit Conrad8(const LineParams& p) : ClockedAdc(p, 12) {}
  int Status() override {
    bool one = taken_ >= 1 && taken_ <= 12 && (out_ >> (12 - taken_) & 1);
    return one ? 0 : kCts;
  }

protected:
  void Step(const Edges& e) override {
    if ((e.rtsUp || e.rtsDown) && e.dtr && !e.dtrUp) {
      End();
      return;
    }
    if (!e.dtrUp) return;
    if (taken_ >= 12) End();
    if (taken_ == 0 && !e.rts) return;  // waiting for the start bit
    bits_[(size_t)taken_++] = e.rts;
    if (taken_ < 12) return;
    std::string text(12, '0');
    for (int k = 1; k <= 12; ++k) text[(size_t)k - 1] = bits_[(size_t)(12 - k)] ? '1' : '0';
    if (Log) Log("CMD:" + text);
    int c = (bits_[1] ? 1 : 0) | (bits_[3] ? 2 : 0) | (bits_[2] ? 4 : 0);
    next_ = Code(c);
  }

private:
  void End() {
    if (taken_ >= 12) out_ = next_;
    taken_ = 0;
  }
  std::array<bool, 12> bits_{};
  uint32_t out_ = 0, next_ = 0;
  int taken_ = 0;
};

std::mutex registryMutex;
std::map<std::string, LineModelFactory>& Registry() {
  static std::map<std::string, LineModelFactory> models{
      {"lines", [](const LineParams& p) { return std::make_shared<FixedLines>(p); }},
      {"loopback", [](const LineParams&) { return std::make_shared<LoopBack>(); }},
      {"ltc2400", [](const LineParams& p) { return std::make_shared<Ltc2400>(p); }},
      {"kolter", [](const LineParams& p) { return std::make_shared<KolterModule>(p); }},
      {"vmodulad", [](const LineParams& p) { return std::make_shared<VModulAd>(p); }},
      {"serai812", [](const LineParams& p) { return std::make_shared<Serai812>(p); }},
      {"serai610", [](const LineParams& p) { return std::make_shared<Serai610>(p); }},
      {"serai18", [](const LineParams& p) { return std::make_shared<Serai18>(p); }},
      {"ads12", [](const LineParams& p) { return std::make_shared<Ads12>(p); }},
      {"conrad8", [](const LineParams& p) { return std::make_shared<Conrad8>(p); }},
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

std::shared_ptr<LineModel> MakeLineModel(const std::string& name, const LineParams& params) {
  LineModelFactory factory;
  {
    std::lock_guard lock(registryMutex);
    auto it = Registry().find(name);
    if (it == Registry().end()) return nullptr;
    factory = it->second;
  }
  return factory(params);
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
    if (!item.empty())
      params[item.substr(0, eq)] = eq == std::string::npos ? "1" : item.substr(eq + 1);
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
  Model = MakeLineModel(name, params);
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

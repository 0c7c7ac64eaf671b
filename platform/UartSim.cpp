/*
 * Simulates a serial port's registers with a line model attached to its control lines. Writes to
 * offsets 3 and 4 are stored and passed to the model by Drive; a read of offset 6 turns the
 * model's status into modem status bits. Configure changes the model's name or parameters, after
 * which Rebuild makes a new model from them. RegisterUartPortModels makes the ready-made variants
 * available by name.
 */
#include "platform/UartSim.h"

#include <cctype>

namespace portio {

namespace {
std::string Lower(std::string_view s) {
  std::string out(s);
  // tolower is undefined for negative values, hence the cast to unsigned char.
  for (char& c : out) c = (char)std::tolower((unsigned char)c);
  return out;
}
}  // namespace

// keys lists the numeric settings to accept, in lower case, because Configure lowers the given key
// before comparing. An empty model name leaves the port without a line model until "line" is
// configured.
UartLines::UartLines(std::string model, std::vector<std::string> keys)
    : name_(std::move(model)), keys_(std::move(keys)) {
  Rebuild();
}

void UartLines::Rebuild() {
  Model = name_.empty() ? nullptr : serial::MakeLineModel(name_, params_);
  // The callback holds this, so the object must stay at its address while the model lives. It is
  // set before Drive so that lines logged there reach Trace too.
  if (Model) Model->Log = [this](const std::string& line) { Trace.push_back(line); };
  // A new model knows nothing of the registers, so it is given the present line levels at once.
  Drive();
}

void UartLines::Drive() {
  // The standard UART bits: DTR and RTS in the modem control register, break in the line control
  // register.
  if (Model) Model->Lines(ModemControl & 0x01, ModemControl & 0x02, LineControl & 0x40);
}

uint8_t UartLines::In8(uint16_t offset) {
  switch (offset) {
    case 0: {
      uint8_t v = PortModel::In8(0);
      return v == 0xFF && Written(0) == 0xFF ? 0x00 : v;
    }
    case 3: return LineControl;
    case 4: return ModemControl;
    case 6: {
      int bits = Model ? Model->Status() : 0;
      // CTS, DSR, RI and DCD are bits 4 to 7 of the modem status register: CTS with carrier reads
      // 0x90. The low four bits, which report changes on a real UART, stay 0.
      return uint8_t((bits & serial::kCts ? 0x10 : 0) | (bits & serial::kDsr ? 0x20 : 0) |
                     (bits & serial::kRing ? 0x40 : 0) | (bits & serial::kCarrier ? 0x80 : 0));
    }
    default: return PortModel::In8(offset);
  }
}

void UartLines::Out8(uint16_t offset, uint8_t value) {
  PortModel::Out8(offset, value);
  if (offset == 3) {
    LineControl = value;
    Drive();
  } else if (offset == 4) {
    // Only the low five bits are kept: 0xE3 is stored and read back as 0x03, DTR and RTS on.
    ModemControl = value & 0x1F;
    Drive();
  }
}

bool UartLines::Configure(std::string_view key, std::string_view value, std::string& error) {
  std::string k = Lower(key);
  if (k == "line") {
    std::string model;
    serial::LineParams params;
    // The prefix gives the value the form ParseSimPath takes. The model made here is only a trial:
    // if it fails, the current one stays in place with its settings.
    if (!serial::ParseSimPath("sim:" + std::string(value), model, params) ||
        !serial::MakeLineModel(model, params)) {
      error = "a line model (";
      for (const std::string& n : serial::LineModelNames()) error += n + " ";
      // Each name was followed by a space; the last space becomes the closing bracket, so "(a b "
      // ends as "(a b)".
      error.back() = ')';
      error += " is expected";
      return false;
    }
    name_ = model;
    // Replaces the whole set, so numbers configured earlier, such as in0, are dropped unless the
    // new line repeats them.
    params_ = params;
    Rebuild();
    return true;
  }
  for (const std::string& known : keys_) {
    if (k != known) continue;
    int64_t v = 0;
    if (!ParseSimNumber(value, v)) {
      error = "a whole number is expected";
      return false;
    }
    // Stored as plain decimal text beside the other parameters, which the rebuilt model therefore
    // keeps.
    params_[k] = std::to_string(v);
    Rebuild();
    return true;
  }
  return PortModel::Configure(key, value, error);
}

void RegisterUartPortModels() {
  static bool done = false;
  // Later calls do nothing, so no model is registered twice.
  if (done) return;
  done = true;
  // channels(2, {"frame"}) gives in0, in1, frame.
  auto channels = [](int n, std::vector<std::string> extra = {}) {
    std::vector<std::string> keys;
    for (int i = 0; i < n; ++i) keys.push_back("in" + std::to_string(i));
    keys.insert(keys.end(), extra.begin(), extra.end());
    return keys;
  };
  struct Row {
    const char* name;
    const char* model;
    const char* help;
    std::vector<std::string> keys;
  };
  const Row rows[] = {
      {"UART",
       "",
       "a serial port's registers +0..+7 whose control lines drive a line model: "
       "Line=MODEL,KEY=VALUE,... (a model of the line simulator)",
       {}},
      {"TSerai812", "serai812",
       "SERAI 8-12 on a serial port's registers; in0..in7: the counts of "
       "channels 1..8 (0..4095)",
       channels(8)},
      {"TSerai610", "serai610",
       "SERAI 6-10 on a serial port's registers; in0..in5: the counts of "
       "K2..K7 (0..1023); ready=0: DSR off",
       channels(6, {"ready"})},
      {"TSerai18", "serai18", "SERAI 1-8 on a serial port's registers; in0: the count (0..255)",
       channels(1)},
      {"TADS12", "ads12",
       "ADS12 on a serial port's registers; in0..in7: the counts "
       "(0..4095); frame=1: a frame error",
       channels(8, {"frame"})},
      {"T8KanalInterface", "conrad8",
       "Conrad 8-channel interface on a serial port's registers; "
       "in0..in7: the counts (0..4095)",
       channels(8)},
  };
  for (const Row& r : rows) {
    // The factory outlives this function's table, so it captures its own copies of the name and
    // keys. Each call makes a separate port with its own registers and model.
    std::string model = r.model;
    std::vector<std::string> keys = r.keys;
    RegisterPortModel(
        {r.name, r.help, [model, keys] { return std::make_unique<UartLines>(model, keys); }});
  }
}

}  // namespace portio

/*
 * Plays register cards in memory: settings text becomes numbers and offsets, a model's register
 * accesses are answered from two maps, and small chip classes supply the behaviour a plain
 * register lacks. A read falls back from a configured input to the last written byte and then to
 * $FF. Word accesses and the default configuration go through virtual methods, so a derived model
 * that overrides the byte accesses gets matching word accesses. The list of model types is shared
 * by the whole process and has no lock.
 */
#include "platform/PortSim.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <deque>

namespace portio {

// ---- settings ----

namespace {
// The casts matter because tolower is undefined for negative char values.
bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower((unsigned char)x) == std::tolower((unsigned char)y);
         });
}

// Twelve digits are at most 48 bits in hex, so the sum cannot overflow. On failure the caller's
// value stays untouched.
bool Digits(std::string_view t, int base, int64_t& value) {
  if (t.empty() || t.size() > 12) return false;
  int64_t v = 0;
  for (char c : t) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = v * base + d;
  }
  value = v;
  return true;
}
}  // namespace

// The sign comes before the hex prefix: "-$10" gives -16, while "$-10" is refused.
bool ParseSimNumber(std::string_view t, int64_t& value) {
  bool negative = false;
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  bool ok;
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X'))
    ok = Digits(t.substr(2), 16, value);
  else if (t.size() > 1 && t[0] == '$') ok = Digits(t.substr(1), 16, value);
  else ok = Digits(t, 10, value);
  if (ok && negative) value = -value;
  return ok;
}

// Hex even without a prefix: "300" gives 768 here but 300 in ParseSimNumber.
bool ParseSimAddress(std::string_view t, uint16_t& value) {
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t.remove_prefix(2);
  else if (!t.empty() && t[0] == '$') t.remove_prefix(1);
  int64_t v = 0;
  if (!Digits(t, 16, v) || v > 0xFFFF) return false;
  value = uint16_t(v);
  return true;
}

bool ParseOffsetKey(std::string_view key, std::string_view name, uint16_t& offset) {
  if (key.size() <= name.size() + 1 || !SameText(key.substr(0, name.size()), name) ||
      key[name.size()] != '+')
    return false;
  int64_t v = 0;
  if (!ParseSimNumber(key.substr(name.size() + 1), v) || v < 0 || v > 0xFFFF) return false;
  offset = uint16_t(v);
  return true;
}

bool ParseIndexKey(std::string_view key, std::string_view name, int max, int& index) {
  if (key.size() <= name.size() || !SameText(key.substr(0, name.size()), name)) return false;
  int64_t v = 0;
  if (!Digits(key.substr(name.size()), 10, v) || v < 0 || v >= max) return false;
  index = int(v);
  return true;
}

// ---- the model base ----

uint8_t PortModel::In8(uint16_t offset) { return Plain(offset); }
void PortModel::Out8(uint16_t offset, uint8_t value) { written_[offset] = value; }

// The low byte is read in its own statement to fix the order, which matters when an overriding In8
// changes state.
uint16_t PortModel::In16(uint16_t offset) {
  uint8_t lo = In8(offset);
  return uint16_t(lo | In8(uint16_t(offset + 1)) << 8);
}

void PortModel::Out16(uint16_t offset, uint16_t value) {
  Out8(offset, uint8_t(value & 0xFF));
  Out8(uint16_t(offset + 1), uint8_t(value >> 8));
}

uint8_t PortModel::Plain(uint16_t offset) const {
  if (auto it = inputs_.find(offset); it != inputs_.end()) return it->second;
  return Written(offset);
}

uint8_t PortModel::Written(uint16_t offset) const {
  auto it = written_.find(offset);
  return it == written_.end() ? 0xFF : it->second;
}

bool PortModel::Configure(std::string_view key, std::string_view value, std::string& error) {
  uint16_t offset = 0;
  if (ParseOffsetKey(key, "In", offset)) {
    int64_t v = 0;
    if (offset >= Span()) {
      error = "register +" + std::to_string(offset) + " is outside the card";
      return false;
    }
    if (!ParseSimNumber(value, v) || v < 0 || v > 0xFF) {
      error = "a byte (0..255) is expected";
      return false;
    }
    inputs_[offset] = uint8_t(v);
    return true;
  }
  error = "unknown key";
  return false;
}

// "In+N" is checked against the span in force at that moment, so a larger Span has to be set
// before inputs beyond the old one.
bool RegisterModel::Configure(std::string_view key, std::string_view value, std::string& error) {
  if (SameText(key, "Span")) {
    int64_t v = 0;
    if (!ParseSimNumber(value, v) || v < 1 || v > 0xFFFF) {
      error = "a number of registers from 1 to 65535 is expected";
      return false;
    }
    span_ = uint32_t(v);
    return true;
  }
  return PortModel::Configure(key, value, error);
}

// ---- 8255 ----

Chip8255::Chip8255() { Write(3, 0x9B); }

bool Chip8255::IsInput(int port) const {
  switch (port) {
    case 0: return mode_ & 0x10;
    case 1: return mode_ & 0x02;
    case 2: return mode_ & 0x01;
    default: return mode_ & 0x08;
  }
}

uint8_t Chip8255::Read(int reg) const {
  switch (reg) {
    case 0: return IsInput(0) ? Inputs[0] : latch_[0];
    case 1: return IsInput(1) ? Inputs[1] : latch_[1];
    // The halves of port C have separate directions. With low as input, high as output, lines $35
    // and latch $A0, the read gives $A5.
    case 2: {
      uint8_t lo = IsInput(2) ? Inputs[2] : latch_[2];
      uint8_t hi = IsInput(3) ? Inputs[2] : latch_[2];
      return uint8_t((lo & 0x0F) | (hi & 0xF0));
    }
    default: return 0xFF;  // the control register cannot be read back in mode 0
  }
}

void Chip8255::Write(int reg, uint8_t value) {
  switch (reg) {
    case 0:
    case 1:
    case 2: latch_[size_t(reg)] = value; break;
    default:
      if (value & 0x80) {
        mode_ = value;
        // A mode word clears the outputs, so port data has to be written after it.
        latch_ = {};
      } else {
        // $0B has bit 7 clear, bit number 5 and level 1, so it sets C5 and leaves the other seven
        // bits alone.
        int bit = (value >> 1) & 7;
        if (value & 1) latch_[2] = uint8_t(latch_[2] | 1u << bit);
        else latch_[2] = uint8_t(latch_[2] & ~(1u << bit));
      }
  }
}

// ---- A/D converter ----

void AdcChip::Start(int channel) {
  channel_ = std::clamp(channel, 0, int(Codes.size()) - 1);
  started_ = true;
  busyReads_ = ReadyAfter < 0 ? 1 : ReadyAfter;
  ++starts_;
}

// With ReadyAfter 2 the reads after a start give false, false, true, and stay true until the next
// Start.
bool AdcChip::StatusRead() {
  if (!started_ || ReadyAfter < 0) return false;
  if (busyReads_ > 0) {
    --busyReads_;
    return false;
  }
  return true;
}

// ---- counter ----

void Counter24::Latch() {
  // The step comes before the copy, so the first latch already includes one Increment. Count keeps
  // its full range; only the copied magnitude wraps at 24 bits.
  Count += Increment;
  int64_t magnitude = Count < 0 ? -Count : Count;
  latched_ = uint32_t(magnitude & 0xFFFFFF);
  negative_ = Count < 0;
}

// ---- model types ----

namespace {
// A deque keeps its elements in place when it grows at the end, so pointers from FindPortModel
// survive later registrations. The local static exists from first use, so static initializers may
// register types.
std::deque<PortModelType>& Types() {
  static std::deque<PortModelType> types;
  return types;
}
}  // namespace

void RegisterPortModel(PortModelType type) {
  for (PortModelType& t : Types())
    if (SameText(t.Name, type.Name)) {
      // Overwriting in place keeps the list order, and pointers handed out earlier now show the
      // new type.
      t = std::move(type);
      return;
    }
  Types().push_back(std::move(type));
}

const PortModelType* FindPortModel(std::string_view name) {
  for (const PortModelType& t : Types())
    if (SameText(t.Name, name)) return &t;
  return nullptr;
}

std::vector<const PortModelType*> PortModelTypes() {
  std::vector<const PortModelType*> out;
  for (const PortModelType& t : Types()) out.push_back(&t);
  return out;
}

}  // namespace portio

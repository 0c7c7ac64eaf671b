/*
 * Simulates two USB modules in software so that host code can talk to them without hardware. For
 * the controller model, a host request first lets the 8051 core run for a while, then reads or
 * writes the memory that core and host share. Port register accesses from both sides meet in
 * Register and SetRegister, and writes to port B clock a bit-level model of the serial converter.
 * The second model is a plain exchange: a request on one endpoint builds a frame, and a read on
 * the other collects it. Both become available by name once RegisterUsbModels has run.
 */
#include "drivers/libraries/UsbModels.h"

#include <algorithm>
#include <cstdio>

#include "platform/LineSim.h"  // ParamInt

namespace {
// Fixed width with leading zeros, so 7F gives "007F" and the notes keep a constant format.
std::string Hex4(uint16_t v) {
  char t[8];
  std::snprintf(t, sizeof t, "%04X", v);
  return t;
}
std::string Hex2(uint8_t v) {
  char t[4];
  std::snprintf(t, sizeof t, "%02X", v);
  return t;
}
// Jump offsets are two's complement: FE is -2, which makes a two-byte jump land on itself.
int8_t Rel(uint8_t b) { return int8_t(b); }

constexpr uint16_t kCpuCs = 0x7F92, kOutA = 0x7F96, kOutB = 0x7F97, kOutC = 0x7F98, kPinsA = 0x7F99,
                   kPinsB = 0x7F9A, kPinsC = 0x7F9B, kOeA = 0x7F9C, kOeB = 0x7F9D, kOeC = 0x7F9E;
constexpr uint8_t kCs = 0x01, kSclk = 0x02, kDin = 0x04, kDout = 0x08;
}  // namespace

// ---- 8051 core ----

void TMcs51::Reset() {
  // Only the internal RAM and registers are cleared. Xdata stays, because the code the host
  // downloaded before releasing the core lies there.
  Iram.fill(0);
  // A push increments first, so the first byte on the stack lands at 08.
  Iram[0x81] = 0x07;  // SP
  Pc = 0;
  Halted = false;
}

// The register window goes to the callback when one is set; without it the whole range is plain
// memory. Instruction fetches read Xdata directly and never reach the callback.
uint8_t TMcs51::LoadX(uint16_t a) {
  if (a >= 0x7F00 && a <= 0x7FFF && ReadX) return ReadX(a);
  return Xdata[a];
}

void TMcs51::StoreX(uint16_t a, uint8_t v) {
  if (a >= 0x7F00 && a <= 0x7FFF && WriteX) WriteX(a, v);
  else Xdata[a] = v;
}

// Bit addresses below 80 cover bytes 20..2F, eight bits each; from 80 up, the address with its low
// three bits cleared is the register itself. So 0B is bit 3 of byte 21, and D7 is bit 7 of D0, the
// carry.
bool TMcs51::Bit(uint8_t b) {
  uint8_t byte = b < 0x80 ? uint8_t(0x20 + b / 8) : uint8_t(b & 0xF8);
  return Iram[byte] >> (b & 7) & 1;
}

void TMcs51::SetBit(uint8_t b, bool v) {
  uint8_t byte = b < 0x80 ? uint8_t(0x20 + b / 8) : uint8_t(b & 0xF8);
  uint8_t mask = uint8_t(1 << (b & 7));
  Iram[byte] = uint8_t(v ? Iram[byte] | mask : Iram[byte] & ~mask);
}

// The sum is formed wider than a byte so that its ninth bit can be tested: F0 + 20 = 110 leaves 10
// in A and sets the carry.
void TMcs51::Add(uint8_t v, bool withCarry) {
  unsigned sum = unsigned(Acc()) + v + (withCarry && Carry() ? 1 : 0);
  SetCarry(sum > 0xFF);
  Acc() = uint8_t(sum);
}

// The count is what ends the run when firmware sits in an endless main loop.
void TMcs51::Run(int count) {
  for (int i = 0; i < count && !Halted; ++i) Step();
}

void TMcs51::Step() {
  // Kept so that an instruction the core cannot run leaves Pc on its own opcode, not behind it.
  uint16_t at = Pc;
  uint8_t op = Fetch();
  uint8_t& a = Acc();
  // Operands must be fetched before this is called, since the offset counts from the following
  // instruction.
  auto jump = [this](uint8_t rel) { Pc = uint16_t(Pc + Rel(rel)); };
  int n = op & 7;
  // Opcodes with a low digit of 8 to F carry the register number in their low three bits. A form
  // not listed here falls through to the second switch, which has no case for it either, and
  // halts.
  if (op >= 0x08 && (op & 0x0F) >= 8) {
    // The register forms Rn, n = 0..7.
    switch (op & 0xF8) {
      case 0x08: ++R(n); return;
      case 0x18: --R(n); return;
      case 0x28: Add(R(n), false); return;
      case 0x38: Add(R(n), true); return;
      case 0x48: a |= R(n); return;
      case 0x58: a &= R(n); return;
      case 0x68: a ^= R(n); return;
      case 0x78: R(n) = Fetch(); return;
      // The carry tells the order of an unsigned comparison, whether or not the jump is taken: 3
      // against 5 sets it, 5 against 5 clears it and goes on.
      case 0xB8: {
        uint8_t v = Fetch(), rel = Fetch();
        SetCarry(R(n) < v);
        if (R(n) != v) jump(rel);
        return;
      }
      // Decrements before testing, so a start value of 0 wraps to FF and gives 256 passes.
      case 0xD8: {
        uint8_t rel = Fetch();
        if (--R(n) != 0) jump(rel);
        return;
      }
      case 0xE8: a = R(n); return;
      case 0xF8: R(n) = a; return;
      default: break;
    }
  }
  switch (op) {
    case 0x00: return;
    case 0x02: {
      // Fetched in its own statement because C++ leaves the order of the operands of | open, and
      // each fetch moves Pc.
      uint16_t hi = Fetch();
      Pc = uint16_t(hi << 8 | Fetch());
      return;
    }
    case 0x12: {
      uint16_t hi = Fetch();
      uint16_t target = uint16_t(hi << 8 | Fetch());
      // Pc is already past the three-byte call. With the stack pointer at 07, a call at 0100
      // stores 03 at 08 and 01 at 09; the return pops in the opposite order, high byte first.
      Iram[++Iram[0x81]] = uint8_t(Pc);
      Iram[++Iram[0x81]] = uint8_t(Pc >> 8);
      Pc = target;
      return;
    }
    case 0x22: {
      uint16_t hi = Iram[Iram[0x81]--];
      Pc = uint16_t(hi << 8 | Iram[Iram[0x81]--]);
      return;
    }
    case 0x80: jump(Fetch()); return;
    case 0x40: {
      uint8_t r = Fetch();
      if (Carry()) jump(r);
      return;
    }
    case 0x50: {
      uint8_t r = Fetch();
      if (!Carry()) jump(r);
      return;
    }
    case 0x60: {
      uint8_t r = Fetch();
      if (a == 0) jump(r);
      return;
    }
    case 0x70: {
      uint8_t r = Fetch();
      if (a != 0) jump(r);
      return;
    }
    case 0x20: {
      uint8_t b = Fetch(), r = Fetch();
      if (Bit(b)) jump(r);
      return;
    }
    case 0x30: {
      uint8_t b = Fetch(), r = Fetch();
      if (!Bit(b)) jump(r);
      return;
    }
    case 0x03: a = uint8_t(a >> 1 | a << 7); return;
    case 0x13: {
      // The outgoing bit is saved first, as the old carry is still needed for the other end: A =
      // 01 with carry clear becomes 00 with carry set.
      bool c = a & 1;
      a = uint8_t(a >> 1 | (Carry() ? 0x80 : 0));
      SetCarry(c);
      return;
    }
    case 0x23: a = uint8_t(a << 1 | a >> 7); return;
    case 0x33: {
      bool c = a & 0x80;
      a = uint8_t(a << 1 | (Carry() ? 1 : 0));
      SetCarry(c);
      return;
    }
    case 0x04: ++a; return;
    case 0x14: --a; return;
    case 0x05: ++Iram[Fetch()]; return;
    case 0x15: --Iram[Fetch()]; return;
    case 0x24: Add(Fetch(), false); return;
    case 0x25: Add(Iram[Fetch()], false); return;
    case 0x34: Add(Fetch(), true); return;
    case 0x44: a |= Fetch(); return;
    case 0x45: a |= Iram[Fetch()]; return;
    case 0x54: a &= Fetch(); return;
    case 0x55: a &= Iram[Fetch()]; return;
    case 0x64: a ^= Fetch(); return;
    case 0x74: a = Fetch(); return;
    case 0x75: {
      uint8_t d = Fetch();
      Iram[d] = Fetch();
      return;
    }
    case 0x85: {
      // In the code bytes the source address comes before the destination.
      uint8_t s = Fetch(), d = Fetch();
      Iram[d] = Iram[s];
      return;
    }
    case 0x90: {
      uint16_t hi = Fetch();
      SetDptr(uint16_t(hi << 8 | Fetch()));
      return;
    }
    case 0x92: SetBit(Fetch(), Carry()); return;
    case 0xA2: SetCarry(Bit(Fetch())); return;
    case 0xC2: SetBit(Fetch(), false); return;
    case 0xD2: SetBit(Fetch(), true); return;
    case 0xC3: SetCarry(false); return;
    case 0xD3: SetCarry(true); return;
    // Table reads take the shared memory directly, so an address in the register window yields the
    // stored byte, not a port level.
    case 0x93: a = Xdata[uint16_t(Dptr() + a)]; return;
    case 0xA3: SetDptr(uint16_t(Dptr() + 1)); return;
    case 0xB4: {
      uint8_t v = Fetch(), r = Fetch();
      SetCarry(a < v);
      if (a != v) jump(r);
      return;
    }
    case 0xC0: {
      uint8_t d = Fetch();
      Iram[++Iram[0x81]] = Iram[d];
      return;
    }
    case 0xD0: {
      uint8_t d = Fetch();
      Iram[d] = Iram[Iram[0x81]--];
      return;
    }
    case 0xC4: a = uint8_t(a << 4 | a >> 4); return;
    case 0xD5: {
      uint8_t d = Fetch(), r = Fetch();
      if (--Iram[d] != 0) jump(r);
      return;
    }
    case 0xE0: a = LoadX(Dptr()); return;
    case 0xF0: StoreX(Dptr(), a); return;
    case 0xE4: a = 0; return;
    case 0xF4: a = uint8_t(~a); return;
    case 0xE5: a = Iram[Fetch()]; return;
    case 0xF5: Iram[Fetch()] = a; return;
    default:
      Pc = at;
      Halted = true;
      return;
  }
}

// ---- EZ-USB with the converter ----

TEzUsbSim::TEzUsbSim(const usb::SimParams& p) {
  // Counts are clamped to the converter's 12 bits, while the pin levels below keep just their low
  // byte.
  for (int k = 0; k < 8; ++k)
    Counts[size_t(k)] =
        uint16_t(std::clamp<long long>(serial::ParamInt(p, "an" + std::to_string(k), 0), 0, 4095));
  PinsA = uint8_t(serial::ParamInt(p, "pa", 0));
  PinsB = uint8_t(serial::ParamInt(p, "pb", 0));
  PinsC = uint8_t(serial::ParamInt(p, "pc", 0));
  // The callbacks hold this object's address, so a copied or moved model would still act on the
  // old one.
  Cpu.ReadX = [this](uint16_t a) { return Register(a); };
  Cpu.WriteX = [this](uint16_t a, uint8_t v) { SetRegister(a, v); };
  Cpu.Reset();
}

uint8_t TEzUsbSim::Register(uint16_t a) {
  // A driven pin reads back its latch, the others the outside level: latch 0F, enable 03 and
  // outside F0 read as F3.
  auto pins = [](uint8_t out, uint8_t oe, uint8_t outside) {
    return uint8_t((out & oe) | (outside & ~oe));
  };
  switch (a) {
    case kCpuCs: return InReset ? 1 : 0;
    case kOutA: return OutA;
    case kOutB: return OutB;
    case kOutC: return OutC;
    case kOeA: return OeA;
    case kOeB: return OeB;
    case kOeC: return OeC;
    case kPinsA: return pins(OutA, OeA, PinsA);
    case kPinsB: {
      // The converter owns this line, so the level given for it in the pb parameter is ignored.
      // After clock fall 1 bit 15 of the result shows, after fall 16 bit 0; outside that span the
      // line reads 0 unless the port drives it.
      uint8_t outside = uint8_t(PinsB & ~kDout);
      if (!cs_ && falls_ >= 1 && falls_ <= 16 && (out_ >> (16 - falls_) & 1)) outside |= kDout;
      return pins(OutB, OeB, outside);
    }
    case kPinsC: return pins(OutC, OeC, PinsC);
    default: return Cpu.Xdata[a];
  }
}

void TEzUsbSim::SetRegister(uint16_t a, uint8_t v) {
  switch (a) {
    case kOutA: OutA = v; return;
    case kOutB:
      // Both the latch and the direction register can change the levels the converter sees, so
      // each write is passed on at once; edges would be lost otherwise.
      OutB = v;
      Converter();
      return;
    case kOeB:
      OeB = v;
      Converter();
      return;
    case kOutC:
      OutC = v;
      // The first write is noted even if it is 00, later ones only on a change.
      if (!outCNoted_ || v != lastOutC_) Note("OUTC:" + Hex2(v));
      outCNoted_ = true;
      lastOutC_ = v;
      return;
    case kOeA: OeA = v; return;
    case kOeC: OeC = v; return;
    case kPinsA:
    case kPinsB:
    case kPinsC: return;  // read only
    default: Cpu.Xdata[a] = v; return;
  }
}

// The converter sees the levels port B drives (a pin not driven floats high).
void TEzUsbSim::Converter() {
  auto level = [this](uint8_t bit) { return (OeB & bit) ? (OutB & bit) != 0 : true; };
  bool cs = level(kCs), sclk = level(kSclk), din = level(kDin);
  // Deselecting drops a half-received command and any unread result; 17 means that no result is
  // being shifted. The clock level is still tracked so that selecting does not produce a false
  // edge.
  if (cs) {
    cs_ = true;
    sclk_ = sclk;
    taken_ = 0;
    cmd_ = 0;
    falls_ = 17;
    return;
  }
  cs_ = false;
  bool rising = sclk && !sclk_, falling = !sclk && sclk_;
  sclk_ = sclk;
  if (rising) {
    if (falls_ >= 0 && falls_ < 16) return;  // the result is being clocked out
    if (taken_ == 0 && !din) return;         // waiting for the start bit
    cmd_ = uint8_t(cmd_ << 1 | (din ? 1 : 0));
    if (++taken_ < 8) return;
    // The start bit ends up in bit 7 and the channel selection in bits 6..4, in scrambled order:
    // selection 1 is channel 2, 4 is channel 1, and 6 is channel 5.
    int sel = cmd_ >> 4 & 7;
    int channel = (sel >> 2 & 1) | (sel & 1) << 1 | (sel >> 1 & 1) << 2;
    Commands.push_back(cmd_);
    // Left-aligned in 16 bits, so the twelve result bits come out first and four zeros follow.
    out_ = uint16_t(Counts[size_t(channel)] << 4);
    taken_ = 0;
    cmd_ = 0;
    falls_ = -1;  // the control byte's own falling clock comes first
  } else if (falling && falls_ < 17) {
    ++falls_;
  }
}

int TEzUsbSim::Control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t,
                       uint8_t* data, uint16_t length, unsigned) {
  if (request != 0xA0 || (requestType != 0x40 && requestType != 0xC0)) return -9;  // a stall
  // The core advances only here, before the request is served, so the host sees what the firmware
  // did since the previous request.
  if (!InReset) {
    Cpu.Run(InstructionsPerRequest);
    if (Cpu.Halted) {
      Note("HALT:" + Hex4(Cpu.Pc));
      Cpu.Halted = false;
      InReset = true;  // noted once; the core stays stopped
    }
  }
  if (requestType == 0xC0) {
    Note("R:" + Hex4(value) + "/" + std::to_string(length));
    for (uint16_t i = 0; i < length; ++i) data[i] = Register(uint16_t(value + i));
    return length;
  }
  Note("W:" + Hex4(value) + "/" + std::to_string(length));
  for (uint16_t i = 0; i < length; ++i) {
    uint16_t a = uint16_t(value + i);
    if (a == kCpuCs) {
      // Only the change from 1 to 0 restarts the program; writing 0 to a running core leaves it
      // undisturbed. The usual order is therefore to write 1, download, then write 0.
      bool reset = data[i] & 1;
      Note(std::string("RESET:") + (reset ? "1" : "0"));
      if (InReset && !reset) Cpu.Reset();
      InReset = reset;
      continue;
    }
    SetRegister(a, data[i]);
  }
  return length;
}

// ---- CompuLAB ----

TCompulabSim::TCompulabSim(const usb::SimParams& p) {
  Inputs = uint8_t(serial::ParamInt(p, "in", 0));
  const char* abc[3] = {"a", "b", "c"};
  for (size_t k = 0; k < 3; ++k)
    Abc[k] = uint16_t(std::clamp<long long>(serial::ParamInt(p, abc[k], 0), 0, 1023));
  for (size_t k = 0; k < 8; ++k)
    Di[k] =
        uint16_t(std::clamp<long long>(serial::ParamInt(p, "d" + std::to_string(k), 0), 0, 1023));
}

// Each answer can be read once. A second exchange before the read replaces the waiting frame, and
// a read shorter than eight bytes discards the rest.
int TCompulabSim::Transfer(uint8_t endpoint, uint8_t* data, int length, unsigned) {
  if (endpoint == 0x81) {
    if (!answer_) return -7;  // nothing asked: a time-out
    answer_ = false;
    int n = std::min(length, 8);
    std::copy(frame_.begin(), frame_.begin() + n, data);
    return n;
  }
  if (endpoint != 0x01 || length < 4) return -9;
  if (data[0] == 0x06) {
    Outputs = data[1];
    Note("OUT:" + Hex2(Outputs));
    uint16_t v[4] = {0, 0, 0, 0};
    // The selection made by an earlier request decides which inputs fill the frame. With 80 there
    // are three values and the fourth stays 0; 40 takes the upper four of Di, any other value the
    // lower four.
    if (Mux == 0x80) {
      v[0] = Abc[0], v[1] = Abc[1], v[2] = Abc[2];
    } else {
      size_t base = Mux == 0x40 ? 4 : 0;
      for (size_t k = 0; k < 4; ++k) v[k] = Di[base + k];
    }
    // Each 10-bit count is split into its upper eight bits and two low bits, which a pair shares
    // in one byte: 1023 and 513 give FF, 80 and 13.
    frame_ = {0,
              Inputs,
              uint8_t(v[0] >> 2),
              uint8_t(v[1] >> 2),
              uint8_t((v[0] & 3) | (v[1] & 3) << 4),
              uint8_t(v[2] >> 2),
              uint8_t(v[3] >> 2),
              uint8_t((v[2] & 3) | (v[3] & 3) << 4)};
    answer_ = true;
    return 4;
  }
  if (data[0] == 0x17 && data[1] == 0x34) {
    // Takes effect from the next exchange; a frame already waiting keeps its values.
    Mux = data[2];
    MuxHistory.push_back(Mux);
    Note("MUX:" + Hex2(Mux));
    return 4;
  }
  return -9;
}

void RegisterUsbModels() {
  usb::RegisterSimModel(
      "serai812usb", [](const usb::SimParams& p) { return std::make_unique<TEzUsbSim>(p); },
      "SERAI 8/12 USB: an EZ-USB controller whose 8051 runs the downloaded firmware, with a "
      "12-bit converter on port B; an0= .. an7= its counts (0..4095), pa=, pb=, pc= the levels "
      "of the port pins (a byte each); notes RESET:n, W:aaaa/n, R:aaaa/n, OUTC:hh, HALT:aaaa");
  usb::RegisterSimModel(
      "compulab", [](const usb::SimParams& p) { return std::make_unique<TCompulabSim>(p); },
      "CompuLAB USB: in= the digital inputs (a byte), a=, b=, c= the analogue inputs' counts "
      "(0..1023), d0= .. d7= those of DI0..DI7 measured as analogue values; notes OUT:hh, MUX:hh");
}

std::string UsbSimulationHelp() {
  // Registered first so that the model list fetched below includes these two.
  RegisterUsbModels();
  std::string text =
      "USB modules (section [USB] of QUANDREL.INI in the --settings folder): the devices that\n"
      "talk USB themselves find their module by a name, a family and a number: ezusb-N for the\n"
      "SERAI 8/12 USB with DeviceNumber N+1, CompuLABusb_N for the CompuLAB USB. A key names\n"
      "the family's modules by their USB IDs (ezusb=0547:2131, the default of ezusb; CompuLABusb\n"
      "has none: CompuLABusb=VVVV:PPPP), the number counting the present devices with those IDs,\n"
      "or one name (ezusb-1=VVVV:PPPP: the first device with these IDs). A value\n"
      "sim:MODEL,KEY=VALUE,... gives that name a simulated module; trace=FILE appends its notes\n"
      "to FILE, one a line. Models:\n";
  std::string models = usb::SimModelHelp();
  for (size_t at = 0; at < models.size();) {
    size_t end = models.find('\n', at);
    text += "    " + models.substr(at, end - at) + "\n";
    at = end + 1;
  }
  return text;
}

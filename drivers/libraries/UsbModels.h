#pragma once
// Simulated USB modules for the devices that talk USB themselves, behind "sim:MODEL,..." in
// QUANDREL.INI section [USB] (platform/Usb.h) and in tests:
//
//   serai812usb  an EZ-USB controller (memory request 0xA0, CPUCS at 7F92, ports A..C at
//                7F96..7F9E) whose 8051 core runs the downloaded code, with an 8-channel 12-bit
//                converter on port B (PB0 /CS, PB1 SCLK, PB2 DIN, PB3 DOUT). Parameters: an0..an7
//                the converter's counts (0..4095), pa, pb, pc the levels on the port pins (a
//                byte each). Notes: "RESET:1"/"RESET:0", "W:aaaa/n" and "R:aaaa/n" for memory
//                requests, "OUTC:hh" when the firmware changes port C's outputs, "HALT:aaaa" when
//                the 8051 meets code it cannot run.
//   compulab     the CompuLAB USB module: 4-byte requests on endpoint 01, 8-byte answers on 81.
//                Parameters: in (the digital inputs, a byte), a, b, c (counts 0..1023 of the
//                analogue inputs), d0..d7 (counts of DI0..DI7 measured as analogue values).
//                Notes: "OUT:hh" for an exchange, "MUX:hh" for a selection.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Usb.h"

// The 8051 core of the EZ-USB model: the instructions that small firmware needs (moves,
// logic and arithmetic on A and the registers, bit moves through the carry, MOVX/MOVC, jumps,
// DJNZ, CJNE, calls). Program and external data share one memory, as on the EZ-USB.
class TMcs51 {
public:
  std::array<uint8_t, 0x10000> Xdata{};
  std::array<uint8_t, 256> Iram{};  // 00..7F internal RAM, 80..FF the special registers
  uint16_t Pc = 0;
  bool Halted = false;
  // External data accesses the memory does not serve itself (the port registers).
  std::function<uint8_t(uint16_t)> ReadX;
  std::function<void(uint16_t, uint8_t)> WriteX;

  void Reset();
  // Runs up to `count` instructions; stops early when halted.
  void Run(int count);

private:
  uint8_t& Acc() { return Iram[0xE0]; }
  uint8_t& Psw() { return Iram[0xD0]; }
  uint8_t& R(int n) { return Iram[size_t((Psw() & 0x18) + n)]; }
  uint16_t Dptr() const { return uint16_t(Iram[0x83] << 8 | Iram[0x82]); }
  void SetDptr(uint16_t v) {
    Iram[0x83] = uint8_t(v >> 8);
    Iram[0x82] = uint8_t(v);
  }
  bool Carry() { return Psw() & 0x80; }
  void SetCarry(bool c) { Psw() = uint8_t(c ? Psw() | 0x80 : Psw() & 0x7F); }
  uint8_t Fetch() { return Xdata[Pc++]; }
  uint8_t LoadX(uint16_t a);
  void StoreX(uint16_t a, uint8_t v);
  bool Bit(uint8_t b);
  void SetBit(uint8_t b, bool v);
  void Add(uint8_t v, bool withCarry);
  void Step();
};

class TEzUsbSim : public usb::SimDevice {
public:
  explicit TEzUsbSim(const usb::SimParams& p);
  int Control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
              uint16_t length, unsigned timeoutMs) override;
  int Transfer(uint8_t, uint8_t*, int, unsigned) override { return -1; }

  TMcs51 Cpu;
  bool InReset = true;
  std::array<uint16_t, 8> Counts{};
  uint8_t PinsA = 0, PinsB = 0, PinsC = 0;
  // The port registers the firmware and the host write.
  uint8_t OutA = 0, OutB = 0, OutC = 0, OeA = 0, OeB = 0, OeC = 0;
  // What the converter took in: control bytes, one per conversion.
  std::vector<uint8_t> Commands;
  // 8051 instructions run before each request is answered (the firmware's time between two
  // requests of the host).
  int InstructionsPerRequest = 20000;

private:
  uint8_t Register(uint16_t a);
  void SetRegister(uint16_t a, uint8_t v);
  void Converter();
  bool cs_ = true, sclk_ = false;
  int taken_ = 0, falls_ = 17;
  uint8_t cmd_ = 0;
  uint16_t out_ = 0;
  uint8_t lastOutC_ = 0;
  bool outCNoted_ = false;
};

class TCompulabSim : public usb::SimDevice {
public:
  explicit TCompulabSim(const usb::SimParams& p);
  int Control(uint8_t, uint8_t, uint16_t, uint16_t, uint8_t*, uint16_t, unsigned) override {
    return -1;
  }
  int Transfer(uint8_t endpoint, uint8_t* data, int length, unsigned timeoutMs) override;

  uint8_t Inputs = 0;
  std::array<uint16_t, 3> Abc{};
  std::array<uint16_t, 8> Di{};
  uint8_t Mux = 0x80, Outputs = 0;
  std::vector<uint8_t> MuxHistory;

private:
  bool answer_ = false;
  std::array<uint8_t, 8> frame_{};
};

// Registers both models with platform/Usb.
void RegisterUsbModels();
// The help text of quandrel-cli on the [USB] section and the models.
std::string UsbSimulationHelp();

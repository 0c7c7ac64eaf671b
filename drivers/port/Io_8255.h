#pragma once
// An 8255 programmable peripheral interface at a base address: ports A and B (8 bits) and the
// two halves of port C (4 bits each), each an input or an output as the user chooses. The
// directions make the chip's mode word (mode 0): 0x80 plus 0x10 A input, 0x02 B input, 0x01
// C low input, 0x08 C high input; the default 0x8A has A and C low as outputs.
//
// Registers from BaseAddress: port A +0, port B +1, port C +2, control +3. Both halves of port C
// hold the control register's address: they read port C one below it and write their outputs
// as bit set/reset commands to it, one per pin.
#include <vector>

#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"
#include "services/FieldBinding.h"

class TComboProp;

// A port whose direction the dialog chooses. Subclasses rename the port and its pins by
// direction, then call these.
class T8255Port : public TIOPort {
public:
  virtual void MakeInput();
  virtual void MakeOutput();
};

// Port A or B: one byte read or written at the port's address.
class T8255BytePort : public T8255Port {
public:
  T8255BytePort(char letter);
  void MakeInput() override;
  void MakeOutput() override;
  void MachEsJetzt() override;

protected:
  // Port names and pin short names by direction (the AD12LC's digital port keeps its own).
  virtual void NameByDirection(bool input);

private:
  char letter_;
};

class T8255PortA : public T8255BytePort {
public:
  T8255PortA() : T8255BytePort('A') {}
};
class T8255PortB : public T8255BytePort {
public:
  T8255PortB() : T8255BytePort('B') {}
};

// One half of port C: bits 0..3 (low) or 4..7 (high).
class T8255PortCHalf : public T8255Port {
public:
  explicit T8255PortCHalf(bool high);
  void MakeInput() override;
  void MakeOutput() override;
  void MachEsJetzt() override;

private:
  void NameByDirection(bool input);
  bool high_;
};

class T8255PortCL : public T8255PortCHalf {
public:
  T8255PortCL() : T8255PortCHalf(false) {}
};
class T8255PortCH : public T8255PortCHalf {
public:
  T8255PortCH() : T8255PortCHalf(true) {}
};

class T8255Interface : public TIOInterface {
public:
  static const TDeviceClass Row;
  static constexpr uint8_t kDefaultControlWord = 0x8A;

  T8255Interface();

  // The two direction choices, built on the first configuration: "Eingang", "Ausgang".
  std::vector<std::string> DirectionItems;
  int DirectionA = 1, DirectionB = 0, DirectionCL = 1, DirectionCH = 0;  // 0 input, 1 output
  uint8_t ControlWord = kDefaultControlWord;

  void getKonfigData() override;
  void setKonfigData() override;
  int SetPortAccess() override;
  void ResetPins() override;
  void SimStart() override;
  const TDriverFields* ClassFields() const override;
  // A at BaseAddress, B at + 1, both halves of C at the control register (+ 3).

  // The mode word for the directions (0 input, 1 output) of A, B, C low, C high.
  static uint8_t ControlWordFor(int a, int b, int cl, int ch);
  // The live preview of the open dialog: the ports take the combos' directions.
  void PreviewDirections();
  // The record's fields and the direction rows.
  static const TFieldTable<T8255Interface>& Fields();

private:
  T8255Port& Port(int i) { return static_cast<T8255Port&>(*Ports[(size_t)i]); }
  std::vector<TComboProp*> combos_;
  std::unique_ptr<TFieldRows<T8255Interface>> rows_;
};

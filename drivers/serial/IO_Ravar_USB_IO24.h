#pragma once
// The Ravar/Elexol USB I/O 24 II: ports A, B and C of eight bits, each an input or an output as
// a whole, on one-letter commands over a virtual COM port. Directions go out at start, an
// output port whenever its bits change, and the input ports are polled one at a time (the
// one-byte answer is taken in a later step).
#include <memory>

#include "drivers/meters/Mm_srial.h"
#include "drivers/serial/SerialDevice.h"

template <class C>
struct TFieldTable;

// As an input: its lower-case letter asks, and the last byte of what came sets the bits.
class TRavar_USB_IO24_Port : public TExchangePort {
public:
  explicit TRavar_USB_IO24_Port(char letter);
  char PortLetter;
  uint8_t LastBits = 0xFF;
  void SimStart() override;
  void ResetPins() override;

protected:
  std::string BuildRequest() override { return std::string(1, char(PortLetter - 'A' + 'a')); }
};

class TRavar_USB_IO24 : public TSerialInterface {
public:
  static const TDeviceClass Row;
  TRavar_USB_IO24();
  int CurrentPort = 0;
  // The dialog rows of the port directions.
  static const TFieldTable<TRavar_USB_IO24>& Fields();

  TRavar_USB_IO24_Port& Port(int i) {
    return static_cast<TRavar_USB_IO24_Port&>(*Ports[(size_t)i]);
  }
  void InitComm() override;
  void getKonfigData() override;
  void SimStart() override;
  void MachEsJetzt() override;
  void RecordFields(TRecordFields& f) override;
};

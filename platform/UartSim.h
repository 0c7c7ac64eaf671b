#pragma once
// A PC serial port's registers in the register simulator (platform/PortSim.h) whose control
// lines drive a line model (platform/LineSim.h): the devices that clock a converter through a
// port's UART registers run against the same models as their twins on the serial port calls.
//
// Registers (offsets from the base): +3 line control (bit 6 break), +4 modem control (bit 0 DTR,
// bit 1 RTS), +6 modem status (bit 4 CTS, bit 5 DSR, bit 6 RI, bit 7 DCD, from the model);
// +0 and +1 hold what was written (the divisor too), reads of +0 give In+0 or 0. Line and modem
// control read back what was written, 0 after reset.
#include <memory>
#include <string>
#include <vector>

#include "platform/LineSim.h"
#include "platform/PortSim.h"

namespace portio {

class UartLines : public PortModel {
public:
  // `model`: the line model's name; `keys`: the parameters it takes besides Line=.
  explicit UartLines(std::string model = {}, std::vector<std::string> keys = {});
  uint16_t Span() const override { return 8; }
  uint8_t In8(uint16_t offset) override;
  void Out8(uint16_t offset, uint8_t value) override;
  // "Line=MODEL,KEY=VALUE,..." chooses the model; a key of the model's own (lower case: in0=5)
  // sets one of its parameters; In+N as every model.
  bool Configure(std::string_view key, std::string_view value, std::string& error) override;

  std::shared_ptr<serial::LineModel> Model;
  // What the model noted ("CMD:FE").
  std::vector<std::string> Trace;
  uint8_t LineControl = 0, ModemControl = 0;

private:
  void Rebuild();
  void Drive();
  std::string name_;
  serial::LineParams params_;
  std::vector<std::string> keys_;
};

// The model types "UART" and one per converter board on a serial port's registers (named by
// their device classes). Once; later calls do nothing.
void RegisterUartPortModels();

}  // namespace portio

/*
 * Turns the frames an ELV SLA1 sends on its own into values on four input pins. The exchange row
 * holds no request, so the port only listens: the stream is cut at ETX, DLE escapes are undone,
 * and Sla1Pins gets each frame through DecodeSla1Frame, answering with one pin or, for a rejected
 * frame, with none.
 */
#include "drivers/serial/io_ELV_SLA1.h"

#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

std::optional<TSla1Reading> DecodeSla1Frame(const std::string& frame) {
  if (frame.size() < 8 || (uint8_t)frame[0] != 0x02) return std::nullopt;
  // The unsigned cast matters: a byte of 0x80 or more read as a signed char would be negative and
  // slip past the check against 3.
  int channel = (uint8_t)frame[1];
  // A channel the module does not have sets nothing.
  if (channel > 3) return std::nullopt;
  uint32_t raw = (uint32_t)(uint8_t)frame[4] | (uint32_t)(uint8_t)frame[5] << 8 |
                 (uint32_t)(uint8_t)frame[6] << 16 | (uint32_t)(uint8_t)frame[7] << 24;
  // The cast to int32_t brings back the sign: D2 04 00 00 is 1234 and gives 12.34, FF FF FF FF is
  // -1 and gives -0.01.
  return TSla1Reading{channel, (int32_t)raw / 100.0L};
}

TFrameValues Sla1Pins(std::string_view frame, size_t) {
  auto r = DecodeSla1Frame(std::string(frame));
  if (!r) return {};
  return {{(size_t)r->Channel, r->Value}};
}

namespace {
// DLE in front of a value byte that equals DLE or ETX; a frame is nine bytes, so one without an
// end far beyond that is no frame.
constexpr TExchangeRow kSla1Exchange{
    .Frame = {.EndBytes = "\x03", .Escape = 0x10, .Cap = kSla1FrameCap + 1},
    .ReadMax = 16 * 256,
    .Decode = &Sla1Pins};
}  // namespace

TELV_SLA1DInPort::TELV_SLA1DInPort() : TExchangePort(kSla1Exchange) {
  Name = ByLanguage("Digitaleing\xE4nge", "Digital inputs",
                    "Entr\xE9"
                    "es digitales");
  for (int n = 1; n <= 4; ++n)
    AddPin(ByLanguage("Eingang ", "Input ",
                      "Entr\xE9"
                      "e ") +
               std::to_string(n),
           "SL" + std::to_string(n), 0, 5.0L, false);
  SetIsInput(true);
}

const TDeviceClass TELV_SLA1::Row{
    .Name = "TELV_SLA1",
    .TypeName = {"ELV SLA1"},
    .LibraryPage = "elv.bib",
    .Prefix = "SLA1-",
    .Label = {"ELV SLA1"},
    .DeviceName = {"ELV SLA1"},
    .Create = &ConstructDevice<TELV_SLA1>,
    .ComField = TComField::Byte,
};

TELV_SLA1::TELV_SLA1() : TSerialInterface(Row) { AddPort<TELV_SLA1DInPort>(); }

void TELV_SLA1::InitComm() { ApplyLine(CommOf(), {.Baud = TBaudRate::b9600, .Multimeter = true}); }

void TELV_SLA1::getKonfigData() {
  KonfigSheet().AddCaptionProp("BAUDRATE => 9600");
  TSerialInterface::getKonfigData();
}

#include "drivers/serial/io_ELV_SLA1.h"

#include <algorithm>

#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

std::optional<TSla1Reading> DecodeSla1Frame(const std::string& frame) {
  if (frame.size() < 8 || (uint8_t)frame[0] != 0x02) return std::nullopt;
  int channel = (uint8_t)frame[1];
  // A channel the module does not have sets nothing.
  if (channel > 3) return std::nullopt;
  uint32_t raw = (uint32_t)(uint8_t)frame[4] | (uint32_t)(uint8_t)frame[5] << 8 | (uint32_t)(uint8_t)frame[6] << 16 |
                 (uint32_t)(uint8_t)frame[7] << 24;
  return TSla1Reading{channel, (int32_t)raw / 100.0L};
}

TELV_SLA1DInPort::TELV_SLA1DInPort() {
  Name = ByLanguage("Digitaleing\xE4nge", "Digital inputs", "Entr\xE9" "es digitales");
  ClearPins();
  for (int n = 1; n <= 4; ++n)
    AddPin(ByLanguage("Eingang ", "Input ", "Entr\xE9" "e ") + std::to_string(n), "SL" + std::to_string(n), 0, 5.0L,
           false);
  SetIsInput(true);
}

bool TELV_SLA1DInPort::TakeByte(uint8_t b) {
  bool set = false;
  if (b != 0x10 || Previous == 0x10) Frame += (char)b;
  if (b == 0x03 && Previous != 0x10) {
    if (auto r = DecodeSla1Frame(Frame)) {
      Pins[(size_t)r->Channel]->SetValue(r->Value);
      set = true;
    }
    Frame.clear();
  } else if (Frame.size() > kSla1FrameCap) {
    // No end in sight: a frame is nine bytes, so this is no frame.
    Frame.clear();
  }
  // DLE DLE stands for one DLE: the second one escapes nothing.
  Previous = b == 0x10 && Previous == 0x10 ? 0 : b;
  return set;
}

void TELV_SLA1DInPort::MachEsJetzt() {
  if (!HasCom(*this)) return;
  uint8_t buf[256];
  for (int turn = 0; turn < 16; ++turn) {
    int n = std::min(Comm->PendingInput(), (int)sizeof buf);
    if (n <= 0) return;
    int got = Comm->ReceiveBytes(buf, n);
    if (got <= 0) return;
    for (int i = 0; i < got; ++i) TakeByte(buf[i]);
  }
}

const TDeviceClass TELV_SLA1::Row{
    .Name = "TELV_SLA1",
    .TypeName = {"ELV SLA1"},
    .LibraryPage = "elv.bib",
    .Prefix = "SLA1-",
    .Label = {"ELV SLA1"},
    .DeviceName = {"ELV SLA1"},
    .Create = &ConstructDevice<TELV_SLA1>,
};

TELV_SLA1::TELV_SLA1() : TSerialInterface(Row) {
  AddPort<TELV_SLA1DInPort>();
  OutputCount = 0;
  RebuildPinList();
  PropagateBaseAddress();
}

void TELV_SLA1::InitComm() { ApplyLine(CommOf(), {.Baud = TBaudRate::b9600, .Multimeter = true}); }

void TELV_SLA1::getKonfigData() {
  KonfigSheet().AddCaptionProp("BAUDRATE => 9600");
  TSerialInterface::getKonfigData();
}

void TELV_SLA1::RecordFields(TRecordFields& f) {
  TSerialInterface::RecordFields(f);
  ComByteField(*this, f);
}

#include "blocks/logic/BT_Multiplexers.h"

#include <cstdio>
#include <vector>

#include "blocks/logic/DigitalBus.h"
#include "services/Helpers.h"
#include "services/Props.h"
#include "services/RawRecord.h"
#include "core/Schaltung.h"
#include "services/Translate.h"

namespace {
constexpr int kHelpMux = 27000;
constexpr int kHelpBusDriver = 18360;
constexpr int kHelpAddressDecoder = 18365;
}  // namespace

const TMuxRow kMultiplexerRows[4] = {
    {"TBTMUX2", "2MUX", 1, {"2-Kanal\rMultiplexer", "2-Channel\rMultiplexer", "Multiplexeur\r2 canaux"},
     "Mux (2)"},
    {"TBTMUX4", "4MUX", 2, {"4-Kanal\rMultiplexer", "4-Channel\rMultiplexer", "Multiplexeur\r4 canaux"},
     "Mux (4)"},
    {"TBTMUX8", "8MUX", 3, {"8-Kanal\rMultiplexer", "8-Channel\rMultiplexer", "Multplixeur\r8 canaux"},
     "Mux (8)"},
    {"TBTMUX16", "16MUX", 4,
     {"16-Kanal\rMultiplexer", "16-Channel\rMultiplexer", "Multiplexeur\r16 canaux"}, "Mux (16)"},
};

const TMuxRow kDemultiplexerRows[4] = {
    {"TBTDMUX2", "2DMX", 1,
     {"2-Kanal\rDemultiplexer", "2-Channel\rDemultiplexer", "D\xE9multiplexeur\r2 canaux"}, "DMux"},
    {"TBTDMUX4", "4DMX", 2,
     {"4-Kanal\rDemultiplexer", "4-Channel\rDemultiplexer", "D\xE9multiplexeur\r4 canaux"},
     "DMux (4)"},
    {"TBTDMUX8", "8DMX", 3,
     {"8-Kanal\rDemultiplexer", "8-Channel\rDemultiplexer", "D\xE9multiplexeur\r8 canaux"},
     "DMux (8)"},
    {"TBTDMUX16", "16DMX", 4,
     {"16-Kanal\rDemultiplexer", "16-Channel\rDemultiplexer", "D\xE9multiplexeur\r16 canaux"},
     "DMux (16)"},
};

// ---- multiplexers and demultiplexers ----

TMuxBlock::TMuxBlock(const TMuxRow& row, bool demux) : row_(row), demux_(demux) {
  const int channels = 1 << row.SelectBits;
  SetInputCount(1 + row.SelectBits + (demux ? 0 : channels));
  SetOutputCount(demux ? channels : 2);
  ElementClassName.clear();
  DesignatorPrefix = row.Prefix;
  HelpContext = kHelpMux;
}

std::string TMuxBlock::GetTypeName() {
  return ByLanguage(row_.TypeName[0], row_.TypeName[1], row_.TypeName[2]);
}

void TMuxBlock::NameInputs() {
  for (int i = 0; i < (int)Inputs.size(); ++i) {
    std::string name;
    if (i == 0)
      name = "EN";
    else if (i <= row_.SelectBits)
      name = "S" + std::to_string(i - 1);
    else
      name = "D" + std::to_string(i - 1 - row_.SelectBits);
    Inputs[(size_t)i].SetName(name);
  }
}

void TMuxBlock::NameOutputs() {
  const int n = (int)Outputs.size();
  for (int k = 0; k < n; ++k) {
    if (demux_)
      Outputs[(size_t)k].SetName("Q" + std::to_string(n - 1 - k));
    else
      Outputs[(size_t)k].SetName(k == 0 ? "/Q" : "Q");
  }
}

void TMuxBlock::Calculate() {
  const bool en = GetDigitalInput(0);
  const int s = (int)logic::ReadBus(*this, 1, row_.SelectBits);
  if (!demux_) {
    if (en) {
      const int d = 1 + row_.SelectBits + s;
      SetDigitalOutput(1, GetDigitalInput(d));
      SetDigitalOutput(0, !GetDigitalInput(d));
    } else {
      SetDigitalOutput(1, false);
      SetDigitalOutput(0, true);
    }
    return;
  }
  const int sel = en ? s : -1;
  if (sel == LastSelect) return;
  const int n = Channels();
  for (int k = 0; k < n; ++k) SetDigitalOutput(k, n - 1 - k == sel);
  LastSelect = sel;
}

void TMuxBlock::SimStart() {
  if (demux_) {
    for (int k = 0; k < OutputCount; ++k) SetDigitalOutput(k, false);
    LastSelect = -1;
  } else {
    SetDigitalOutput(0, true);
    SetDigitalOutput(1, false);
  }
}

void TMuxBlock::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  DrawVerticalTitle(canvas, row_.Title, clBlack);
}

// ---- channel counts ----

int ChannelIndexOf(int count) {
  switch (count) {
    case 2: return 0;
    case 4: return 1;
    case 16: return 3;
    default: return 2;
  }
}

int ChannelsOfIndex(int index) { return 2 << (index < 0 ? 2 : index > 3 ? 2 : index); }

namespace {
std::vector<std::string> ChannelItems() { return {"2", "4", "8", "16"}; }
}  // namespace

// ---- bus driver ----

TBTBustreiber::TBTBustreiber() {
  SetInputCount(9);
  SetOutputCount(8);
  ElementClassName.clear();
  DesignatorPrefix = "DBus";
  HasProperties = 1;
  HelpContext = kHelpBusDriver;
}

std::string TBTBustreiber::GetTypeName() {
  return ByLanguage("Bustreiber\rdigital", "Digital bus\rdriver", "Driver\rbus digital");
}

void TBTBustreiber::SetChannels(int n) {
  SetInputCount(n + 1);
  SetOutputCount(n);
  NameInputs();
  NameOutputs();
}

void TBTBustreiber::NameInputs() {
  const int n = (int)Inputs.size() - 1;
  for (int i = 0; i < (int)Inputs.size(); ++i)
    Inputs[(size_t)i].SetName(i < n ? "D" + std::to_string(i) : std::string("EN"));
}

void TBTBustreiber::NameOutputs() {
  const int n = (int)Outputs.size();
  for (int k = 0; k < n; ++k) Outputs[(size_t)k].SetName("D" + std::to_string(n - 1 - k));
}

// Every output pin is driven with its own inversion flag as level, so it carries 0.0 and adds
// nothing to a wired-OR net.
void TBTBustreiber::Release() {
  for (int k = 0; k < (int)Outputs.size(); ++k) SetDigitalOutput(k, Outputs[(size_t)k].Inverted != 0);
}

void TBTBustreiber::Calculate() {
  const int n = (int)Inputs.size() - 1;
  if (!GetDigitalInput(n)) {
    Release();
    return;
  }
  // Output k is channel n-1-k, like its name.
  const int outs = (int)Outputs.size();
  for (int k = 0; k < outs; ++k) {
    const int channel = outs - 1 - k;
    SetDigitalOutput(k, channel < n && GetDigitalInput(channel));
  }
}

void TBTBustreiber::SimStart() { Release(); }

int TBTBustreiber::EditProperties() {
  TPropDialog& dlg = Default_Dlg();
  dlg.SetCaption(GetTypeName());
  dlg.SetHelpContext(HelpContext);
  int index = ChannelIndexOf(Channels());
  dlg.Sheet().AddComboProp(Translate("Kan\xE4le"), index, ChannelItems(), 64);
  int result = dlg.ShowModal();
  // Cancel leaves the index as it was: the pins (and their inversions) stay.
  if (result == mrOk && index >= 0 && index <= 3 && ChannelsOfIndex(index) != Channels())
    SetChannels(ChannelsOfIndex(index));
  return result;
}

void TBTBustreiber::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  DrawVerticalTitle(canvas, "DBus", clBlack);
}

// ---- address decoder ----

std::string HexAddressText(int32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X", (unsigned)v);
  return buf;
}

TBTAdressdekoder::TBTAdressdekoder() {
  SetInputCount(8);
  SetOutputCount(1);
  ElementClassName.clear();
  DesignatorPrefix = "ADEC";
  HasProperties = 1;
  HelpContext = kHelpAddressDecoder;
}

std::string TBTAdressdekoder::GetTypeName() {
  return ByLanguage("Adressdekoder", "Address decoder", "D\xE9""codeur\rd\xB4""adresses");
}

void TBTAdressdekoder::SetAddressInputs(int m) {
  SetInputCount(m);
  SetOutputCount(1);
  NameInputs();
  NameOutputs();
}

void TBTAdressdekoder::NameInputs() {
  for (int i = 0; i < (int)Inputs.size(); ++i) Inputs[(size_t)i].SetName("A" + std::to_string(i));
}

void TBTAdressdekoder::NameOutputs() {
  for (TBauteilPin& p : Outputs) p.SetName("CS");
}

void TBTAdressdekoder::Calculate() {
  const int64_t v = logic::ReadBus(*this, 0, (int)Inputs.size());
  SetDigitalOutput(0, AddressFrom <= v && v <= AddressTo);
}

void TBTAdressdekoder::SaveToStream(TStream& stream, TWriter& writer) {
  TGrundBT::SaveToStream(stream, writer);
  rawrec::WriteInt32(writer, AddressFrom);
  rawrec::WriteInt32(writer, AddressTo);
}

void TBTAdressdekoder::LoadFromStream(TStream& stream, TReader& reader, uint8_t fileVersion) {
  TGrundBT::LoadFromStream(stream, reader, fileVersion);
  AddressFrom = rawrec::ReadInt32(reader);
  AddressTo = rawrec::ReadInt32(reader);
}

std::string TBTAdressdekoder::GetHint() {
  return TGrundBT::GetHint() + "\rh" + HexAddressText(AddressFrom) + " - h" +
         HexAddressText(AddressTo);
}

int TBTAdressdekoder::EditProperties() {
  TPropDialog& dlg = Default_Dlg();
  dlg.SetCaption(GetLabel());
  dlg.SetHelpContext(HelpContext);
  const bool full = !SimRunning && !StandaloneMode;
  int index = ChannelIndexOf((int)Inputs.size());
  if (full) dlg.Sheet().AddComboProp(Translate("Eing\xE4nge"), index, ChannelItems(), 64);
  std::string lower = HexAddressText(AddressFrom), upper = HexAddressText(AddressTo);
  dlg.Sheet().AddRangeProp(Translate("Adressbereich") + " [hex]", lower, upper);
  std::string label = GetLabel();
  bool runtime = RuntimeEditable != 0;
  if (full) {
    dlg.Sheet().AddCaptionProp(Translate("Optionen"));
    dlg.Sheet().AddEditProp(Translate("Name"), label, 0, 120);
    dlg.Sheet().AddCheckProp(Translate("Zur Laufzeit einstellbar"), runtime);
  }
  int result = dlg.ShowModal();
  if (result == mrOk) {
    if (full) {
      if (index >= 0 && index <= 3 && ChannelsOfIndex(index) != (int)Inputs.size())
        SetAddressInputs(ChannelsOfIndex(index));
      if (label != GetLabel()) SetLabel(label);
      RuntimeEditable = runtime ? 1 : 0;
    }
    AddressFrom = HexToWord(lower);
    AddressTo = HexToWord(upper);
  }
  return result;
}

void TBTAdressdekoder::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  DrawVerticalTitle(canvas, "ADEC", clBlack);
}

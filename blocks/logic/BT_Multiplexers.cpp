/*
 * Routes digital signals: one of several inputs to an output pair, an enable to one of several
 * outputs, a word through an enable gate, and an address to a select line when it lies in a range.
 * The multiplexers and demultiplexers share one class, and a table row per type gives it the pins
 * and the number of select lines. The bus driver and the decoder change their pin counts through
 * the dialog, which works with a list index that ChannelIndexOf and ChannelsOfIndex convert.
 * Demultiplexer and bus driver outputs are named downwards, so their loops map output k to channel
 * n-1-k.
 */
#include "blocks/logic/BT_Multiplexers.h"

#include <cstdio>
#include <memory>
#include <span>
#include <vector>

#include "blocks/logic/DigitalBus.h"
#include "services/Helpers.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "core/BlockDialog.h"
#include "core/Schaltung.h"
#include "services/Translate.h"

namespace {
constexpr int kHelpMux = 27000;
constexpr int kHelpBusDriver = 18360;
constexpr int kHelpAddressDecoder = 18365;
}  // namespace

namespace {
// Calculate finds the pins by position, so these lists must keep the enable first, then the select
// lines, then the data inputs.
constexpr const char* kMux2In[] = {"EN", "S0", "D0", "D1"};
constexpr const char* kMux4In[] = {"EN", "S0", "S1", "D0", "D1", "D2", "D3"};
constexpr const char* kMux8In[] = {"EN", "S0", "S1", "S2", "D0", "D1",
                                   "D2", "D3", "D4", "D5", "D6", "D7"};
constexpr const char* kMux16In[] = {"EN", "S0",  "S1",  "S2",  "S3",  "D0",  "D1",
                                    "D2", "D3",  "D4",  "D5",  "D6",  "D7",  "D8",
                                    "D9", "D10", "D11", "D12", "D13", "D14", "D15"};
// Calculate and SimStart write "/Q" as output 0 and "Q" as output 1.
constexpr const char* kMuxOut[] = {"/Q", "Q"};
constexpr const char* kEnable[] = {"EN"};

template <const TMuxRow* Rows, int I>
std::unique_ptr<TBauteil> MakeMux() {
  return MakeBlock<TMuxBlock>(Rows[I]);
}

constexpr TMuxRow MuxRow(const char* name, const char* prefix, int selectBits, bool demux,
                         TText3 type, const char* title, std::span<const char* const> inputs,
                         TBlockClass::Factory make) {
  TMuxRow row;
  row.Name = name;
  row.TypeName = type;
  row.Prefix = {prefix};
  row.SelectBits = selectBits;
  row.Demux = demux;
  row.Title = title;
  // With 3 select bits there are 8 channels: a multiplexer gets 1 + 3 + 8 = 12 inputs and 2
  // outputs, a demultiplexer 4 inputs and 8 outputs.
  const int channels = 1 << selectBits;
  row.Inputs = 1 + selectBits + (demux ? 0 : channels);
  row.Outputs = demux ? channels : 2;
  // For a multiplexer the passed list must name as many pins as Inputs counts, 12 in kMux8In. A
  // demultiplexer ignores it and gets generated names, which is why its rows pass an empty list.
  row.InputNames = demux ? PinList(kEnable, "S") : PinList(inputs);
  row.OutputNames = demux ? PinList({}, "Q", true) : PinList(kMuxOut);
  row.HelpContext = kHelpMux;
  row.LibraryPage = "mux.bib";
  row.Create = make;
  return row;
}
}  // namespace

// The factories refer to this table inside its own initializer; that is possible because they read
// a row only when a block is created.
const TMuxRow kMultiplexerRows[4] = {
    OnLibraryPage(
        MuxRow("TBTMUX2", "2MUX", 1, false,
               {"2-Kanal\rMultiplexer", "2-Channel\rMultiplexer", "Multiplexeur\r2 canaux"},
               "Mux (2)", kMux2In, &MakeMux<kMultiplexerRows, 0>),
        "mux.bib", 1),
    OnLibraryPage(
        MuxRow("TBTMUX4", "4MUX", 2, false,
               {"4-Kanal\rMultiplexer", "4-Channel\rMultiplexer", "Multiplexeur\r4 canaux"},
               "Mux (4)", kMux4In, &MakeMux<kMultiplexerRows, 1>),
        "mux.bib", 2),
    OnLibraryPage(
        MuxRow("TBTMUX8", "8MUX", 3, false,
               {"8-Kanal\rMultiplexer", "8-Channel\rMultiplexer", "Multplixeur\r8 canaux"},
               "Mux (8)", kMux8In, &MakeMux<kMultiplexerRows, 2>),
        "mux.bib", 3),
    OnLibraryPage(
        MuxRow("TBTMUX16", "16MUX", 4, false,
               {"16-Kanal\rMultiplexer", "16-Channel\rMultiplexer", "Multiplexeur\r16 canaux"},
               "Mux (16)", kMux16In, &MakeMux<kMultiplexerRows, 3>),
        "mux.bib", 4),
};

// The page positions 5 to 8 continue those of the multiplexers; the bus driver and the address
// decoder follow with 9 and 10.
const TMuxRow kDemultiplexerRows[4] = {
    OnLibraryPage(MuxRow("TBTDMUX2", "2DMX", 1, true,
                         {"2-Kanal\rDemultiplexer", "2-Channel\rDemultiplexer",
                          "D\xE9multiplexeur\r2 canaux"},
                         "DMux", {}, &MakeMux<kDemultiplexerRows, 0>),
                  "mux.bib", 5),
    OnLibraryPage(MuxRow("TBTDMUX4", "4DMX", 2, true,
                         {"4-Kanal\rDemultiplexer", "4-Channel\rDemultiplexer",
                          "D\xE9multiplexeur\r4 canaux"},
                         "DMux (4)", {}, &MakeMux<kDemultiplexerRows, 1>),
                  "mux.bib", 6),
    OnLibraryPage(MuxRow("TBTDMUX8", "8DMX", 3, true,
                         {"8-Kanal\rDemultiplexer", "8-Channel\rDemultiplexer",
                          "D\xE9multiplexeur\r8 canaux"},
                         "DMux (8)", {}, &MakeMux<kDemultiplexerRows, 2>),
                  "mux.bib", 7),
    OnLibraryPage(MuxRow("TBTDMUX16", "16DMX", 4, true,
                         {"16-Kanal\rDemultiplexer", "16-Channel\rDemultiplexer",
                          "D\xE9multiplexeur\r16 canaux"},
                         "DMux (16)", {}, &MakeMux<kDemultiplexerRows, 3>),
                  "mux.bib", 8),
};

// ---- multiplexers and demultiplexers ----

TMuxBlock::TMuxBlock(const TMuxRow& row)
    : TFixedPinBlock(row), selectBits_(row.SelectBits), demux_(row.Demux) {}

void TMuxBlock::Calculate() {
  const bool en = GetDigitalInput(0);
  const int s = (int)logic::ReadBus(*this, 1, selectBits_);
  if (!demux_) {
    if (en) {
      // The data inputs follow "EN" and the select lines: with 3 select bits and s = 5 this is
      // input 9, "D5".
      const int d = 1 + selectBits_ + s;
      SetDigitalOutput(1, GetDigitalInput(d));
      SetDigitalOutput(0, !GetDigitalInput(d));
    } else {
      // Disabled, the pair shows a low channel whatever the data inputs carry, the same levels as
      // after SimStart.
      SetDigitalOutput(1, false);
      SetDigitalOutput(0, true);
    }
    return;
  }
  // -1 means that no channel is selected. In the loop below n - 1 - k runs from n - 1 down to 0
  // and so never equals it, which makes every output low.
  const int sel = en ? s : -1;
  if (sel == LastSelect) return;
  const int n = Channels();
  // For n = 4 and sel = 1 the high output is number 2, "Q1".
  for (int k = 0; k < n; ++k) SetDigitalOutput(k, n - 1 - k == sel);
  LastSelect = sel;
}

void TMuxBlock::SimStart() {
  if (demux_) {
    for (int k = 0; k < OutputCount; ++k) SetDigitalOutput(k, false);
    // Matches the outputs just cleared: if "EN" is low in the first step, Calculate has nothing to
    // write.
    LastSelect = -1;
  } else {
    SetDigitalOutput(0, true);
    SetDigitalOutput(1, false);
  }
}

void TMuxBlock::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  DrawVerticalTitle(canvas, Mux().Title, clBlack);
}

// ---- channel counts ----

int ChannelIndexOf(int count) {
  switch (count) {
    case 2: return 0;
    case 4: return 1;
    case 16: return 3;
    // Counts that are not in the list, such as 3 or 12, also give index 2, the entry for 8.
    default: return 2;
  }
}

// Indices 0..3 give 2, 4, 8 and 16; an index outside that range counts as 2 and gives 8.
int ChannelsOfIndex(int index) { return 2 << (index < 0 ? 2 : index > 3 ? 2 : index); }

namespace {
// The order must fit the indices of the two functions above.
std::vector<std::string> ChannelItems() { return {"2", "4", "8", "16"}; }
}  // namespace

// ---- bus driver ----

const TBlockClass TBTBustreiber::Row{
    .Name = "TBTBustreiber",
    .TypeName = {"Bustreiber\rdigital", "Digital bus\rdriver", "Driver\rbus digital"},
    .LibraryPage = "mux.bib",
    .Prefix = {"DBus"},
    .Inputs = 9,
    .Outputs = 8,
    .OutputNames = PinList({}, "D", true),
    .HelpContext = kHelpBusDriver,
    .HasProperties = true,
    .Create = &Construct<TBTBustreiber>,
    .LibraryOrder = 9,
};

// The row names no inputs, because "EN" follows a variable number of data inputs; NameInputs sets
// the names from the actual count.
TBTBustreiber::TBTBustreiber() : TGrundBT(Row) { NameInputs(); }

// Both counts change together to keep one input more than outputs. The names must be set again
// because "EN" is the last input: going from 8 to 16 channels moves it from input 8 to input 16.
void TBTBustreiber::SetChannels(int n) {
  SetInputCount(n + 1);
  SetOutputCount(n);
  NameInputs();
  NameOutputs();
}

bool TBTBustreiber::AcceptsPinCounts(int inputs, int outputs) const {
  // Accepts widths that the dialog does not offer, such as 5 or 12.
  return outputs >= 1 && outputs <= 16 && inputs == outputs + 1;
}

void TBTBustreiber::NameInputs() {
  const int n = (int)Inputs.size() - 1;
  for (int i = 0; i < (int)Inputs.size(); ++i)
    Inputs[(size_t)i].SetName(i < n ? "D" + std::to_string(i) : std::string("EN"));
}

// Every output pin is driven with its own inversion flag as level, so it carries 0.0 and adds
// nothing to a wired-OR net.
void TBTBustreiber::Release() {
  for (int k = 0; k < (int)Outputs.size(); ++k)
    SetDigitalOutput(k, Outputs[(size_t)k].Inverted != 0);
}

void TBTBustreiber::Calculate() {
  // Both the number of data inputs and the index of "EN" behind them.
  const int n = (int)Inputs.size() - 1;
  if (!GetDigitalInput(n)) {
    Release();
    return;
  }
  // Output k is channel n-1-k, like its name.
  const int outs = (int)Outputs.size();
  for (int k = 0; k < outs; ++k) {
    const int channel = outs - 1 - k;
    // The test channel < n keeps "EN" from being read as data should there be more outputs than
    // data inputs.
    SetDigitalOutput(k, channel < n && GetDigitalInput(channel));
  }
}

// The outputs start released, so the driver adds nothing to a shared net before its first
// Calculate.
void TBTBustreiber::SimStart() { Release(); }

namespace {
const TFieldTable<TBTBustreiber>& BustreiberFields() {
  using F = TFieldOf<TBTBustreiber>;
  using B = TBTBustreiber;
  static const TFieldTable<B> table =
      TFieldTable<B>{
          F::DialogOnly(
              "ChannelIndex", [](const B& b) { return ChannelIndexOf(b.Channels()); },
              [](B& b, int index) {
                // Indices outside the list are ignored, and an unchanged count does not set up the
                // pins again.
                if (index >= 0 && index <= 3 && ChannelsOfIndex(index) != b.Channels())
                  b.SetChannels(ChannelsOfIndex(index));
              })
              .ComboRow("Kan\xE4le", &ChannelItems, 64),
      }
          .Shown({.Options = false, .TypeNameTitle = true});
  return table;
}
}  // namespace

const TBlockFields* TBTBustreiber::ClassFields() const {
  return BlockFields<TBTBustreiber, &BustreiberFields>();
}

void TBTBustreiber::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  DrawVerticalTitle(canvas, "DBus", clBlack);
}

// ---- address decoder ----

std::string HexAddressText(int32_t v) {
  char buf[16];
  // Pads to four digits but does not cut longer values: 255 gives "00FF", and a negative number
  // shows all eight digits of its unsigned form.
  std::snprintf(buf, sizeof buf, "%04X", (unsigned)v);
  return buf;
}

namespace {
constexpr const char* kChipSelect[] = {"CS"};
}

// A hex escape takes in every hex digit that follows, so the literals are split after \xE9 and
// \xB4; otherwise the letters c and a would become part of the escapes.
const TBlockClass TBTAdressdekoder::Row{
    .Name = "TBTAdressdekoder",
    .TypeName = {"Adressdekoder", "Address decoder",
                 "D\xE9"
                 "codeur\rd\xB4"
                 "adresses"},
    .LibraryPage = "mux.bib",
    .Prefix = {"ADEC"},
    .Inputs = 8,
    .Outputs = 1,
    .InputNames = PinList({}, "A"),
    .OutputNames = PinList(kChipSelect),
    .HelpContext = kHelpAddressDecoder,
    .HasProperties = true,
    .Create = &Construct<TBTAdressdekoder>,
    .LibraryOrder = 10,
};

// The address range is not adapted: with 4 inputs the address ends at 15, so a range that starts
// at 10 hex is no longer reached.
void TBTAdressdekoder::SetAddressInputs(int m) {
  SetInputCount(m);
  SetOutputCount(1);
  NameInputs();
  NameOutputs();
}

void TBTAdressdekoder::Calculate() {
  // Both limits belong to the range: from 10 to 1F hex selects 16 addresses. A lower limit above
  // the upper one selects none. The 64-bit type keeps the comparison with the signed limits
  // signed.
  const int64_t v = logic::ReadBus(*this, 0, (int)Inputs.size());
  SetDigitalOutput(0, AddressFrom <= v && v <= AddressTo);
}

namespace {
// The address range; the address inputs (the record keeps them in the pin counts) are a
// channel-count row.
const TFieldTable<TBTAdressdekoder>& DecoderFields() {
  using F = TFieldOf<TBTAdressdekoder>;
  using D = TBTAdressdekoder;
  static const TFieldTable<D> table{
      F::DialogOnly(
          "InputIndex", [](const D& d) { return ChannelIndexOf((int)d.Inputs.size()); },
          [](D& d, int index) {
            if (index >= 0 && index <= 3 && ChannelsOfIndex(index) != (int)d.Inputs.size())
              d.SetAddressInputs(ChannelsOfIndex(index));
          })
          .ComboRow("Eing\xE4nge", &ChannelItems, 64),
      F::RawInt32("AddressFrom", &D::AddressFrom)
          .RangeRow("Adressbereich", "AddressTo")
          .Suffix(" [hex]")
          .Shown([](const TFieldValue& v) { return HexAddressText((int32_t)FieldInt(v)); },
                 [](const std::string& text, TFieldValue& out) {
                   // The text is not refused here; whatever HexToWord makes of it becomes the
                   // limit.
                   out = (int64_t)HexToWord(text);
                   return true;
                 }),
      F::RawInt32("AddressTo", &D::AddressTo),
  };
  return table;
}
}  // namespace

const TBlockFields* TBTAdressdekoder::ClassFields() const {
  return BlockFields<TBTAdressdekoder, &DecoderFields>();
}

bool TBTAdressdekoder::AcceptsPinCounts(int inputs, int outputs) const {
  return inputs >= 1 && inputs <= 16 && outputs == 1;
}

std::string TBTAdressdekoder::GetHint() {
  return TGrundBT::GetHint() + "\rh" + HexAddressText(AddressFrom) + " - h" +
         HexAddressText(AddressTo);
}

int TBTAdressdekoder::EditProperties() {
  TBlockDialog dlg(*this);
  // The number of inputs changes the pins, so it is offered only while editing; the range stays
  // adjustable during a run and in a standalone program.
  if (!RunState().SimRunning && !ProgramSettings().StandaloneMode)
    dlg.Add(*this, DecoderFields(), "InputIndex");
  // The range row of "AddressFrom" names "AddressTo" as its second field, so this one call covers
  // both limits.
  dlg.Add(*this, DecoderFields(), "AddressFrom");
  dlg.AddOptions();
  return dlg.Show();
}

void TBTAdressdekoder::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  DrawVerticalTitle(canvas, "ADEC", clBlack);
}

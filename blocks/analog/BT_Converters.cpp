/*
 * Defines the palette rows of the converters and analog multiplexers and the parts of them that
 * run outside a simulation step. The pin counts hold the real configuration: a converter's
 * resolution and a multiplexer's channel count are derived from them, so the record needs no extra
 * field for either. A converter turns its range and bit count into ScaleStep at start, and the
 * Calculate methods work with that step. A multiplexer caches channel and select counts in
 * UpdateSize, which has to run after every change of the input count and before Selection() is
 * used. The dialogs go through the static field tables, and the converters' range is recorded
 * through the same table.
 */
#include "blocks/analog/BT_Converters.h"

#include <cstdio>

#include "core/BlockDialog.h"
#include "core/Schaltung.h"
#include "services/Globals.h"
#include "services/Helpers.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

using namespace analog;

// ---- rows ----

namespace {
constexpr const char* kE[] = {"E"};
constexpr const char* kA[] = {"A"};
constexpr const char* kEnable[] = {"EN"};
constexpr const char* kEnableIn[] = {"EN", "IN"};
}  // namespace

const TBlockClass TBTADC::Row{
    .Name = "TBTADC",
    .TypeName = {"A/D-Wandler", "ADC", "Convertisseur\rA/N"},
    .LibraryPage = "wandler.bib",
    .Prefix = {"ADC"},
    .Inputs = 1,
    .Outputs = 8,
    .InputNames = PinList(kE),
    .OutputNames = PinList({}, "D", true),
    .HelpContext = 18395,
    .HasProperties = true,
    .PartsCount = TBlockClass::PerOutputCount,
    .Create = &Construct<TBTADC>,
    .LibraryOrder = 1,
};

const TBlockClass TBTDAC::Row{
    .Name = "TBTDAC",
    .TypeName = {"D/A-Wandler", "DAC", "Convertisseur\rN/A"},
    .LibraryPage = "wandler.bib",
    .Prefix = {"DAC"},
    .Inputs = 8,
    .Outputs = 1,
    .InputNames = PinList({}, "D"),
    .OutputNames = PinList(kA),
    .HelpContext = 18400,
    .HasProperties = true,
    .PartsCount = TBlockClass::PerInputCount,
    .Create = &Construct<TBTDAC>,
    .LibraryOrder = 2,
};

// The 12 inputs are EN, three selects and eight channels, which matches the base defaults
// channels_ = 8 and selects_ = 3.
const TBlockClass TBTAnalogMux::Row{
    .Name = "TBTAnalogMux",
    .TypeName = {"Multiplexer\ranalog", "Analogue\rMultiplexer", "Multipl\xE9xeur\ranalogique"},
    .LibraryPage = "AMUX.bib",
    .Prefix = {"AMUX"},
    .Inputs = 12,
    .Outputs = 1,
    .InputNames = PinList(kEnable),
    .OutputNames = PinList(kA),
    .HelpContext = 18455,
    .HasProperties = true,
    .Create = &Construct<TBTAnalogMux>,
    .LibraryOrder = 1,
};

const TBlockClass TBTAnalogDemux::Row{
    .Name = "TBTAnalogDemux",
    .TypeName = {"Demultiplexer\ranalog", "Analogue\rDemultiplexer",
                 "D\xE9multiplexeur\ranalogique"},
    .LibraryPage = "AMUX.bib",
    .Prefix = {"ADMX"},
    .Inputs = 5,
    .Outputs = 8,
    .InputNames = PinList(kEnableIn),
    .OutputNames = PinList({}, "A", true),
    .HelpContext = 18460,
    .HasProperties = true,
    .Create = &Construct<TBTAnalogDemux>,
    .LibraryOrder = 2,
};

// ---- converters ----

void TConverter::SimStart() {
  const int n = Bits();
  // Dividing by 2^n - 1 puts the highest code exactly on ScaleMax: 8 bits over 0 to 5 give 5 /
  // 255, about 0.0196 per code.
  ScaleStep = (ScaleMax - ScaleMin) / (Extended)((1 << n) - 1);
}

namespace {
// The resolution is the pin count of the digital side; the record keeps it in the pin counts.
const TFieldTable<TConverter>& ConverterFields() {
  using F = TFieldOf<TConverter>;
  using C = TConverter;
  static const TFieldTable<C> table{
      F::DialogOnly("Bits", &C::Bits,
                    [](C& c, int n) {
                      // A count outside 2 to 16 is ignored and the block keeps its pins.
                      if (n >= C::MinBits && n <= C::MaxBits) c.SetBits(n);
                    })
          .SpinRow("Aufl\xF6sung", C::MinBits, C::MaxBits, 64)
          .Suffix(" [bit]"),
      F::RawExtended("ScaleMin", &C::ScaleMin).RangeRow("Bereich", "ScaleMax").Suffix(" [min/max]"),
      F::RawExtended("ScaleMax", &C::ScaleMax),
  };
  return table;
}

const TFieldTable<TAnalogMuxBase>& MuxFields() {
  using F = TFieldOf<TAnalogMuxBase>;
  using M = TAnalogMuxBase;
  static const TFieldTable<M> table{
      F::DialogOnly(
          "SizeIndex",
          [](const M& m) {
            // Entry 2, eight channels, is preselected when the channel count matches none of the
            // sizes.
            int index = 2;
            for (int i = 0; i < 4; ++i)
              if (M::Sizes[i] == m.Channels()) index = i;
            return index;
          },
          [](M& m, int index) {
            // The bounds check keeps a missing selection from indexing outside Sizes; the block
            // then stays as it is.
            if (index >= 0 && index < 4) m.SetChannelCount(M::Sizes[index]);
          })
          .ComboRow(
              "Kan\xE4le",
              [] {
                return std::vector<std::string>{"2", "4", "8", "16"};
              },
              64),
  };
  return table;
}
}  // namespace

int TConverter::EditProperties() {
  TBlockDialog dlg(*this);
  // A new resolution adds or removes pins, so the row is offered only while the simulation is
  // stopped and outside standalone mode.
  if (!RunState().SimRunning && !ProgramSettings().StandaloneMode)
    dlg.Add(*this, ConverterFields(), "Bits");
  dlg.Add(*this, ConverterFields(), "ScaleMin");
  dlg.AddOptions();
  return dlg.Show();
}

std::string TConverter::GetHint() {
  char last[16];
  // The highest code in hex: 10 bits give 1024 - 1 = 1023, shown as 03FFh.
  std::snprintf(last, sizeof last, "%04Xh", (1u << Bits()) - 1);
  return TAnalogBlock::GetHint() + "\r" + ValueToText(ScaleMin) + " ... " + ValueToText(ScaleMax) +
         "\r0000h ... " + last;
}

void TConverter::PaintTitle(TCanvas& canvas, const char* de, const char* fr) {
  TGrundBT::Paint(canvas);
  // Language 2 takes the French text; all others share the first one.
  CentredText(canvas, GlyphColor(*this), 50, CentreX(BodyRect), CentreY(BodyRect),
              ProgramSettings().CurrentLanguage == 2 ? fr : de);
}

// ---- multiplexers ----

void TAnalogMuxBase::UpdateSize() {
  // ChannelsFor reads the pin layout of the concrete class. The loop then finds the base-2
  // logarithm: 8 channels give 3 selects. A count of 0 ends it at once with 0 selects.
  channels_ = ChannelsFor(InputCount);
  selects_ = 0;
  while ((1 << selects_) < channels_) ++selects_;
}

int TAnalogMuxBase::EditProperties() {
  TBlockDialog dlg(*this, DesignatorPrefix);
  dlg.AddAll(*this, MuxFields());
  return dlg.Show();
}

TBTAnalogMux::TBTAnalogMux() : TAnalogMuxBase(Row) {
  // Called here and not in a base constructor, because ChannelsFor is still pure virtual there.
  UpdateSize();
  NameInputs();
}

// Tries each size m with its k select lines until EN + k + m equals the input count: 4, 7, 12 and
// 21 inputs give 2, 4, 8 and 16 channels. Other counts give 0, which RecordFields rejects.
int TBTAnalogMux::ChannelsFor(int inputs) const {
  for (int m : Sizes) {
    int k = 0;
    while ((1 << k) < m) ++k;
    if (1 + k + m == inputs) return m;
  }
  return 0;
}

void TBTAnalogMux::NameInputs() {
  const int m = ChannelsFor(InputCount);
  int k = 0;
  while ((1 << k) < m) ++k;
  // The order EN, selects, channels is what Calculate relies on when it reads input 1 + selects_ +
  // Selection(). With 12 inputs, pins 1 to 3 become S0 to S2 and pins 4 to 11 become I0 to I7.
  for (int i = 0; i < InputCount; ++i) {
    TBauteilPin& p = Inputs[(size_t)i];
    if (i == 0) p.Name = "EN";
    else if (i <= k) p.Name = "S" + std::to_string(i - 1);
    else p.Name = "I" + std::to_string(i - 1 - k);
  }
}

void TBTAnalogMux::SetChannelCount(int m) {
  int k = 0;
  while ((1 << k) < m) ++k;
  // The pin count must be set before UpdateSize and NameInputs, since both derive the layout from
  // InputCount. Four channels need 1 + 2 + 4 = 7 inputs.
  SetInputCount(1 + k + m);
  SetOutputCount(1);
  UpdateSize();
  NameInputs();
  NameOutputs();
}

void TBTAnalogMux::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  DrawVerticalTitle(canvas, "AMUX", clBlack);
}

TBTAnalogDemux::TBTAnalogDemux() : TAnalogMuxBase(Row) {
  // EN and IN come before the selects here, so Selection() has to start at pin 2.
  firstSelect_ = 2;
  UpdateSize();
  NameInputs();
}

int TBTAnalogDemux::ChannelsFor(int inputs) const {
  // Two inputs are EN and IN and the rest are selects: 5 inputs give 1 << 3 = 8 channels. The
  // range check also keeps the shift from being negative.
  return inputs >= 3 && inputs <= 6 ? 1 << (inputs - 2) : 0;
}

void TBTAnalogDemux::NameInputs() {
  for (int i = 0; i < InputCount; ++i)
    Inputs[(size_t)i].Name = i == 0   ? std::string("EN")
                             : i == 1 ? std::string("IN")
                                      : "S" + std::to_string(i - 2);
}

void TBTAnalogDemux::NameOutputs() {
  const int m = OutputCount;
  // Names run downwards: of 8 outputs, pin 0 is A7 and pin 7 is A0. Calculate uses the same
  // mirroring, m - 1 - c.
  for (int i = 0; i < m; ++i) Outputs[(size_t)i].Name = "A" + std::to_string(m - 1 - i);
}

void TBTAnalogDemux::SetChannelCount(int m) {
  int k = 0;
  while ((1 << k) < m) ++k;
  SetInputCount(2 + k);
  SetOutputCount(m);
  UpdateSize();
  NameInputs();
  NameOutputs();
}

void TBTAnalogDemux::SimStart() {
  for (int i = 0; i < OutputCount; ++i) SetAnalogOutput(i, 0);
  LastValue = 0;
  // -1 stands for "disabled". It matches the outputs just zeroed, so nothing is driven until EN
  // selects a channel.
  LastSelection = -1;
}

void TBTAnalogDemux::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  DrawVerticalTitle(canvas, "ADMX", clBlack);
}

// ---- records ----

void TConverter::RecordFields(TRecordFields& f) {
  TAnalogBlock::RecordFields(f);
  // The check follows the base record because Bits() is taken from the pin counts.
  if (f.Reading() && (Bits() < MinBits || Bits() > MaxBits))
    throw EReadError("Converter: resolution " + std::to_string(Bits()) + " outside 2..16 bits");
  f.Fields(*this, ConverterFields());
}

void TAnalogMuxBase::RecordFields(TRecordFields& f) {
  TAnalogBlock::RecordFields(f);
  if (!f.Reading()) return;
  // Must precede UpdateSize, which would take a count of 0 without complaint.
  if (ChannelsFor(InputCount) == 0)
    throw EReadError("Analog multiplexer: " + std::to_string(InputCount) +
                     " inputs fit no channel count");
  // The cached counts are not recorded, so they are rebuilt from the pins just read.
  UpdateSize();
  NameInputs();
  NameOutputs();
}

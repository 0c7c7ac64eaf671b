/*
 * Runs a sampling state machine that fills the analyser form with 100 samples of eight inputs, and
 * moves the form's settings to and from the block's record. Each step Calculate tests the trigger,
 * starts a capture if none is running and stores a sample when the chosen clock is due; TimerTick
 * only counts ticks for the time clock. While a form exists it holds the current settings:
 * RefreshFromForm collects them before writing, ApplyToForm puts them back after reading or when
 * the form is created. Without a form no capture takes place.
 */
#include "blocks/panel/BT_Logikanalyser.h"

#include <algorithm>
#include <cstring>

#include "panel/instruments/FP_Analyser.h"
#include "panel/instruments/Logikanalyser.h"
#include "services/Translate.h"

namespace {
constexpr const char* kAnalyserInputs[] = {"D0", "D1", "D2", "D3",   "D4",
                                           "D5", "D6", "D7", "|Trg", "|Ext"};
// One length byte and up to 30 characters. Eight such fields take 248 bytes, which is where the
// clock flags begin.
constexpr int kNameField = 31;

// Low byte first, whatever the byte order of the machine, and with no need for alignment. Negative
// values survive the round trip through Get16: -2 is stored as FE FF.
void Put16(uint8_t* p, int16_t v) {
  p[0] = (uint8_t)(v & 0xFF);
  p[1] = (uint8_t)((v >> 8) & 0xFF);
}
int16_t Get16(const uint8_t* p) { return (int16_t)(p[0] | (p[1] << 8)); }
}  // namespace

// Calculate relies on the input order: 0 to 7 are the data channels, 8 is the trigger and 9 the
// external clock.
const TBlockClass TBT_Analyser::Row{
    .Name = "TBT_Analyser",
    .TypeName = {"8-Kanal-Analyser", "Logic analyser", "Analyseur\rlogique"},
    .LibraryPage = "Schreiber.bib",
    .Prefix = {"AN"},
    .Inputs = 10,
    .Outputs = 0,
    .InputNames = PinList(kAnalyserInputs),
    .OutputNames = kBlankPins,
    .HelpContext = 18080,
    .ElementClass = "TFP_Analyser",
    .HasProperties = false,
    .Create = &Construct<TBT_Analyser>,
    .LibraryOrder = 5,
};

// ---- the settings block ----

std::array<uint8_t, TBT_Analyser::TSettingsBlock::kSize> TBT_Analyser::TSettingsBlock::Bytes()
    const {
  // Starts zeroed, so the unused tail of a short name is written as zeros and equal settings give
  // equal bytes.
  std::array<uint8_t, kSize> b{};
  for (size_t i = 0; i < 8; ++i) {
    const std::string& n = Names[i];
    size_t len = std::min<size_t>(n.size(), 30);
    // Name 1 set to "Clk" puts the length 3 in byte 31 and the letters in bytes 32 to 34.
    b[i * kNameField] = (uint8_t)len;
    std::memcpy(&b[i * kNameField + 1], n.data(), len);
  }
  b[248] = ClockSys;
  b[249] = ClockTime;
  b[250] = ClockExt;
  Put16(&b[251], SysIndex);
  Put16(&b[253], TimeIndex);
  // A filler that brings the form position to an even offset; FromBytes does not look at it.
  b[255] = 0;
  Put16(&b[256], FormLeft);
  Put16(&b[258], FormTop);
  return b;
}

void TBT_Analyser::TSettingsBlock::FromBytes(const uint8_t* b) {
  for (size_t i = 0; i < 8; ++i) {
    size_t len = b[i * kNameField];
    // A longer length would reach into the next field. The caller has to supply all kSize bytes,
    // as only the name lengths are checked here.
    if (len > 30) throw EReadError(kInvalidValueMsg);
    Names[i].assign((const char*)&b[i * kNameField + 1], len);
  }
  ClockSys = b[248];
  ClockTime = b[249];
  ClockExt = b[250];
  SysIndex = Get16(&b[251]);
  TimeIndex = Get16(&b[253]);
  FormLeft = Get16(&b[256]);
  FormTop = Get16(&b[258]);
}

// ---- the block ----

TBT_Analyser::TBT_Analyser()
    : TBTInstrument(Row, {"8-Kanal-Analyser", "Logic analyser", "Analyseur logique"}) {
  ResetPrintSettings(*this);
  // Without timer ticks TickCounter would stand still and the time clock would never be due.
  WantsTimerTick = 1;
  TriggerPositiv = true;
  for (size_t i = 0; i < 8; ++i) Settings.Names[i] = "Data " + std::to_string(i);
  ChannelColors.fill(0x00FF00);
}

// Defined here because unique_ptr needs the complete form type to delete it, and the class header
// only declares TMyAnalyser.
TBT_Analyser::~TBT_Analyser() = default;

// SetElement calls this for a new form before docking it, but after the base class has taken the
// element, so the double clicks can already be passed on to that element.
void TBT_Analyser::ApplyToForm() {
  TMyAnalyser* f = form_.get();
  if (!f) return;
  TFP_Analyser* element = Analyser();
  if (element) f->OnDisplayDblClick = [element] { element->DblClick(); };
  for (size_t i = 0; i < 8; ++i) {
    TLabel_D* l = f->ChannelLabels[i];
    l->Caption = Settings.Names[i];
    if (element) l->OnDblClick = [element] { element->DblClick(); };
    f->ChannelDisplays[i]->TraceColor = ChannelColors[i];
    f->ChannelDisplays[i]->OnDblClick = l->OnDblClick;
    l->Font.Color = ChannelColors[i];
  }
  // The same codes as in the switch in Calculate: 2 external, 1 time, 0 system. If several flags
  // are set, external wins over time, and system is what remains.
  f->SelectClock(Settings.ClockExt ? 2 : Settings.ClockTime ? 1 : 0);
  // A stored index that the list does not have becomes -1, no selection: index 7 in a list whose
  // last entry is 4, for example.
  auto pick = [](TFormList& l, int i) { l.ItemIndex = i >= 0 && i <= l.Last() ? i : -1; };
  pick(f->CB_Systemtakt, Settings.SysIndex);
  pick(f->CB_TimeBase, Settings.TimeIndex);
  f->SetBounds(Settings.FormLeft, Settings.FormTop, FormWidth, FormHeight);
  // The list has to be filled before an entry in it can be selected.
  f->FillTriggerCombo();
  f->SetTriggerIndex(TriggerIndex);
  f->cb_Fill.Checked = Fill;
  f->cb_FillClick();
  f->SetTriggerPositiv(TriggerPositiv);
  f->ArrangeChannels();
  CopyPrintSettings(*this, *f);
}

void TBT_Analyser::RefreshFromForm() {
  TMyAnalyser* f = form_.get();
  if (!f) {
    for (size_t i = 0; i < 8; ++i) Settings.Names[i] = "Data " + std::to_string(i);
    Settings.ClockSys = 1, Settings.ClockTime = 0, Settings.ClockExt = 0;
    Settings.SysIndex = 0, Settings.TimeIndex = 0, Settings.FormLeft = 40, Settings.FormTop = 40;
    TriggerIndex = 0, FormWidth = 400, FormHeight = 310, Fill = false;
    ChannelColors.fill(0x00FF00);
    ResetPrintSettings(*this);
    return;
  }
  for (size_t i = 0; i < 8; ++i) {
    // Cut to the 30 characters a name field can hold.
    Settings.Names[i] = f->ChannelLabels[i]->Caption.substr(0, 30);
    ChannelColors[i] = f->ChannelDisplays[i]->TraceColor;
  }
  Settings.ClockSys = f->RB_System.Checked, Settings.ClockTime = f->RB_Time.Checked;
  Settings.ClockExt = f->RB_Ext.Checked;
  Settings.SysIndex = (int16_t)f->CB_Systemtakt.ItemIndex,
  Settings.TimeIndex = (int16_t)f->CB_TimeBase.ItemIndex;
  Settings.FormLeft = (int16_t)f->Left(), Settings.FormTop = (int16_t)f->Top();
  FormWidth = f->Width(), FormHeight = f->Height();
  TriggerIndex = f->GetTriggerIndex();
  Fill = f->cb_Fill.Checked;
  CopyPrintSettings(*f, *this);
}

const TFieldTable<TBT_Analyser>& TBT_Analyser::PrintFields() {
  static const TFieldTable<TBT_Analyser> table = [] {
    TFieldTable<TBT_Analyser> t{};
    t.List = PrintSettingFields<TBT_Analyser>();
    return t;
  }();
  return table;
}

void TBT_Analyser::RecordFields(TRecordFields& f) {
  TBTFront::RecordFields(f);
  if (f.Writing()) RefreshFromForm();
  f.Part("Settings", [&] {
    if (f.Writing()) {
      auto bytes = Settings.Bytes();
      f.Writer().Write(bytes.data(), bytes.size());
    }
    if (f.Reading()) {
      // Checked before reading, so a record that ends early is reported and no half-filled buffer
      // is decoded.
      if (f.Reader().BytesLeft() < (int64_t)TSettingsBlock::kSize) throw EReadError(kStreamReadMsg);
      uint8_t bytes[TSettingsBlock::kSize];
      f.Reader().Read(bytes, sizeof bytes);
      Settings.FromBytes(bytes);
    }
  });
  if (f.Since(3)) {
    f.Integer("TriggerIndex", TriggerIndex);
    f.Integer("FormWidth", FormWidth);
    f.Integer("FormHeight", FormHeight);
    f.Boolean("Fill", Fill);
    f.Group("ChannelColors", [&] {
      for (size_t i = 0; i < 8; ++i) {
        int32_t c = ChannelColors[i];
        // When listing, the name is a temporary string seen through a string_view; it lives until
        // the call ends, which is long enough here.
        f.RawInt32(f.Listing() ? "Colour " + std::to_string(i) : std::string_view("Colour"), c);
        if (f.Reading()) ChannelColors[i] = c;
      }
    });
  } else if (f.Reading()) {
    // Records before version 3 lack these fields. They get a form of 300 by 165, not the 400 by
    // 310 of a new block.
    TriggerIndex = 0, Fill = false, FormWidth = 300, FormHeight = 165;
    ChannelColors.fill(0x00FF00);
  }
  f.Fields(*this, PrintFields());
  // Comes last, when the print settings have been read too, so that the form gets the complete set
  // at once.
  if (f.Reading() && form_) ApplyToForm();
}

// With LastTrig false, a trigger input that is already high counts as a rising edge in the first
// step, while a falling edge needs a high level seen first.
void TBT_Analyser::SimStart() {
  LastClk = false;
  LastTrig = false;
  SampleIndex = 0;
  SkipCounter = 0;
  TickCounter = 0;
  if (form_) form_->SetAufnahme(false);
}

void TBT_Analyser::TimerTick() {
  if (form_ && form_->Aufnahme) ++TickCounter;
}

void TBT_Analyser::Calculate() {
  TMyAnalyser* f = form_.get();
  if (!f) return;
  bool trg = GetDigitalInput(8), clk = GetDigitalInput(9);
  // The inputs hold still during the step: one reading serves the trigger and the sample.
  int bits = 0;
  for (int i = 0; i < 8; ++i)
    if (GetDigitalInput(i)) bits |= 1 << i;
  // An index of -1 turns into 255 here and matches none of the cases, so nothing triggers.
  int t = f->GetTriggerIndex() & 0xFF;
  bool trigger = false;
  bool level = false;
  if (t == 0) {
    trigger = f->ManualTrigger;
  } else if (t == 1) {
    trigger = true;
  } else if (t >= 2 && t <= 10) {
    // Index 2 is the trigger input, 3 to 10 are the data channels: index 5 tests bit 2, which is
    // D2.
    level = t == 2 ? trg : ((bits >> (t - 3)) & 1) != 0;
    trigger = f->TriggerPositiv ? level && !LastTrig : !level && LastTrig;
  }
  if (trigger && !f->Aufnahme) {
    // Clock and targets are fixed when a capture starts; changing the form's selection later
    // affects the next capture only. The first sample can be taken in this same step.
    ClockMode = (uint8_t)f->ClockMode();
    SkipTarget = f->SysClockSkip();
    TickTarget = f->TimeClockTicks();
    f->SetAufnahme(true);
    f->ManualTrigger = false;
    SampleIndex = 0;
  }
  if (f->Aufnahme) {
    bool due = false;
    switch (ClockMode) {
      case 0:
        // A target of 0 samples every step, a target of 3 skips three steps and samples the
        // fourth.
        if (SkipCounter == SkipTarget) {
          SkipCounter = 0;
          due = true;
        } else {
          ++SkipCounter;
        }
        break;
      case 1:
        // Several ticks may arrive between two steps, so the count can pass the target without
        // ever being equal to it.
        if (TickCounter >= TickTarget) {
          TickCounter = 0;
          due = true;
        }
        break;
      default: due = LastClk && !clk;
    }
    if (due) {
      f->StoreSample(SampleIndex, bits);
      // Samples 0 to 99 make a full capture. With trigger index 1 the next step starts another
      // one.
      if (++SampleIndex >= 100) {
        f->SetAufnahme(false);
        SampleIndex = 0;
        f->RepaintChannels();
      }
    }
  }
  // Kept up to date outside captures too, so that a capture's first step compares the clock with
  // the step just before.
  LastClk = clk;
  // For the manual and the permanent trigger no level is read, and the stored one is left alone;
  // writing false there would later make a steady high level look like a rising edge.
  if (t >= 2 && t <= 10) LastTrig = level;
}

void TBT_Analyser::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  DrawVerticalTitle(canvas, ByLanguage("Logik-Analyser", "Logic analyser", "Analyseur logique"),
                    clBlack);
}

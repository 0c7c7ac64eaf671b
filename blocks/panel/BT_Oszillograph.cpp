/*
 * An oscilloscope block captures two analog inputs in screens of 100 samples and passes them to
 * the form that draws them. Calculate first waits for the trigger condition, then latches the time
 * base and the connected channels, and from then on takes at most one sample per step when the
 * performance counter says it is due. The form holds the live settings. RecordFields copies them
 * into the block's fields before writing, and ApplyToForm brings them back after reading. Painting
 * uses the form's own screen drawing, scaled into the symbol.
 */
#include "blocks/panel/BT_Oszillograph.h"

#include <algorithm>
#include <cmath>

#include "core/Geometry.h"
#include "panel/instruments/FP_Oszillograph.h"
#include "panel/instruments/Oszillograph.h"
#include "platform/TimeSource.h"
#include "services/Translate.h"

namespace {
constexpr const char* kScopeInputs[] = {"A", "B", "Trg"};
}  // namespace

const TBlockClass TBT_Scope::Row{
    .Name = "TBT_Scope",
    .TypeName = {"2-Kanal-Scope", "2-Channel-Scope", "Oscilloscope\r2 canaux"},
    .LibraryPage = "Schreiber.bib",
    .Prefix = {"SCP"},
    .Inputs = 3,
    .Outputs = 0,
    .InputNames = PinList(kScopeInputs),
    .OutputNames = kBlankPins,
    .HelpContext = 18075,
    .ElementClass = "TFP_Scope",
    .HasProperties = false,
    .Create = &Construct<TBT_Scope>,
    .LibraryOrder = 4,
};

TBT_Scope::TBT_Scope()
    : TBTInstrument(Row, {"2-Kanal-Scope", "2-Channel-Scope", "Oscilloscope 2 canaux"}) {}

TBT_Scope::~TBT_Scope() = default;

void TBT_Scope::ApplyToForm() {
  // Without a form the settings simply stay in the block's fields.
  TOscillograph* f = form_.get();
  if (!f) return;
  f->SetBounds(FormLeft, FormTop, FormWidth, FormHeight);
  // A stored index outside the list becomes -1, no selection, so a record with unknown entries
  // cannot select past the end.
  auto pick = [](TFormList& l, int i) { l.ItemIndex = i >= 0 && i <= l.Last() ? i : -1; };
  pick(f->CB_TimeBase, TimebaseIndex);
  f->SetTriggerIndex(TriggerIndex);
  f->SetTriggerPositiv(TriggerPositiv);
  f->TriggerLevel = (double)TriggerLevel;
  pick(f->RangeACombo, RangeAIndex);
  pick(f->RangeBCombo, RangeBIndex);
  // Clamping keeps the cast within the styles 0 to 2, whatever number the record holds.
  f->SetFarbStil((TFarbStil)std::clamp(FarbStil, 0, 2));
  // The ranges are derived from the combo boxes, so the two picks above must come first.
  f->SetRangeA(TOscillograph::RangeFromIndex(f->RangeACombo.ItemIndex));
  f->SetRangeB(TOscillograph::RangeFromIndex(f->RangeBCombo.ItemIndex));
  CopyPrintSettings(*this, *f);
}

void TBT_Scope::FormDocked(TFP_Scope& element) {
  TFP_Scope* s = &element;
  // The handler keeps a plain pointer to the element, so it must not be called after the element
  // is gone.
  form_->OnDisplayDblClick = [s] { s->DblClick(); };
}

const TFieldTable<TBT_Scope>& TBT_Scope::Fields() {
  using F = TFieldOf<TBT_Scope>;
  using T = TBT_Scope;
  // The table is built on the first call and shared by all scope blocks. The print settings are
  // appended to the scope's own fields, so both go through the same record.
  static const TFieldTable<TBT_Scope> table = [] {
    TFieldTable<T> t{
        F::Integer("FormLeft", &T::FormLeft),
        F::Integer("FormTop", &T::FormTop),
        F::Integer("FormWidth", &T::FormWidth),
        F::Integer("FormHeight", &T::FormHeight),
        F::Integer("TimebaseIndex", &T::TimebaseIndex),
        F::Integer("TriggerIndex", &T::TriggerIndex),
        F::Boolean("TriggerPositiv", &T::TriggerPositiv),
        F::Float("TriggerLevel", &T::TriggerLevel),
        F::Integer("RangeAIndex", &T::RangeAIndex),
        F::Integer("RangeBIndex", &T::RangeBIndex),
        F::Integer("FarbStil", &T::FarbStil),
    };
    for (TField<T>& f : PrintSettingFields<T>()) t.List.push_back(std::move(f));
    return t;
  }();
  return table;
}

void TBT_Scope::RecordFields(TRecordFields& f) {
  TBTFront::RecordFields(f);
  // The user changes settings in the form, so the fields are refreshed from it before they are
  // written.
  if (f.Writing()) {
    if (TOscillograph* o = form_.get()) {
      FormLeft = o->Left(), FormTop = o->Top(), FormWidth = o->Width(), FormHeight = o->Height();
      TimebaseIndex = o->CB_TimeBase.ItemIndex;
      TriggerIndex = o->GetTriggerIndex();
      TriggerPositiv = o->TriggerPositiv;
      TriggerLevel = o->TriggerLevel;
      RangeAIndex = o->RangeACombo.ItemIndex;
      RangeBIndex = o->RangeBCombo.ItemIndex;
      FarbStil = o->FarbStil;
      CopyPrintSettings(*o, *this);
    } else {
      // What a block held by the library carries.
      FormLeft = 10, FormTop = 10, FormWidth = 100, FormHeight = 100;
      TimebaseIndex = 5, TriggerIndex = 5, TriggerPositiv = true, TriggerLevel = 0.0001L;
      RangeAIndex = 21, RangeBIndex = 21, FarbStil = 0;
      ResetPrintSettings(*this);
    }
  }
  f.Fields(*this, Fields());
  // The form can take the values over only after Fields has read them.
  if (f.Reading() && form_) ApplyToForm();
}

void TBT_Scope::SimStart() {
  SampleIndex = 0;
  SampleStamp = timing::Time().Counter();
  TOscillograph* f = form_.get();
  if (!f) return;
  // Capturing is stopped before both traces are set to zero. The points 0 to 100 are cleared
  // without drawing each one.
  f->SetAufnahme(false);
  for (int i = 0; i <= 100; ++i) {
    f->SetSample(i, 0, false, 0);
    f->SetSample(i, 1, false, 0);
  }
}

void TBT_Scope::Calculate() {
  TOscillograph* f = form_.get();
  if (!f) return;
  Extended a = GetAnalogInput(0), b = GetAnalogInput(1);
  if (!f->Aufnahme) {
    bool trigger;
    // Only the low seven bits select the trigger source.
    int t = f->GetTriggerIndex() & 0x7F;
    Extended level = f->TriggerLevel;
    // Source 0 and unknown numbers start at once, 1 waits for the manual trigger, and 2, 3 and 4
    // watch A, B and "Trg".
    switch (t) {
      case 0: trigger = true; break;
      case 1: trigger = f->ManualTrigger; break;
      case 2:
      case 3:
      case 4: {
        Extended v = t == 2 ? a : t == 3 ? b : GetAnalogInput(2);
        // A rising trigger needs a crossing, not just a high level: with a level of 2.5, going
        // from 2.4 to 2.6 starts a capture, while staying at 2.6 does not.
        if (f->TriggerPositiv) trigger = v >= level && LastTriggerValue < level;
        else trigger = v <= level && LastTriggerValue >= level;
        LastTriggerValue = v;
        break;
      }
      default: trigger = true;
    }
    if (trigger) {
      // The time base and channel flags are held for the whole capture, so changing the form's
      // setting meanwhile does not alter the spacing of its samples.
      CaptureMs = f->TimebaseMs();
      f->SetAufnahme(true);
      f->ManualTrigger = false;
      SampleIndex = 0;
      f->ChannelAOn = Inputs[0].Connected != 0;
      f->ChannelBOn = Inputs[1].Connected != 0;
    }
  }
  timing::TimeSource& time = timing::Time();
  int64_t now = time.Counter();
  // While waiting, the stamp follows the clock, so the first interval is not measured from some
  // long past moment.
  if (!f->Aufnahme) {
    SampleStamp = now;
    return;
  }
  long double freq = (long double)time.Frequency();
  // CaptureMs covers ten samples, and the result is in seconds: 50 gives 0.005 s per sample and
  // 0.5 s for the screen.
  long double interval = CaptureMs / 10000.0L;
  if ((long double)(now - SampleStamp) / freq < interval) return;
  // The stamp moves on by one interval instead of jumping to now, so a late step does not shift
  // the samples after it. At 10 MHz and 50 ms that is 50000 ticks.
  SampleStamp += (int64_t)RoundHalfEven(interval * freq);
  // Slow captures draw each sample as it arrives. At 20 ms or less, the screen is refreshed once
  // at the end.
  bool draw = CaptureMs > 20;
  if (f->ChannelAOn) f->SetSample(SampleIndex, 0, draw, a);
  if (f->ChannelBOn) f->SetSample(SampleIndex, 1, draw, b);
  if (++SampleIndex >= 100) {
    f->SetAufnahme(false);
    SampleIndex = 0;
    if (CaptureMs <= 20) f->Invalidate();
  }
}

void TBT_Scope::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  int cx = (BodyRect.Left + BodyRect.Right) / 2, cy = (BodyRect.Top + BodyRect.Bottom) / 2;
  canvas.Pen = TPen{clBlack, 1};
  canvas.Brush = TBrush{0x808080};
  canvas.Rectangle(TRect{cx - 38, cy - 52, cx + 38, cy + 24});
  canvas.Pen = TPen{clWhite, 1};
  canvas.Line(cx - 36, cy - 14, cx + 36, cy - 14);
  if (ShowStateMarkers && form_)
    form_->PaintScreen(canvas, TRect{cx - 36, cy - 50, cx + 36, cy + 22}, false);
}

void TBT_Scope::PaintLiveState(TCanvas& canvas) {
  if (form_) {
    int cx = (BodyRect.Left + BodyRect.Right) / 2, cy = (BodyRect.Top + BodyRect.Bottom) / 2;
    // This rectangle must match the one in Paint: 72 by 72 pixels, inside a frame two pixels wider
    // on each side.
    form_->PaintScreen(canvas, TRect{cx - 36, cy - 50, cx + 36, cy + 22}, false);
  }
  TBTFront::PaintLiveState(canvas);
}

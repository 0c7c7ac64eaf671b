#include "blocks/analog/BT_Sampled.h"

#include <cmath>

#include "blocks/analog/BT_Filter.h"
#include "core/Schaltung.h"
#include "platform/TimeSource.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

TSampledBlock::TSampledBlock(const TBlockClass& row) : TGrundBT(row) { SetSamplePeriodIndex(0); }

void TSampledBlock::SetSamplePeriodIndex(int index) {
  if (index < 0 || index >= analog::kSamplePeriodCount) return;
  SamplePeriodIndex = index;
  SamplePeriodBytes = analog::SamplePeriodTable()[(size_t)index].Stored;
  SamplePeriod = analog::Real48ToExtended(SamplePeriodBytes);
}

void TSampledBlock::SamplePeriodFields(TRecordFields& f) {
  f.Part("SamplePeriod", [&] {
    if (f.Writing()) {
      f.Writer().Write(SamplePeriodBytes.data(), 6);
    } else {
      f.Reader().Read(SamplePeriodBytes.data(), 6);
      SamplePeriod = analog::Real48ToExtended(SamplePeriodBytes);
    }
  });
  const int shift = f.Since(3) ? 0 : 7;
  int stored = SamplePeriodIndex - shift;
  f.RawInt16("SamplePeriodIndex", stored);
  if (f.Reading()) SamplePeriodIndex = stored + shift;
}

TSampledDialog::TSampledDialog(TSampledBlock& block)
    : block_(block), dlg_(Default_Dlg()), sheet_(dlg_.Sheet()), index_(block.SamplePeriodIndex) {
  dlg_.SetCaption(block.GetLabel());
  dlg_.SetHelpContext(block.HelpContext);
  sheet_.AddComboProp(Translate("Abtastrate"), index_, analog::SamplePeriodTexts(), 64);
}

void TSampledDialog::AddFilterRows(TFilter& filter) {
  filter_ = &filter;
  enabled_ = filter.Enabled;
  shownFo_ = fo_ = filter.CornerFrequency();
  sheet_.AddCaptionProp(Translate("Filter"));
  sheet_.AddCheckProp(Translate("Aktivieren"), enabled_);
  Numbers.Add(sheet_, Translate("Filter") + " fo [Hz]", fo_);
}

int TSampledDialog::Show() {
  std::string label = block_.GetLabel();
  bool runtime = block_.RuntimeEditable != 0;
  analog::AddOptionsSection(sheet_, label, runtime);
  int result = dlg_.ShowModal();
  if (result != mrOk || !Numbers.Check()) return result;
  Numbers.Store();
  block_.SetSamplePeriodIndex(index_);
  if (filter_) {
    filter_->Enabled = enabled_;
    // An untouched corner frequency keeps its exact omega.
    if (fo_ != shownFo_) filter_->SetCornerFrequency(fo_);
  }
  block_.SetLabel(label);
  block_.RuntimeEditable = runtime ? 1 : 0;
  Applied = true;
  return result;
}

int64_t TSampledBlock::Now() { return timing::Time().Counter(); }

Extended TSampledBlock::Seconds(int64_t counts) {
  return (Extended)counts / (Extended)timing::Time().Frequency();
}

int64_t TSampledBlock::CounterFrequency() { return timing::Time().Frequency(); }

int64_t TSampledBlock::PeriodTicks() const {
  return std::llround(SamplePeriod * (Extended)timing::Time().Frequency());
}

void PaintResponseSketch(TCanvas& canvas, const TIOBauteil& block, std::initializer_list<int> xy) {
  const TRect& body = block.BodyRect;
  int cx = analog::CentreX(body), cy = analog::CentreY(body);
  canvas.Pen.Style = TPenStyle::psSolid;
  canvas.Pen.Width = 1;
  canvas.Pen.Color = analog::GlyphColor(block);
  canvas.Brush.Style = TBrushStyle::bsClear;
  canvas.Rectangle(TRect{cx - 40, cy - 54, cx + 40, cy + 26});
  canvas.Brush.Style = TBrushStyle::bsSolid;
  TPoint pts[16];
  int n = 0;
  for (auto it = xy.begin(); it + 1 < xy.end() && n < 16; it += 2)
    pts[n++] = TPoint{cx + it[0], cy + it[1]};
  canvas.Pen.Color = clRed;
  canvas.Pen.Width = 2;
  canvas.Polyline(pts, n);
  canvas.Pen.Width = 1;
}

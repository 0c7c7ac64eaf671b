/*
 * Holds the sample period of the sampled blocks in three matching forms and converts between
 * counter ticks and seconds. Choosing a list index sets bytes and seconds together, while a record
 * brings its own bytes, from which the seconds are derived. The dialog adds the period row on
 * construction, and its options when shown.
 */
#include "blocks/analog/BT_Sampled.h"

#include <cmath>

#include "blocks/analog/BT_Filter.h"
#include "core/Schaltung.h"
#include "platform/TimeSource.h"
#include "services/Props.h"
#include "services/FieldBinding.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

// Index 0 is applied at once, so index, bytes and seconds agree before a record or the dialog
// changes them.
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
      // The seconds follow the stored bytes and not the list entry, so the bytes decide the timing
      // and the index serves the dialog's list.
      SamplePeriod = analog::Real48ToExtended(SamplePeriodBytes);
    }
  });
  const int shift = f.Since(3) ? 0 : 7;
  // In a file before version 3, a stored 0 means index 7 and a stored 3 means index 10. Writing
  // subtracts the same shift that reading adds.
  int stored = SamplePeriodIndex - shift;
  f.RawInt16("SamplePeriodIndex", stored);
  if (f.Reading()) SamplePeriodIndex = stored + shift;
}

const TFieldTable<TSampledBlock>& TSampledBlock::Fields() {
  using F = TFieldOf<TSampledBlock>;
  static const TFieldTable<TSampledBlock> table{
      F::DialogOnly("SamplePeriodIndex", &TSampledBlock::GetSamplePeriodIndex,
                    &TSampledBlock::SetSamplePeriodIndex)
          .ComboRow(
              "Abtastrate", [] { return analog::SamplePeriodTexts(); }, 64),
  };
  return table;
}

TSampledDialog::TSampledDialog(TSampledBlock& block) : TBlockDialog(block) {
  Add(block, TSampledBlock::Fields(), "SamplePeriodIndex");
}

void TSampledDialog::AddFilterRows(TFilter& filter) {
  Sheet().AddCaptionProp(Translate("Filter"));
  Add(filter, TFilter::Fields(), "Enabled");
  Add(filter, TFilter::Fields(), "CornerFrequency");
}

int TSampledDialog::Show() {
  // Added here and not in the constructor, so that rows added in between stand above the options.
  AddOptions();
  return TBlockDialog::Show();
}

int64_t TSampledBlock::Now() { return timing::Time().Counter(); }

Extended TSampledBlock::Seconds(int64_t counts) {
  // Converting before dividing keeps the fraction: 5000 counts at 10000 per second give 0.5, where
  // integer division would give 0.
  return (Extended)counts / (Extended)timing::Time().Frequency();
}

int64_t TSampledBlock::CounterFrequency() { return timing::Time().Frequency(); }

int64_t TSampledBlock::PeriodTicks() const {
  // A period of 0.1 s at 10000 counts per second gives 1000. "Max" is stored as -1 and gives a
  // negative count, so test Sampled() first.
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
  // Takes the values in pairs. An unpaired last value is ignored, and points beyond the sixteenth
  // are dropped to stay inside pts.
  for (auto it = xy.begin(); it + 1 < xy.end() && n < 16; it += 2)
    pts[n++] = TPoint{cx + it[0], cy + it[1]};
  canvas.Pen.Color = clRed;
  canvas.Pen.Width = 2;
  canvas.Polyline(pts, n);
  canvas.Pen.Width = 1;
}

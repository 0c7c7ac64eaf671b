#include "blocks/analog/BT_Sampled.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "blocks/analog/PeriodTableShim.h"
#include "core/Schaltung.h"
#include "platform/TimeSource.h"
#include "services/Globals.h"
#include "services/Props.h"
#include "services/RawRecord.h"
#include "services/Translate.h"

TSampledBlock::TSampledBlock(const TBlockClass& row) : TGrundBT(row) { SetSamplePeriodIndex(0); }

void TSampledBlock::SetSamplePeriodIndex(int index) {
  if (index < 0 || index >= SamplePeriodCount()) return;
  SamplePeriodIndex = index;
  std::memcpy(SamplePeriodBytes, SamplePeriodEntryBytes(index), 6);
  SamplePeriod = SamplePeriodSecondsOf(SamplePeriodBytes);
}

void TSampledBlock::WriteSamplePeriod(TWriter& w) const {
  w.Write(SamplePeriodBytes, 6);
  rawrec::WriteInt16(w, SamplePeriodIndex);
}

void TSampledBlock::ReadSamplePeriod(TReader& r, uint8_t fileVersion) {
  r.Read(SamplePeriodBytes, 6);
  SamplePeriod = SamplePeriodSecondsOf(SamplePeriodBytes);
  SamplePeriodIndex = rawrec::ReadInt16(r);
  if (fileVersion < 3) SamplePeriodIndex += 7;
}

void TSampledBlock::AddSamplePeriodRow(TPropSheet& sheet, int& index) {
  std::vector<std::string> items;
  for (int i = 0; i < SamplePeriodCount(); ++i) items.push_back(SamplePeriodText(i));
  sheet.AddComboProp(Translate("Abtastrate"), index, std::move(items), 64);
}

void TSampledBlock::AddFilterRows(TPropSheet& sheet, bool& enabled, long double& fo) {
  sheet.AddCaptionProp(Translate("Filter"));
  sheet.AddCheckProp(Translate("Aktivieren"), enabled);
  sheet.AddNumberProp(Translate("Filter") + " fo [Hz]", fo, 64);
}

void TSampledBlock::AddOptionRows(TPropSheet& sheet, std::string& label, bool& runtimeEditable) {
  if (SimRunning || StandaloneMode) return;
  sheet.AddCaptionProp(Translate("Optionen"));
  sheet.AddEditProp(Translate("Name"), label, 0, 120);
  sheet.AddCheckProp(Translate("Zur Laufzeit einstellbar"), runtimeEditable);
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
  int cx = body.Left + body.Width() / 2, cy = body.Top + body.Height() / 2;
  canvas.Pen.Style = TPenStyle::psSolid;
  canvas.Pen.Width = 1;
  canvas.Pen.Color = block.Selected ? clRed : clBlack;
  canvas.Brush.Style = TBrushStyle::bsClear;
  canvas.Rectangle(TRect{cx - 40, cy - 54, cx + 40, cy + 26});
  canvas.Brush.Style = TBrushStyle::bsSolid;
  TPoint pts[16];
  int n = 0;
  for (auto it = xy.begin(); it + 1 < xy.end() && n < 16; it += 2) pts[n++] = TPoint{cx + it[0], cy + it[1]};
  canvas.Pen.Color = clRed;
  canvas.Pen.Width = 2;
  canvas.Polyline(pts, n);
  canvas.Pen.Width = 1;
}

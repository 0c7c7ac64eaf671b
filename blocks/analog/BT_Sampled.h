#pragma once
// What the sampled controllers and transfer elements share: the sample period (its stored six
// bytes, its list index and its seconds), the time base, the dialog rows for period and filter,
// and the record form of the period.
#include <cstdint>
#include <initializer_list>
#include <string>

#include "blocks/analog/AnalogCommon.h"
#include "core/BlockDialog.h"
#include "core/GrundBT.h"

class TFilter;
class TPropSheet;
class TPropDialog;
class TRecordFields;

// The library page that offers the controllers.
inline constexpr const char* kControlLibraryPage = "Regler.bib";

class TSampledBlock : public TGrundBT {
public:
  explicit TSampledBlock(const TBlockClass& row);

  int SamplePeriodIndex = 0;            // position in the period list
  Extended SamplePeriod = -1;           // seconds, from the stored bytes; -1 ("Max") every step
  analog::TReal48 SamplePeriodBytes{};  // as stored

  // Index, bytes and seconds from the list; an index outside it keeps the present period.
  void SetSamplePeriodIndex(int index);
  int GetSamplePeriodIndex() const { return SamplePeriodIndex; }
  // The period row (the record keeps the period in SamplePeriodFields).
  static const TFieldTable<TSampledBlock>& Fields();
  // A period other than "Max".
  bool Sampled() const { return SamplePeriod > 0; }

protected:
  // The six period bytes exactly as stored, then the 16-bit index, both untagged. Files before
  // version 3 count the index 7 lower.
  void SamplePeriodFields(TRecordFields& f);

  friend class TSampledDialog;

  // The counter now, its frequency, and counts as seconds.
  static int64_t Now();
  static Extended Seconds(int64_t counts);
  static int64_t CounterFrequency();
  // The period in whole counter ticks, rounded to nearest.
  int64_t PeriodTicks() const;
};

// The dialog every sampled block shows: the block dialog with the period row first, the block's
// own rows, the filter rows where it has a filter, and the options last.
class TSampledDialog : public TBlockDialog {
public:
  explicit TSampledDialog(TSampledBlock& block);
  // Caption "Filter", check "Aktivieren", number row "Filter fo [Hz]".
  void AddFilterRows(TFilter& filter);
  // Adds the options, shows the dialog and takes the rows on OK; the modal result.
  int Show();
};

// Limits v to [min, max], testing the maximum first: with min above max the minimum wins.
inline Extended LimitTo(Extended v, Extended min, Extended max) {
  if (v > max) v = max;
  if (v < min) v = min;
  return v;
}

// The symbol of the controllers and transfer elements: a black frame 80 units square (40 left
// and right of the body centre, 54 above and 26 below it) and a red sketch of the block's
// response, given as x, y offsets from the centre.
void PaintResponseSketch(TCanvas& canvas, const TIOBauteil& block, std::initializer_list<int> xy);

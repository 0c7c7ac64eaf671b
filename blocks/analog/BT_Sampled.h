#pragma once
// What the sampled controllers and transfer elements share: the sample period (its stored six
// bytes, its list index and its seconds), the time base, the dialog rows for period, filter and
// options, and the record form of the period.
#include <cstdint>
#include <initializer_list>
#include <string>

#include "core/GrundBT.h"

class TFilter;
class TPropSheet;

// The library page that offers the controllers and transfer elements.
inline constexpr const char* kControlLibraryPage = "Regler.bib";

class TSampledBlock : public TGrundBT {
public:
  explicit TSampledBlock(const TBlockClass& row);

  int SamplePeriodIndex = 0;  // position in the period list
  Extended SamplePeriod = -1; // seconds, from the stored bytes; -1 ("Max") every step
  uint8_t SamplePeriodBytes[6] = {0x81, 0, 0, 0, 0, 0x80};  // as stored

  // Index, bytes and seconds from the list; an index outside it keeps the present period.
  void SetSamplePeriodIndex(int index);
  // A period other than "Max".
  bool Sampled() const { return SamplePeriod > 0; }

protected:
  // Record: the six period bytes, then the 16-bit index, both untagged. Files before version 3
  // count their index 7 lower.
  void WriteSamplePeriod(TWriter& w) const;
  void ReadSamplePeriod(TReader& r, uint8_t fileVersion);

  // The dialog rows, in the order the blocks show them.
  void AddSamplePeriodRow(TPropSheet& sheet, int& index);
  // Caption "Filter", check "Aktivieren", edit "Filter fo [Hz]".
  void AddFilterRows(TPropSheet& sheet, bool& enabled, long double& fo);
  // The options section, only while the simulation is stopped and outside a standalone program.
  void AddOptionRows(TPropSheet& sheet, std::string& label, bool& runtimeEditable);
  // The counter now, its frequency, and counts as seconds.
  static int64_t Now();
  static Extended Seconds(int64_t counts);
  static int64_t CounterFrequency();
  // The period in whole counter ticks, rounded to nearest.
  int64_t PeriodTicks() const;

};

// The symbol of the controllers and transfer elements: a black frame 80 units square (40 left
// and right of the body centre, 54 above and 26 below it) and a red sketch of the block's
// response, given as x, y offsets from the centre.
void PaintResponseSketch(TCanvas& canvas, const TIOBauteil& block, std::initializer_list<int> xy);

// Limits v to [min, max], testing the maximum first: with min above max the minimum wins.
inline Extended LimitTo(Extended v, Extended min, Extended max) {
  if (v > max) v = max;
  if (v < min) v = min;
  return v;
}
inline Extended Clamp(Extended v, Extended limit) {
  if (v > limit) return limit;
  if (v < -limit) return -limit;
  return v;
}

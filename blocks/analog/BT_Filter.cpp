#include "blocks/analog/BT_Filter.h"

#include <cmath>

#include "blocks/analog/AnalogCommon.h"

#include "platform/TimeSource.h"
#include "services/FieldBinding.h"
#include "services/RecordFields.h"

namespace {
constexpr long double kTwoPi = 2.0L * 3.14159265358979323846264338327950288L;

}  // namespace

Extended TFilter::Process(Extended x) {
  if (!Enabled) return x;
  timing::TimeSource& t = timing::Time();
  int64_t now = t.Counter();
  Extended k = (Extended)(now - LastCount) / (Extended)t.Frequency() * Omega;
  LastCount = now;
  // A negative k (a time base that went backwards, a negative corner frequency from a file)
  // would push the stages away from their input; such a step leaves them where they are.
  Extended gain = k > 0 ? -std::expm1(-k) : 0.0L;
  Extended input = x;
  for (Extended& s : Stages) {
    s = analog::Clamp(s + gain * (input - s), kStageLimit);
    input = s;
  }
  return Stages[3];
}

void TFilter::Reset() {
  LastCount = timing::Time().Counter();
  for (Extended& s : Stages) s = 0;
}

Extended TFilter::CornerFrequency() const { return Omega / kTwoPi; }
void TFilter::SetCornerFrequency(Extended fo) { Omega = fo * 2.0L * (kTwoPi / 2.0L); }

const TFieldTable<TFilter>& TFilter::Fields() {
  using F = TFieldOf<TFilter>;
  static const TFieldTable<TFilter> table{
      F::Integer("FilterKind", &TFilter::FilterKind),
      F::Boolean("Enabled", &TFilter::Enabled).CheckRow("Aktivieren"),
      F::Float("Omega", &TFilter::Omega),
      F::Integer("FilterMode", &TFilter::FilterMode),
      F::Integer("StageCount", &TFilter::StageCount),
      F::DialogOnly("CornerFrequency", &TFilter::CornerFrequency, &TFilter::SetCornerFrequency)
          .DecimalRow("Filter")
          .Suffix(" fo [Hz]")
          .WhenChanged(),
  };
  return table;
}

void TFilter::RecordFields(TRecordFields& f) { f.Fields(*this, Fields()); }

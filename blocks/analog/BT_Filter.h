#pragma once
// The four-stage first-order low-pass that the PD and PID controllers, the DT1 element and the
// differentiator put in front of their derivative. Owned by its block.
#include <cstdint>

#include "services/ValueStream.h"

class TRecordFields;
template <class C>
struct TFieldTable;

class TFilter {
public:
  static constexpr long double kStageLimit = 1e20L;

  int32_t FilterKind = 1;  // stored, not used
  bool Enabled = false;    // off: the input passes unchanged
  Extended Omega = 2.0L * 3.14159265358979323846264338327950288L * 10.0L;  // rad/s
  Extended Stages[4] = {0, 0, 0, 0};
  int64_t LastCount = 0;   // counter value of the last filter step
  int32_t FilterMode = 0;  // stored, not used
  int32_t StageCount = 4;  // stored; there are always four stages

  // One filter step at the time source's counter now. Each stage moves towards its input by
  // 1 - e^(-k) of the difference, k = elapsed seconds x Omega: for small k that is the first-order
  // step k, and for any k it never passes its input, so slow steps cannot make it oscillate.
  Extended Process(Extended x);
  // Stages to 0; the time base starts now.
  void Reset();

  // fo in Hz, as the dialogs show it.
  Extended CornerFrequency() const;
  void SetCornerFrequency(Extended fo);

  // The filter record: kind, enabled, omega, mode, stage count, all tagged; the dialog rows
  // "Aktivieren" and the corner frequency (an untouched one keeps its exact omega).
  static const TFieldTable<TFilter>& Fields();
  void RecordFields(TRecordFields& f);
};

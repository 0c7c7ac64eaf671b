#pragma once
// The block of the two-channel oscilloscope. It owns the scope form, which it docks into its
// element when the element is linked, decides in every step whether a capture starts, paces the
// capture by the performance counter (100 samples per screen) and hands the samples to the form.
// Its record carries all of the scope's settings, print settings included.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "blocks/panel/BT_Instrument.h"
#include "panel/instruments/FP_Oszillograph.h"

class TOscillograph;

class TBT_Scope : public TBTInstrument<TOscillograph, TFP_Scope, &TFP_Scope::ScopeForm,
                                       &TFP_Scope::SetScopeForm> {
public:
  static const TBlockClass Row;
  TBT_Scope();
  ~TBT_Scope() override;

  // ---- stored settings: the carrier between the record and the form ----
  int TimebaseIndex = 0;
  int TriggerIndex = 0;
  bool TriggerPositiv = true;
  int RangeAIndex = 0, RangeBIndex = 0;
  Extended TriggerLevel = 0.0001L;
  int FarbStil = 0;
  // ---- capture state ----
  int SampleIndex = 0;
  int CaptureMs = 0;
  Extended LastTriggerValue = 0;
  int64_t SampleStamp = 0;
  int FormLeft = 0, FormTop = 0, FormWidth = 0, FormHeight = 0;

  // The form; null until an element is linked.
  TOscillograph* ScopeForm() const { return form_.get(); }
  TFP_Scope* Scope() const { return InstrumentElement(); }

  void ApplyToForm() override;

  void RecordFields(TRecordFields& f) override;
  static const TFieldTable<TBT_Scope>& Fields();
  void SimStart() override;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;
  void PaintLiveState(TCanvas& canvas) override;

private:
  void FormDocked(TFP_Scope& element) override;
};

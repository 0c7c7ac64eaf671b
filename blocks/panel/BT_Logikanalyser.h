#pragma once
// The block of the eight-channel logic analyser. It owns the analyser form, which it docks into
// its element when the element is linked; every step it evaluates the trigger, and while a
// capture runs it takes the eight data inputs as one sample whenever the selected clock says so:
// every n-th step, every n-th 50 ms tick or at a falling edge of the clock input. Its record
// holds a fixed 260-byte settings block and the print settings.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "blocks/panel/BT_Instrument.h"
#include "panel/instruments/FP_Analyser.h"

class TMyAnalyser;

class TBT_Analyser : public TBTInstrument<TMyAnalyser, TFP_Analyser, &TFP_Analyser::AnalyserForm,
                                          &TFP_Analyser::SetAnalyserForm> {
public:
  static const TBlockClass Row;
  TBT_Analyser();
  ~TBT_Analyser() override;

  // The fixed settings block of the record.
  struct TSettingsBlock {
    std::array<std::string, 8> Names;
    uint8_t ClockSys = 1, ClockTime = 0, ClockExt = 0;
    int16_t SysIndex = 0, TimeIndex = 0;
    int16_t FormLeft = 40, FormTop = 40;
    static constexpr size_t kSize = 260;
    std::array<uint8_t, kSize> Bytes() const;
    // Names longer than their byte can say are a read error.
    void FromBytes(const uint8_t* bytes);
  };

  // ---- capture state ----
  bool LastClk = false;
  bool LastTrig = false;
  int SampleIndex = 0;
  int SkipCounter = 0, SkipTarget = 0;
  int TickCounter = 0, TickTarget = 0;
  uint8_t ClockMode = 0;
  // ---- stored settings ----
  TSettingsBlock Settings;
  int TriggerIndex = 0;
  int FormWidth = 400, FormHeight = 310;
  bool TriggerPositiv = true;
  bool Fill = false;
  std::array<TColor, 8> ChannelColors{};

  TMyAnalyser* AnalyserForm() const { return form_.get(); }
  TFP_Analyser* Analyser() const { return InstrumentElement(); }

  void ApplyToForm() override;

  void RecordFields(TRecordFields& f) override;
  static const TFieldTable<TBT_Analyser>& PrintFields();
  void SimStart() override;
  void TimerTick() override;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;

private:
  // Stored fields := the form's state (or the defaults without a form).
  void RefreshFromForm();
};

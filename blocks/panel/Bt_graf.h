#pragma once
// The y(t) recorder block: samples its four analog inputs on the element's sampling timer and
// appends them to the element's channels; starts and stops recording on falling edges of its
// control inputs or on the element's buttons. With playback it replays the visible part of a
// recording on four analog outputs and reports its state on two logic outputs. At stop it can
// export the recording, at preparation it can read one.
#include <array>
#include <cstdint>

#include "blocks/panel/BT_Front.h"

class TFPGraf;

class TBTGraf : public TBTFront {
public:
  static const TBlockClass Row;
  TBTGraf();
  ~TBTGraf() override;

  bool AllowPlayback = false;
  int64_t SampleCount = 0;
  Extended Interval = 0.1;
  int MinuteCount = 0;
  uint16_t DecimationCounter = 0;
  uint8_t Decimation = 1;
  bool Running = false;
  bool Playing = false;
  bool PrevRec = false, PrevStp = false, PrevPly = false;
  std::array<bool, 4> ChannelConnected{};
  int64_t PlayPosition = 0;

  TFPGraf* Recorder() const;
  void SetAllowPlayback(bool on);

  void Paint(TCanvas& canvas) override;
  const TBlockFields* ClassFields() const override;
  int EditProperties() override;
  void Calculate() override;
  void SimStart() override;
  void NameInputs() override;
  void NameOutputs() override;
  void SimPrepare() override;
  std::string GetTypeName() override;
  void SetElement(TFP_Element* element) override;
  bool AcceptsPinCounts(int inputs, int outputs) const override;

  void IntervalChanged();
  void StartRecording();
  void StartPlayback();
  void StopRun();
  void SampleTick();
  // The name of the automatic export at stop (without folder), or empty without a prefix.
  std::string ExportName() const;

private:
  void StartTimer();
  // The recorder's callbacks into this block and its sample timer are cleared.
  void DetachRecorder();
};

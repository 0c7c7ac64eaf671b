#pragma once
// The stopwatch block: falling edges on "|RUN", "|STP" and "|RST" start, stop and reset its
// element's watch; while it runs "T" is the elapsed time in seconds and "$T" its text. The time
// survives Stop and Start through the retained state.
#include "blocks/panel/BT_Front.h"

class TStopUhr;

class TBTStopUhr : public TBTFront {
public:
  static const TBlockClass Row;
  TBTStopUhr();

  bool LastRun = false, LastStop = false, LastReset = false;

  TStopUhr* Watch() const;
  void StopwatchStart();
  void StopwatchStop();
  void StopwatchReset();

  void SetElement(TFP_Element* element) override;
  void SimStart() override;
  void Calculate() override;
  void StateFields(TStateFields& s) override;

private:
  // "T" := the elapsed seconds rounded to whole milliseconds, "$T" := the time text.
  void ShowStoppedTime();
  void ShowText();
};

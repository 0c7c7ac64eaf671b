#pragma once
// The time switches: a sorted list of switching times drives one logic state by the wall clock.
// The daily switch repeats its times every day; the weekly one (FP_Schaltuhr_woechentlich.h)
// gives each time a weekday. Their blocks arm the schedule at the start and tick it once per
// second; edits from the dialog, the web page or a settings file arm it again at once.
#include <string>

#include "panel/controls/Schaltzeiten.h"
#include "panel/framework/FP_Element.h"
#include "panel/framework/WebPublish.h"

class TTimeSwitch : public TFP_Element {
public:
  TColor TextColor = 0;
  TSwitchTimes SwitchTimes;
  TSchaltZeit NowTime, LastTickTime;
  int NextIndex = 0;
  bool SwitchState = false;
  int ArmedWeekday = 0;
  int Tag = 0;

  bool Weekly() const { return weekly_; }
  // Finds the state the past entries of today (this week) leave and the entry to wait for.
  void RearmSchedule();
  // Once per second: fires the entry that is due, re-arms on a new day or when the clock went
  // back.
  void TickSchedule();
  // Asks for a repaint of the inner area only (the clock text).
  void InvalidateInner();

  void Paint(TCanvas& canvas) override;
  void RecordFields(TRecordFields& f) override;
  static const TFieldTable<TTimeSwitch>& Fields();
  int EditProperties() override;
  void SaveSettings(TIniFile& ini, const std::string& prefix) override;
  bool LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
  void WriteHtmlPage(THtmlLines& lines) override;
  // A submitted text area: one entry a line, "H;M;S;STAT" (weekly "H;M;S;D;STAT"). A field that
  // is no number or out of range refuses the whole text; the result says whether it was taken.
  bool TakeWebSubmit(const std::string& text);
  void ApplyWebSubmit(const std::string& text) override { TakeWebSubmit(text); }
  // One list line of an entry: (weekly: day + ". ") time and action.
  std::string EntryText(const TSchaltZeit& e) const;

protected:
  TTimeSwitch(const TElementClass& row, bool weekly);

private:
  void ReadNow(int weekday);
  bool weekly_;
};

class TTagesSchaltuhr : public TTimeSwitch {
public:
  static const TElementClass Row;
  // 128 x 48, lowered bevel of 2, grey, editable at run time.
  TTagesSchaltuhr() : TTimeSwitch(Row, false) {}
};

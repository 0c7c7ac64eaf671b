#pragma once
// The y(t) recorder element: a strip-chart recorder with four channels that its block feeds with
// one value per channel and sample. It keeps every sample as a (time, value) point, shows the
// channels as four curves on a recorder chart that scrolls while recording, offers zooming,
// paging, printing, a clipboard copy, the GRF text file for export and import, a control bar with
// a timebase choice, a pop-up menu and ten hotkeys. The element owns the recording and the
// timebase; the block owns the sampling clock's use, the pins and the start/stop logic.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "panel/framework/FP_Element.h"
#include "panel/recorders/Schreiber_Graf.h"
#include "panel/recorders/YT_Control.h"
#include "services/Timer.h"

class TIniFile;

// One entry of the timebase table: name and interval in seconds.
struct TTimebase {
  const char* Name;
  double Seconds;
};
inline constexpr TTimebase TimebaseTable[20] = {
    {"1 ms", 0.001}, {"2 ms", 0.002}, {"5 ms", 0.005}, {"10 ms", 0.01},  {"20 ms", 0.02},
    {"50 ms", 0.05}, {"100 ms", 0.1}, {"200 ms", 0.2}, {"500 ms", 0.5},  {"1 s", 1},
    {"2 s", 2},      {"5 s", 5},      {"10 s", 10},    {"30 s", 30},     {"1 min", 60},
    {"2 min", 120},  {"5 min", 300},  {"10 min", 600}, {"20 min", 1200}, {"30 min", 1800}};

// An entry of the element's pop-up menu; tag 0 is a separator.
struct TRecorderMenuItem {
  std::string Caption;
  int Tag = 0;
  bool Enabled = true;
  bool Visible = true;
};

// The file dialog of the load and save commands, run as the desktop's dialog of this request:
// mrOk with the chosen native path in `FileName`, mrCancel when cancelled. Headless: cancelled.
struct TGrfFileRequest {
  bool Save = false;
  std::string Filter, DefaultExt;
  std::string FileName;
};

class TFPGraf : public TFP_Element {
public:
  static const TElementClass Row;
  static constexpr size_t kChannelLimit = 72000;
  static constexpr int kChannels = 4;

  TFPGraf();
  ~TFPGraf() override;

  // ---- fields ----
  double TimeWindow = 0;  // seconds shown while recording; 0 = one sample per pixel column
  double YRangeLow = -10, YRangeHigh = 10;
  std::string YUnit = "mV";
  TChartButton ToggleButton{0, "", ""};
  bool BedienteilSichtbar = true;
  // Per channel the points in time order; references stay valid while points are appended.
  std::array<std::deque<ChartPoint>, kChannels> Channels;
  TGraf Chart;
  double SampleInterval = 0.1;
  std::function<void()> OnIntervalChanged, OnRecord, OnPlay, OnStop;
  bool Running = false;
  bool Playing = false;
  TTimer SampleTimer{10};
  TYT_Control ControlBar;
  std::string ExportPrefix;
  std::string ImportFile;
  bool OverwriteExport = false;
  bool LoadedFromFile = false;
  int64_t LastRepaint = 0;
  int TimebaseIndex = 0;
  std::vector<TRecorderMenuItem> PopupMenu;

  // ---- used by the block ----
  void ClearRecording();
  void AddPoint(int channel, double time, double value);
  int64_t FirstVisibleSample() const;
  int64_t LastVisibleSample() const;
  void AdvanceView(int n);
  void ApplyTimebase();
  void SetInterval(double seconds);
  void SetRecordingState(bool running);
  // Export: atomic; false and a message when the file cannot be written. Import: the file is
  // read and checked first; a file that cannot be read or is not a recorder file gives a message
  // and leaves the chart as it was. Both return whether they succeeded.
  bool ExportGrf(const std::string& fileName);
  bool ImportGrf(const std::string& fileName);
  // The error of the last failed export or import (also shown through the user prompt).
  std::string LastFileError;

  // ---- commands ----
  void ControlButtonClick(int tag);
  void HotkeyAction(int action);
  void HotkeyRelease(int action);
  void TimebaseComboChange();
  void RebuildCurves();
  void ZoomAll();
  void ZoomReset();
  void PageForward();
  void PageBack();
  void CursorReadout();
  void SetBedienteilSichtbar(bool visible);
  void ToggleControlBar() { SetBedienteilSichtbar(!BedienteilSichtbar); }
  void ShowControlBarHints();
  void BuildPopupMenu();
  // Before the pop-up menu shows: "Zoom reset" and "Laden..." only while not running.
  void PopupOpening();
  // The selected item of the pop-up menu.
  void PopupClick(int tag) { ControlButtonClick(tag); }
  TRecorderMenuItem* MenuItem(int tag);

  // ---- element operations ----
  void RecordFields(TRecordFields& f) override;
  int EditProperties() override;
  void SaveSettings(TIniFile& ini, const std::string& prefix) override;
  bool LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
  void SetHintergrundFarbe(TColor c) override;
  void SetBounds(int left, int top, int width, int height) override;

  // ---- web page ----
  // The snapshot with areas over the control bar's buttons, the toggle button and the whole.
  void WriteHtmlExtra(THtmlLines& lines) override;
  void WriteHtmlBody(THtmlLines& lines) override { WriteHtmlExtra(lines); }
  // The title row and the time base form.
  void WriteHtmlPage(THtmlLines& lines) override;
  void HandleWebAction(int code) override;
  void ApplyWebSubmit(const std::string& text) override;

private:
  void Layout();
  void RepaintAll();
  void ApplyTextColor(TColor c);
  static const TFieldTable<TFPGraf>& Fields();
  static const TFieldTable<TFPGraf>& ChartFields();
  std::string GrfText() const;
};

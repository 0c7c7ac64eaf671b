#pragma once
// The front-panel window's record in the project stream: geometry, title, panel pages, options,
// print settings, web settings and window state, read according to the file version.
// `TFrontplatteModel::WriteToProject` and `ReadFromProject` use these; the record can also be
// read into a `TWindowRecord` alone (tools that dump a project).
#include <cstdint>
#include <string>
#include <vector>

#include "core/Geometry.h"
#include "services/Globals.h"
#include "services/ValueStream.h"

class TFrontplatteModel;
class TRecordFields;

inline constexpr int kMaxTitleLength = 50;

struct TWindowRecord {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  std::string Title;
  std::vector<std::string> Tabs;
  int TabIndex = 0;
  bool DlgBtn = false, OpenBtn = false, SaveBtn = false, HelpBtn = false;
  bool SmallTitle = false, Sizeable = false, AutoSave = false;
  std::string HelpFile;
  bool ShowHint = true, HintBtn = false, PrintBtn = false, CopyBtn = false;
  std::string IconFile;
  bool HWBtn = false;
  TColor PanelColor = 0;
  bool InternalBtn = false;
  TPoint PrintOffset, PreviewOffset;
  int PrintZoom = 100;
  Extended PrintScale = 1.0L;
  std::string PrintHeadline;
  bool PrintBlackWhite = false, PrintCentre = true, PrintBackground = false;
  int PrinterIndex = -1, PrintOrientation = 0;
  std::vector<std::string> PrintComment;
  int ToolbarMode = 0;
  std::string WebServerPath;
  int WebPublishMode = 0;
  int WebRefreshSeconds = 5;
  int WindowState = 0;
  bool FullScreen = false;
};

// The record's items in stream order (services/RecordFields.h); reading fills in the defaults of
// the items an old version lacks.
void WindowRecordFields(TWindowRecord& rec, TRecordFields& f);
// All 44 items.
void WriteWindowRecord(const TWindowRecord& rec, TWriter& writer);
// Reads the items the version has into `rec`; items the version lacks keep what `rec` held
// (the window's current values) or take the defaults of old records. Throws EReadError for a
// broken record (a title length beyond 50, impossible counts, a truncated record).
void ReadWindowRecord(TWindowRecord& rec, TReader& reader, uint8_t fileVersion);

// The window's values as a record, and back (without the after-reading steps).
TWindowRecord CaptureWindowRecord(const TFrontplatteModel& window);
void ApplyWindowRecord(TFrontplatteModel& window, const TWindowRecord& rec);

/*
 * Moves the front-panel window's settings between the live window, a plain record and the project
 * stream. One function lists the items in stream order and serves both directions, so reading and
 * writing follow the same layout. Saving captures the window into a record and writes it; loading
 * captures the current values first, lets the stream overwrite what its version has, then applies
 * the result and refreshes the tabs, the run mode and the shown design. A few values live in the
 * program-wide settings, so loading a project changes them for the whole program.
 */
#include "panel/framework/WindowRecord.h"

#include "services/RecordFields.h"

#include "services/RawRecord.h"

#include <algorithm>
#include <cmath>

#include "panel/framework/FrontplModel.h"

// The order of the calls is the file layout, cut by version at 3, 40, 43 and 44. At a cut, reading
// sets defaults for some of the later items and returns; the items not set there keep what `rec`
// held. A new item belongs at the end behind a further cut, because one inserted earlier would
// shift everything after it in existing files.
void WindowRecordFields(TWindowRecord& rec, TRecordFields& f) {
  f.RawInt16("Left", rec.Left);
  f.RawInt16("Top", rec.Top);
  f.RawInt16("Width", rec.Width);
  f.RawInt16("Height", rec.Height);
  f.ShortString("Title", rec.Title, kMaxTitleLength);
  // Before version 3 the record ends with the title. The internal button, the print items, the web
  // items and the window state are not reset here, so they stay as the caller passed them.
  if (!f.Since(3)) {
    if (!f.Reading()) return;
    rec.Tabs.clear();  // one default tab is made when the record is applied
    rec.TabIndex = 0;
    rec.DlgBtn = rec.OpenBtn = rec.SaveBtn = rec.HelpBtn = rec.SmallTitle = false;
    rec.ToolbarMode = 0;
    rec.Sizeable = rec.AutoSave = true;
    rec.HelpFile.clear();
    rec.ShowHint = true;
    rec.HintBtn = rec.PrintBtn = rec.CopyBtn = rec.HWBtn = false;
    rec.IconFile.clear();
    rec.PanelColor = 0xD8E9EC;
    return;
  }
  f.Lines("Tabs", rec.Tabs);
  f.Integer("TabIndex", rec.TabIndex);
  f.Boolean("DlgBtn", rec.DlgBtn);
  f.Boolean("OpenBtn", rec.OpenBtn);
  f.Boolean("SaveBtn", rec.SaveBtn);
  f.Boolean("HelpBtn", rec.HelpBtn);
  f.Boolean("SmallTitle", rec.SmallTitle);
  f.Boolean("Sizeable", rec.Sizeable);
  f.Boolean("AutoSave", rec.AutoSave);
  f.String("HelpFile", rec.HelpFile);
  f.Boolean("ShowHint", rec.ShowHint);
  f.Boolean("HintBtn", rec.HintBtn);
  f.Boolean("PrintBtn", rec.PrintBtn);
  f.Boolean("CopyBtn", rec.CopyBtn);
  f.String("IconFile", rec.IconFile);
  f.Boolean("HWBtn", rec.HWBtn);
  f.RawColour("PanelColor", rec.PanelColor);
  // Versions 3 to 39 end with the panel colour. Just the internal button gets a default; print
  // settings, toolbar mode, web settings and window state keep the values already in `rec`.
  if (!f.Since(40)) {
    if (f.Reading()) rec.InternalBtn = false;
    return;
  }
  f.Boolean("InternalBtn", rec.InternalBtn);
  f.Integer("PrintOffset X", rec.PrintOffset.X);
  f.Integer("PrintOffset Y", rec.PrintOffset.Y);
  f.Integer("PreviewOffset X", rec.PreviewOffset.X);
  f.Integer("PreviewOffset Y", rec.PreviewOffset.Y);
  f.Integer("PrintZoom", rec.PrintZoom);
  f.Float("PrintScale", rec.PrintScale);
  f.String("PrintHeadline", rec.PrintHeadline);
  f.Boolean("PrintBlackWhite", rec.PrintBlackWhite);
  f.Boolean("PrintCentre", rec.PrintCentre);
  f.Boolean("PrintBackground", rec.PrintBackground);
  f.Integer("PrinterIndex", rec.PrinterIndex);
  f.Integer("PrintOrientation", rec.PrintOrientation);
  f.Lines("PrintComment", rec.PrintComment);
  f.Integer("ToolbarMode", rec.ToolbarMode);
  // A version 41 file, for example, is read up to the toolbar mode and then gets publish mode 0, a
  // refresh of 5 seconds and window state 0.
  if (!f.Since(43)) {
    if (!f.Reading()) return;
    // No separator is put between the two parts, so `ProgramDir` has to end with one.
    rec.WebServerPath = ProgramSettings().ProgramDir + "QDWebServer\\QDWebServer10.exe";
    rec.WebPublishMode = 0;
    rec.WebRefreshSeconds = 5;
    rec.WindowState = 0;
    rec.FullScreen = false;
    return;
  }
  f.String("WebServerPath", rec.WebServerPath);
  f.Integer("WebPublishMode", rec.WebPublishMode);
  f.Integer("WebRefreshSeconds", rec.WebRefreshSeconds);
  // Version 43 has the web items but no window state, so such a window opens with state 0 and not
  // in full screen.
  if (!f.Since(44)) {
    if (!f.Reading()) return;
    rec.WindowState = 0;
    rec.FullScreen = false;
    return;
  }
  f.Integer("WindowState", rec.WindowState);
  f.Boolean("FullScreen", rec.FullScreen);
}

void WriteWindowRecord(const TWindowRecord& rec, TWriter& w) {
  // The shared field list takes a non-const record because reading fills it, hence the copy.
  TWindowRecord copy = rec;
  TRecordFields f(w);
  WindowRecordFields(copy, f);
}

// Fills `rec` in place, so a read that throws midway leaves it partly overwritten.
void ReadWindowRecord(TWindowRecord& rec, TReader& r, uint8_t v) {
  TRecordFields f(r, v);
  WindowRecordFields(rec, f);
}

TWindowRecord CaptureWindowRecord(const TFrontplatteModel& w) {
  TWindowRecord rec;
  rec.Left = w.WindowBounds.Left;
  rec.Top = w.WindowBounds.Top;
  rec.Width = w.WindowBounds.Width;
  rec.Height = w.WindowBounds.Height;
  rec.Title = w.Title;
  rec.Tabs = w.Tabs.Tabs;
  rec.TabIndex = w.Tabs.TabIndex;
  rec.DlgBtn = w.DlgBtnOption;
  rec.OpenBtn = w.OpenBtnOption;
  rec.SaveBtn = w.SaveBtnOption;
  rec.HelpBtn = w.HelpBtnOption;
  rec.SmallTitle = w.SmallTitle;
  rec.Sizeable = w.Sizeable;
  rec.AutoSave = w.AutoSave;
  rec.HelpFile = w.HelpFile;
  rec.ShowHint = w.ShowHint;
  rec.HintBtn = w.HintBtnOption;
  rec.PrintBtn = w.PrintBtnOption;
  rec.CopyBtn = w.CopyBtnOption;
  rec.IconFile = w.IconFile;
  rec.HWBtn = w.HWBtnOption;
  // Taken from the program settings, like the web server path and the refresh time below; the
  // window has no copy of its own.
  rec.PanelColor = ProgramSettings().PanelColor;
  rec.InternalBtn = w.InternalBtnOption;
  rec.PrintOffset = w.PrintOffset;
  rec.PreviewOffset = w.PreviewOffset;
  rec.PrintZoom = w.PrintZoom;
  rec.PrintScale = w.PrintScale;
  rec.PrintHeadline = w.PrintHeadline;
  rec.PrintBlackWhite = w.PrintBlackWhite;
  rec.PrintCentre = w.PrintCentre;
  rec.PrintBackground = w.PrintBackground;
  rec.PrinterIndex = w.PrinterIndex;
  rec.PrintOrientation = w.PrintOrientation;
  rec.PrintComment = w.PrintComment;
  rec.ToolbarMode = w.ToolbarMode;
  rec.WebServerPath = ProgramSettings().WebServerPath;
  rec.WebPublishMode = w.WebPublishMode;
  rec.WebRefreshSeconds = ProgramSettings().WebRefreshSeconds;
  rec.WindowState = w.WindowState;
  rec.FullScreen = w.FullScreen;
  return rec;
}

void ApplyWindowRecord(TFrontplatteModel& w, const TWindowRecord& rec) {
  w.WindowBounds = TWindowBounds{rec.Left, rec.Top, rec.Width, rec.Height};
  // The record holds one rectangle, which serves as both the current and the normal bounds.
  w.NormalBounds = w.WindowBounds;
  w.SetTitle(rec.Title);
  // The tabs are rebuilt before the index is set, since the index is checked against their new
  // count: with three tabs a stored 3 selects page 0.
  w.Tabs.Clear();
  if (rec.Tabs.empty()) {
    w.Tabs.Add(w.RootDesign->DefaultPanelName());
  } else {
    for (const auto& t : rec.Tabs) w.Tabs.Add(t);
  }
  // A stored index outside the tabs shows the first page.
  w.Tabs.SetTabIndex(rec.TabIndex >= 0 && rec.TabIndex < w.Tabs.Count() ? rec.TabIndex : 0);
  w.DlgBtnOption = rec.DlgBtn;
  w.OpenBtnOption = rec.OpenBtn;
  w.SaveBtnOption = rec.SaveBtn;
  w.HelpBtnOption = rec.HelpBtn;
  w.SmallTitle = rec.SmallTitle;
  w.Sizeable = rec.Sizeable;
  w.AutoSave = rec.AutoSave;
  w.HelpFile = rec.HelpFile;
  w.ShowHint = rec.ShowHint;
  // The hint button's pressed state is not stored; it follows `ShowHint`.
  w.HintBtnDown = rec.ShowHint;
  w.HintBtnOption = rec.HintBtn;
  w.PrintBtnOption = rec.PrintBtn;
  w.CopyBtnOption = rec.CopyBtn;
  w.HWBtnOption = rec.HWBtn;
  ProgramSettings().PanelColor = rec.PanelColor;
  w.InternalBtnOption = rec.InternalBtn;
  w.PrintOffset = rec.PrintOffset;
  w.PreviewOffset = rec.PreviewOffset;
  w.PrintZoom = rec.PrintZoom;
  // A scale that is no positive number would make the printout vanish.
  double scale = (double)rec.PrintScale;
  // The test runs on the value after conversion to double, so a stored scale too small for a
  // double becomes 0 and is replaced by 1.0 as well.
  w.PrintScale = std::isfinite(scale) && scale > 0 ? scale : 1.0;
  w.PrintHeadline = rec.PrintHeadline;
  w.PrintBlackWhite = rec.PrintBlackWhite;
  w.PrintCentre = rec.PrintCentre;
  w.PrintBackground = rec.PrintBackground;
  w.PrinterIndex = rec.PrinterIndex;
  w.PrintOrientation = rec.PrintOrientation;
  w.PrintComment = rec.PrintComment;
  // Out-of-range numbers move to the nearest limit: 5 becomes 2 and -1 becomes 0. The refresh time
  // below is limited the same way, so 7200 seconds become 3600.
  w.ToolbarMode = std::clamp(rec.ToolbarMode, 0, 2);
  ProgramSettings().WebServerPath = rec.WebServerPath;
  ProgramSettings().WebRefreshSeconds = std::clamp(rec.WebRefreshSeconds, 0, 3600);
  // Unlike the toolbar mode, a state outside 0 to 2 falls back to 0 and not to the nearest limit,
  // so 3 gives 0.
  w.WindowState = rec.WindowState >= 0 && rec.WindowState <= 2 ? rec.WindowState : 0;
  w.FullScreen = rec.FullScreen;
  w.SetIcon(rec.IconFile);
  w.SetWebPublishMode(rec.WebPublishMode);
  // Both handlers are optional and run last, so they see the window with every value of the record
  // in place.
  if (w.OnOptionsChanged) w.OnOptionsChanged();
  if (w.OnGeometryChanged) w.OnGeometryChanged();
}

void TFrontplatteModel::WriteToProject(TStream&, TWriter& writer) {
  WriteWindowRecord(CaptureWindowRecord(*this), writer);
}

void TFrontplatteModel::ReadFromProject(TStream&, TReader& reader, uint8_t fileVersion) {
  // Starting from the window's current values is what lets items missing in an old file stay
  // unchanged. The record is local, so if reading throws, the window has not been touched.
  TWindowRecord rec = CaptureWindowRecord(*this);
  ReadWindowRecord(rec, reader, fileVersion);
  ApplyWindowRecord(*this, rec);
  // Applied values alone do not finish the load: the tab change, the run mode and the design are
  // run again on the new state. `ShownDesign` must not be null here.
  Tabs.Change();
  SetRunMode(RunMode);
  ShowDesign(*ShownDesign);
}

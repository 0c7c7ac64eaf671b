#include "panel/framework/WindowRecord.h"

#include "services/RawRecord.h"

#include <algorithm>
#include <cmath>

#include "panel/framework/FrontplModel.h"

namespace {

[[noreturn]] void Invalid() { throw EReadError(kInvalidValueMsg); }


}  // namespace

void WriteWindowRecord(const TWindowRecord& rec, TWriter& w) {
  rawrec::WriteInt16(w, rec.Left);
  rawrec::WriteInt16(w, rec.Top);
  rawrec::WriteInt16(w, rec.Width);
  rawrec::WriteInt16(w, rec.Height);
  // The title in a fixed field: length byte and 50 character bytes.
  uint8_t title[1 + kMaxTitleLength] = {};
  size_t n = std::min(rec.Title.size(), (size_t)kMaxTitleLength);
  title[0] = (uint8_t)n;
  std::copy(rec.Title.begin(), rec.Title.begin() + n, title + 1);
  w.Write(title, sizeof title);
  rawrec::WriteLines(w, rec.Tabs);
  w.WriteInteger((int32_t)rec.TabIndex);
  w.WriteBoolean(rec.DlgBtn);
  w.WriteBoolean(rec.OpenBtn);
  w.WriteBoolean(rec.SaveBtn);
  w.WriteBoolean(rec.HelpBtn);
  w.WriteBoolean(rec.SmallTitle);
  w.WriteBoolean(rec.Sizeable);
  w.WriteBoolean(rec.AutoSave);
  w.WriteString(rec.HelpFile);
  w.WriteBoolean(rec.ShowHint);
  w.WriteBoolean(rec.HintBtn);
  w.WriteBoolean(rec.PrintBtn);
  w.WriteBoolean(rec.CopyBtn);
  w.WriteString(rec.IconFile);
  w.WriteBoolean(rec.HWBtn);
  rawrec::WriteInt32(w, rec.PanelColor);
  w.WriteBoolean(rec.InternalBtn);
  w.WriteInteger((int32_t)rec.PrintOffset.X);
  w.WriteInteger((int32_t)rec.PrintOffset.Y);
  w.WriteInteger((int32_t)rec.PreviewOffset.X);
  w.WriteInteger((int32_t)rec.PreviewOffset.Y);
  w.WriteInteger((int32_t)rec.PrintZoom);
  w.WriteFloat(rec.PrintScale);
  w.WriteString(rec.PrintHeadline);
  w.WriteBoolean(rec.PrintBlackWhite);
  w.WriteBoolean(rec.PrintCentre);
  w.WriteBoolean(rec.PrintBackground);
  w.WriteInteger((int32_t)rec.PrinterIndex);
  w.WriteInteger((int32_t)rec.PrintOrientation);
  rawrec::WriteLines(w, rec.PrintComment);
  w.WriteInteger((int32_t)rec.ToolbarMode);
  w.WriteString(rec.WebServerPath);
  w.WriteInteger((int32_t)rec.WebPublishMode);
  w.WriteInteger((int32_t)rec.WebRefreshSeconds);
  w.WriteInteger((int32_t)rec.WindowState);
  w.WriteBoolean(rec.FullScreen);
}

void ReadWindowRecord(TWindowRecord& rec, TReader& r, uint8_t v) {
  rec.Left = rawrec::ReadInt16(r);
  rec.Top = rawrec::ReadInt16(r);
  rec.Width = rawrec::ReadInt16(r);
  rec.Height = rawrec::ReadInt16(r);
  uint8_t title[1 + kMaxTitleLength];
  r.Read(title, sizeof title);
  if (title[0] > kMaxTitleLength) Invalid();
  rec.Title.assign((const char*)title + 1, title[0]);

  if (v < 3) {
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
  rec.Tabs = rawrec::ReadLines(r);
  rec.TabIndex = r.ReadInteger();
  rec.DlgBtn = r.ReadBoolean();
  rec.OpenBtn = r.ReadBoolean();
  rec.SaveBtn = r.ReadBoolean();
  rec.HelpBtn = r.ReadBoolean();
  rec.SmallTitle = r.ReadBoolean();
  rec.Sizeable = r.ReadBoolean();
  rec.AutoSave = r.ReadBoolean();
  rec.HelpFile = r.ReadString();
  rec.ShowHint = r.ReadBoolean();
  rec.HintBtn = r.ReadBoolean();
  rec.PrintBtn = r.ReadBoolean();
  rec.CopyBtn = r.ReadBoolean();
  rec.IconFile = r.ReadString();
  rec.HWBtn = r.ReadBoolean();
  rec.PanelColor = rawrec::ReadInt32(r);
  if (v < 40) {
    rec.InternalBtn = false;
    return;
  }
  rec.InternalBtn = r.ReadBoolean();
  rec.PrintOffset.X = r.ReadInteger();
  rec.PrintOffset.Y = r.ReadInteger();
  rec.PreviewOffset.X = r.ReadInteger();
  rec.PreviewOffset.Y = r.ReadInteger();
  rec.PrintZoom = r.ReadInteger();
  rec.PrintScale = r.ReadFloat();
  rec.PrintHeadline = r.ReadString();
  rec.PrintBlackWhite = r.ReadBoolean();
  rec.PrintCentre = r.ReadBoolean();
  rec.PrintBackground = r.ReadBoolean();
  rec.PrinterIndex = r.ReadInteger();
  rec.PrintOrientation = r.ReadInteger();
  rec.PrintComment = rawrec::ReadLines(r);
  rec.ToolbarMode = r.ReadInteger();
  if (v < 43) {
    rec.WebServerPath = ProgramDir + "QDWebServer\\QDWebServer10.exe";
    rec.WebPublishMode = 0;
    rec.WebRefreshSeconds = 5;
    rec.WindowState = 0;
    rec.FullScreen = false;
    return;
  }
  rec.WebServerPath = r.ReadString();
  rec.WebPublishMode = r.ReadInteger();
  rec.WebRefreshSeconds = r.ReadInteger();
  if (v < 44) {
    rec.WindowState = 0;
    rec.FullScreen = false;
    return;
  }
  rec.WindowState = r.ReadInteger();
  rec.FullScreen = r.ReadBoolean();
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
  rec.PanelColor = PanelColor;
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
  rec.WebServerPath = WebServerPath;
  rec.WebPublishMode = w.WebPublishMode;
  rec.WebRefreshSeconds = WebRefreshSeconds;
  rec.WindowState = w.WindowState;
  rec.FullScreen = w.FullScreen;
  return rec;
}

void ApplyWindowRecord(TFrontplatteModel& w, const TWindowRecord& rec) {
  w.WindowBounds = TWindowBounds{rec.Left, rec.Top, rec.Width, rec.Height};
  w.NormalBounds = w.WindowBounds;
  w.SetTitle(rec.Title);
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
  w.HintBtnDown = rec.ShowHint;
  w.HintBtnOption = rec.HintBtn;
  w.PrintBtnOption = rec.PrintBtn;
  w.CopyBtnOption = rec.CopyBtn;
  w.HWBtnOption = rec.HWBtn;
  PanelColor = rec.PanelColor;
  w.InternalBtnOption = rec.InternalBtn;
  w.PrintOffset = rec.PrintOffset;
  w.PreviewOffset = rec.PreviewOffset;
  w.PrintZoom = rec.PrintZoom;
  // A scale that is no positive number would make the printout vanish.
  double scale = (double)rec.PrintScale;
  w.PrintScale = std::isfinite(scale) && scale > 0 ? scale : 1.0;
  w.PrintHeadline = rec.PrintHeadline;
  w.PrintBlackWhite = rec.PrintBlackWhite;
  w.PrintCentre = rec.PrintCentre;
  w.PrintBackground = rec.PrintBackground;
  w.PrinterIndex = rec.PrinterIndex;
  w.PrintOrientation = rec.PrintOrientation;
  w.PrintComment = rec.PrintComment;
  w.ToolbarMode = std::clamp(rec.ToolbarMode, 0, 2);
  WebServerPath = rec.WebServerPath;
  WebRefreshSeconds = std::clamp(rec.WebRefreshSeconds, 0, 3600);
  w.WindowState = rec.WindowState >= 0 && rec.WindowState <= 2 ? rec.WindowState : 0;
  w.FullScreen = rec.FullScreen;
  w.SetIcon(rec.IconFile);
  w.SetWebPublishMode(rec.WebPublishMode);
  if (w.OnOptionsChanged) w.OnOptionsChanged();
  if (w.OnGeometryChanged) w.OnGeometryChanged();
}

void TFrontplatteModel::WriteToProject(TStream&, TWriter& writer) {
  WriteWindowRecord(CaptureWindowRecord(*this), writer);
}

void TFrontplatteModel::ReadFromProject(TStream&, TReader& reader, uint8_t fileVersion) {
  TWindowRecord rec = CaptureWindowRecord(*this);
  ReadWindowRecord(rec, reader, fileVersion);
  ApplyWindowRecord(*this, rec);
  Tabs.Change();
  SetRunMode(RunMode);
  ShowDesign(*ShownDesign);
}

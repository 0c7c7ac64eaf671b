/*
 * Drives the front panel window apart from any real window: it owns the tree of nested designs,
 * the page tabs, the hint box and the options, and reports changes to its host through optional
 * callbacks. The mode switch computes a tool state and marks the designs as editing or running;
 * showing a design then moves it into the scroll box and enables what must take the mouse, so it
 * has to follow a mode change. Page changes go through the tabs, whose change handler updates the
 * shown design. Grid, colour, root name and standalone mode live in the global settings, which
 * other code shares. The last part works out how the panel is placed on the printer page and in
 * its preview, where the preview decides the offset used for printing.
 */
#include "panel/framework/FrontplModel.h"

#include <algorithm>
#include <cmath>

#include "panel/framework/ElementClasses.h"
#include "platform/Cp1252.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "services/Globals.h"
#include "services/Helpers.h"
#include "services/Props.h"
#include "services/PropsLink.h"
#include "services/Translate.h"

namespace {

// Panel numbers of the activation message have 12 bits; more pages than that are never made.
constexpr int kMaxPages = 4096;

// The four arrow codes are contiguous, 37 to 40, and the range test in KeyDown relies on that.
constexpr uint16_t VK_ESCAPE = 27, VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40;
// F2 to F8 are written as VK_F1 + n; the highest, VK_F1 + 7 = 119, lies directly below VK_F9.
constexpr uint16_t VK_F1 = 112, VK_F9 = 120;

// A key the translation table lacks is shown in German rather than as "???".
std::string Tr(const char* key) {
  std::string t = Translate(key);
  return t == "???" ? std::string(key) : t;
}

// Visits nested designs depth first, each before its own children. The design passed in is not
// visited itself, and fn must not add or remove elements, since the lists are being iterated.
void ForEachDesign(TDesign& d, const std::function<void(TDesign&)>& fn) {
  for (TFP_Element* e : d.Elements())
    if (auto* sub = dynamic_cast<TDesign*>(e)) {
      fn(*sub);
      ForEachDesign(*sub, fn);
    }
}

}  // namespace

// The constructor calls this before it creates the root design.
void RegisterFrontPanelClasses() {
  RegisterDesignClass();
  RegisterDecorationClasses();
  RegisterAllElementClasses();
}

// ---------------------------------------------------------------------------------------------
// The hint box

THintBox::THintBox() {
  SetVisible(false);
  SetEnabled(false);
  StoreBounds(0, 0, 0, 0);
}

// Splits the text at carriage returns and sizes the box to fit. Unchanged text returns early, so
// the box keeps its lines and size.
void THintBox::SetHintText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  std::string t = text;
  // A single closing return is dropped, so "A\r" gives one line. With more than one return nothing
  // is dropped: "A\rB\r" gives three lines, the last one empty.
  if (!t.empty() && t.back() == '\r' && std::count(t.begin(), t.end(), '\r') == 1) t.pop_back();
  lines_.clear();
  size_t start = 0;
  for (;;) {
    size_t cr = t.find('\r', start);
    // The rest of the text after the last return is also a line, so there is at least one line
    // even for empty text.
    lines_.push_back(t.substr(start, cr == std::string::npos ? std::string::npos : cr - start));
    if (cr == std::string::npos) break;
    start = cr + 1;
  }
  auto measure = [this](const std::string& s) {
    // Without a measuring callback, 7 pixels per character and a height of 14 are assumed.
    return MeasureText ? MeasureText(s) : TSize{7 * (int)s.size(), 14};
  };
  int w = 0, lineH = measure("Ag").cy;
  for (const auto& l : lines_) w = std::max(w, measure(l).cx);
  // The extra pixels are the margins around the text. With the assumed sizes, the lines "Hello"
  // and "Hi" give a width of 35 + 7 = 42 and a height of 5 + 2 * 14 = 33.
  SetBounds(Left(), Top(), w + 7, 5 + (int)lines_.size() * lineH);
  Invalidate();
}

void THintBox::Paint(TCanvas& canvas) {
  constexpr TColor kInfoBk = 0xE1FFFF;  // the tooltip background
  canvas.Pen = TPen{0x808080, 0};
  canvas.Brush = TBrush{kInfoBk, TBrushStyle::bsSolid};
  canvas.Rectangle(TRect{0, 0, Width() - 1, Height() - 1});
  canvas.Pen = TPen{clBlack, 1};
  // Darkens the bottom and right edges, starting 2 pixels in, so that the box seems to stand out
  // from the panel.
  TPoint shadow[3] = {{2, Height() - 1}, {Width() - 1, Height() - 1}, {Width() - 1, 2}};
  canvas.Polyline(shadow, 3);
  canvas.Font = TFont{};
  canvas.Font.Name = "Arial";
  canvas.Font.Height = -12;
  // A clear brush keeps the text output from filling its own background over the box.
  canvas.Brush.Style = TBrushStyle::bsClear;
  int lineH = canvas.TextHeight("Ag");
  for (size_t i = 0; i < lines_.size(); ++i) canvas.TextOut(3, 2 + (int)i * lineH, lines_[i]);
}

// ---------------------------------------------------------------------------------------------
// Creation

TFrontplatteModel::TFrontplatteModel() {
  // The model registers itself and its hidden panel in the global run state; the destructor takes
  // both entries back.
  RunState().FrontPanelWindow = this;
  HiddenPanel.SetVisible(false);
  HiddenPanel.SetEnabled(false);
  RunState().ParkingPanel = &HiddenPanel;
  ProgramSettings().GridSize = 16;
  ProgramSettings().GridVisible = false;
  ProgramSettings().GridColor = 0x808080;
  Title = ByLanguage("Frontplatte", "Front panel", "Panneau de contr\xF4le");
  ProgramSettings().WebServerPath = ProgramSettings().ProgramDir + "QDWebServer\\QDWebServer10.exe";

  RegisterFrontPanelClasses();
  ProgramSettings().PanelColor = kDefaultPanelColor;
  ScrollBox.SetColor(ProgramSettings().PanelColor);
  ScrollBox.SetShowHint(ShowHint);
  ScrollBox.SetBounds(0, 0, WindowBounds.Width, WindowBounds.Height);

  RootDesign = std::make_unique<TDesign>();
  RootDesign->SetParent(&ScrollBox);
  RootDesign->SetisEditing(true);
  RootDesign->CanMoveToPanel = true;
  RootDesign->TabControl = &Tabs;
  RootDesign->ElementName = Title;
  ProgramSettings().RootDesignName = Title;
  // Set before the tabs are filled, because TabChanged and SetRunMode work on the shown design and
  // skip that work while it is null.
  ShownDesign = RootDesign.get();
  Tabs.OnChange = [this] { TabChanged(); };
  Tabs.Clear();
  Tabs.Add(RootDesign->DefaultPanelName());
  Tabs.SetTabIndex(0);

  HintBox.SetParent(&ScrollBox);
  NormalBounds = WindowBounds;
  RunMode = true;
  SetRunMode(false);
  // Must come after SetRunMode, which leaves the designs disabled for editing; this call enables
  // the root design again and attaches it as the shown one.
  ShowDesign(*RootDesign);
}

TFrontplatteModel::~TFrontplatteModel() {
  // The designs are destroyed first, while the parking panel and this window are still registered
  // in the run state.
  RootDesign.reset();
  // Each entry is cleared only if it still points to this object, so a model registered later
  // keeps its own.
  if (RunState().ParkingPanel == &HiddenPanel) RunState().ParkingPanel = nullptr;
  if (RunState().FrontPanelWindow == this) RunState().FrontPanelWindow = nullptr;
}

void TFrontplatteModel::SetTitle(const std::string& title) {
  Title = title;
  RootDesign->ElementName = title;
  ProgramSettings().RootDesignName = title;
  // While a sub-panel is shown, the caption carries that sub-panel's name and must not be replaced
  // by the title.
  if (ShownDesign == RootDesign.get()) {
    Caption = Title;
    if (OnCaptionChanged) OnCaptionChanged();
  }
}

// ---------------------------------------------------------------------------------------------
// Modes

void TFrontplatteModel::SetRunMode(bool running) {
  // There is no test for an unchanged mode: SetupDialog passes the current mode again to apply
  // changed options.
  if (!running) RunState().TransparencyRefreshPending = true;
  RunMode = running;
  UpdateToolButtons();
  if (ShownDesign) ShownDesign->RefreshTransparency();
}

void TFrontplatteModel::UpdateToolButtons() {
  const bool editing = Editing();
  TToolState s;
  // The border style is decided in steps, and later ones override earlier ones. A fixed-size panel
  // at run time starts as bsSingle, becomes bsToolWindow with the small title, and ends as bsNone
  // if full screen is on.
  TBorderStyle bs =
      (editing || (RunMode && Sizeable)) ? TBorderStyle::bsSizeable : TBorderStyle::bsSingle;
  if (SmallTitle) {
    if (Sizeable || editing) bs = TBorderStyle::bsSizeToolWin;
    if (!Sizeable && (RunMode || ProgramSettings().StandaloneMode)) bs = TBorderStyle::bsToolWindow;
  }
  // While editing outside standalone mode, full screen has no effect, so the window keeps its
  // frame.
  if (FullScreen && (ProgramSettings().StandaloneMode || RunMode)) bs = TBorderStyle::bsNone;
  s.BorderStyle = bs;
  s.MinMaxButtons = (Sizeable && !FullScreen) || editing;

  if ((!FullScreen && bs == TBorderStyle::bsNone) ||
      (!RunMode && !ProgramSettings().StandaloneMode)) {
    // Editing outside standalone mode happens in a normal window. Its bounds go back to
    // NormalBounds unless AutoSave is on, which leaves the current ones in place.
    WindowState = wsNormal;
    if (!AutoSave) WindowBounds = NormalBounds;
  }
  if (bs == TBorderStyle::bsNone) WindowState = wsMaximized;

  // Open, Save and Hint need both their option and run mode. The buttons after them follow their
  // option at run time but are shown regardless of it while editing.
  s.OpenBtn = OpenBtnOption && RunMode;
  s.SaveBtn = SaveBtnOption && RunMode;
  s.HintBtn = HintBtnOption && RunMode;
  s.DlgBtn = DlgBtnOption || editing;
  s.HelpBtn = HelpBtnOption || editing;
  s.HWBtn = HWBtnOption || editing;
  s.PrintBtn = PrintBtnOption || editing;
  s.CopyBtn = CopyBtnOption || editing;
  s.InternalBtn = InternalBtnOption || editing;
  s.StatusbarVisible = editing;
  s.TabPopup = !RunMode && !ProgramSettings().StandaloneMode;

  // When editing, this disables all designs including the root, so ShowDesign has to run before
  // the shown design can take the mouse again.
  SetDesignEditing(editing, *RootDesign);
  RootDesign->SetTop(0);
  // The splitter appears only at run time and on the root design, whatever the button options say.
  // TabsVisible is the value last stored by ShowDesign or TabChanged.
  bool toolbarHasContent = (s.SaveBtn || s.OpenBtn || TabsVisible || s.HelpBtn || s.DlgBtn ||
                            s.PrintBtn || s.CopyBtn || s.HWBtn) &&
                           ShownDesign == RootDesign.get() && RunMode;
  s.SplitterVisible = toolbarHasContent;
  ToolState = s;
  if (OnToolStateChanged) OnToolStateChanged();
  if (OnGeometryChanged) OnGeometryChanged();
}

// Works from the innermost designs outwards and sets the enabled state to the opposite of editing
// on each.
void TFrontplatteModel::SetDesignEditing(bool editing, TDesign& design) {
  for (TFP_Element* e : design.Elements())
    if (auto* sub = dynamic_cast<TDesign*>(e)) SetDesignEditing(editing, *sub);
  design.SetisEditing(editing);
  design.SetEnabled(!editing);
}

// Affects only the designs nested below the given one; its own enabled state stays as it is.
void TFrontplatteModel::SetDesignTreeEnabled(TDesign& design, bool enabled) {
  ForEachDesign(design, [&](TDesign& d) { d.SetEnabled(enabled); });
}

void TFrontplatteModel::ShowDesign(TDesign& d) {
  // A disabled design takes the mouse from every element on it. While the panel runs no design
  // needs the mouse for itself, so designs are disabled only for editing: elements on nested
  // sub-panels stay operable at run time.
  if (ProgramSettings().StandaloneMode)
    ForEachDesign(*RootDesign, [](TDesign& x) { x.SetVisible(!IsEmptyDesign(x)); });
  // The owners up to the root are enabled too, because a disabled one would take the mouse from
  // the design shown.
  for (TDesign* a = d.Design; a; a = a->Design) a->SetEnabled(true);
  for (TFP_Element* e : d.Elements())
    if (auto* child = dynamic_cast<TDesign*>(e)) {
      child->SetEnabled(true);
      child->SetVisible(!IsEmptyDesign(*child));
      // Direct children stay enabled while editing, but the designs inside them are disabled.
      // Empty children have been hidden just above.
      if (Editing()) SetDesignTreeEnabled(*child, false);
    }
  d.SetEnabled(true);
  d.SetVisible(true);

  // The design shown before goes back to its own parent. This is skipped if the same design is
  // shown again, as SetupDialog does to apply new options.
  if (ShownSubDesign && ShownSubDesign != &d) {
    TDesign* old = ShownSubDesign;
    old->Deselect(-1);
    old->RenumberZOrder();
    old->RestoreZOrder();
    // A design without an owner, such as the root, has no stored parent and stays in the scroll
    // box.
    TPanelControl* back = SubDesignParent ? SubDesignParent : &ScrollBox;
    old->SetParent(back);
    // Restored after the parent is set, because the bounds were taken relative to that parent.
    const TWindowBounds& b = SubDesignBounds;
    old->SetBounds(b.Left, b.Top, b.Width, b.Height);
  }
  if (ShownSubDesign != &d) {
    // A sub-panel selected on its parent's design leaves its frame before it moves.
    if (d.Design) d.Design->DeselectElement(d);
    ShownSubDesign = &d;
    SubDesignParent = d.Design;
    // Must be taken before SetBounds below stretches the design over the scroll box; otherwise the
    // sub-panel would return to its parent with the wrong size.
    SubDesignBounds = TWindowBounds{d.Left(), d.Top(), d.Width(), d.Height()};
    d.SetParent(&ScrollBox);
  }
  if (FullScreen && &d == RootDesign.get()) {
    // In full screen the root takes its size from the screen, and clearing the flag keeps
    // ClientResized from fitting it to the client area.
    ShownDesignAligned = false;
    d.SetBounds(d.Left(), d.Top(), ScreenSize.cx, ScreenSize.cy - 2);
  } else {
    ShownDesignAligned = true;
    d.SetBounds(0, 0, ScrollBox.Width(), ScrollBox.Height());
  }
  d.RestoreZOrder();
  // Has to be set before Tabs.Change below, since TabChanged acts on the shown design.
  ShownDesign = &d;
  // The design was just moved and reordered in the same scroll box and could otherwise cover the
  // hint box.
  HintBox.BringToFront();

  if (&d == RootDesign.get()) {
    d.OnProperties = [this](TDesign&) { SetupDialog(); };
    Caption = Title;
  } else {
    Caption = cp1252::Upper(d.ElementName);
  }
  if (OnCaptionChanged) OnCaptionChanged();
  TabsVisible = Tabs.Count() > 1 && &d == RootDesign.get();
  // For a sub-panel the tab index is set to the page it lies on, while the tabs themselves are
  // hidden.
  if (&d != RootDesign.get()) Tabs.SetTabIndex(d.FrontplattenNR);
  if (OnToolStateChanged) OnToolStateChanged();
  Tabs.Change();
  d.RefreshTransparency();
}

void TFrontplatteModel::ClientResized(int width, int height) {
  ScrollBox.SetBounds(0, 0, width, height);
  if (ShownDesign && ShownDesignAligned) ShownDesign->SetBounds(0, 0, width, height);
  // Set even when the design is not aligned and its bounds were left alone.
  if (ShownDesign) ShownDesign->ResizePending = true;
}

// ---------------------------------------------------------------------------------------------
// Elements and pages

void TFrontplatteModel::ClearElements() {
  // The selection is dropped first so that it holds none of the elements about to be deleted. The
  // loop reads the list anew each time because DeleteElement shortens it.
  RootDesign->Deselect(-1);
  while (!RootDesign->Elements().empty()) RootDesign->DeleteElement(*RootDesign->Elements().back());
}

// Adds pages until the highest page number used by an element has a tab; it never removes any.
// With two tabs and an element on page number 3, two tabs are added and the last becomes active. A
// root without elements still gets one page.
void TFrontplatteModel::CheckeFrontplattenNummern() {
  int highest = 0;
  for (TFP_Element* e : RootDesign->Elements()) highest = std::max(highest, e->FrontplattenNR);
  // The limit keeps a damaged page number from creating tabs without end.
  highest = std::min(highest, kMaxPages - 1);
  while (Tabs.Count() <= highest) {
    int i = Tabs.Add(RootDesign->DefaultPanelName());
    Tabs.SetTabIndex(i);
  }
  Tabs.Change();
}

void TFrontplatteModel::TabChanged() {
  if (!ShownDesign) return;
  // Deselecting comes before the switch, so no selection remains on a page that is no longer
  // shown.
  ShownDesign->Deselect(-1);
  ShownDesign->SetAktiveFrontplatte(Tabs.TabIndex);
  // Evaluated again here because pages may have been added or deleted before the change.
  TabsVisible = Tabs.Count() > 1 && ShownDesign == RootDesign.get();
  if (OnToolStateChanged) OnToolStateChanged();
  ShownDesign->RefreshTransparency();
}

void TFrontplatteModel::NewPage() {
  if (Tabs.Count() >= kMaxPages) return;
  int i = Tabs.Add(RootDesign->DefaultPanelName());
  // The selection must move before Tabs.Change, because TabChanged clears it. Elements selected on
  // the old page thus end up on the new one.
  ShownDesign->MoveSelectionToPanel(i);
  Tabs.SetTabIndex(i);
  Tabs.Change();
}

bool TFrontplatteModel::DeletePage() {
  const int idx = Tabs.TabIndex;
  // The last remaining page cannot be deleted.
  if (idx < 0 || Tabs.Count() < 2) return false;
  for (TFP_Element* e : RootDesign->Elements())
    if (e->FrontplattenNR == idx) {
      PanelMessageBox(
          ByLanguage("Frontplatte l\xF6schen", "Delete front panel",
                     "Effacer panneau de contr\xF4le"),
          ByLanguage("Es k\xF6nnen nur leere Frontplatten gel\xF6scht werden!",
                     "Only empty front panels can be deleted!",
                     "Seuls les panneaux de contr\xF4le vides peuvent \xEAtre effac\xE9s !"),
          TPromptIcon::None, TPromptButtons::Ok);
      return false;
    }
  const bool wasLast = idx == Tabs.Count() - 1;
  Tabs.Delete(idx);
  // Page numbers must match tab positions. If page 1 of four is deleted, elements on 2 move to 1
  // and those on 3 move to 2.
  for (TFP_Element* e : RootDesign->Elements())
    if (e->FrontplattenNR > idx) e->SetFrontplattenNR(e->FrontplattenNR - 1);
  // The page that moved up takes the place of the deleted one; if the last page was deleted, its
  // left neighbour becomes active.
  Tabs.SetTabIndex(wasLast ? idx - 1 : idx);
  Tabs.Change();
  return true;
}

bool TFrontplatteModel::CanMovePageLeft() const { return Tabs.TabIndex > 0; }

bool TFrontplatteModel::CanMovePageRight() const {
  return Tabs.TabIndex >= 0 && Tabs.TabIndex < Tabs.Count() - 1;
}

namespace {
// Exchanges the elements and captions of two pages and then follows the moved page to position b.
// Both indexes must be valid, which the callers ensure with the CanMovePage tests.
void SwapPages(TDesign& root, TPanelTabs& tabs, int a, int b) {
  root.Deselect(-1);
  for (TFP_Element* e : root.Elements()) {
    if (e->FrontplattenNR == a) e->SetFrontplattenNR(b);
    else if (e->FrontplattenNR == b) e->SetFrontplattenNR(a);
  }
  std::string ta = tabs.Tabs[a];
  tabs.SetText(a, tabs.Tabs[b]);
  tabs.SetText(b, ta);
  tabs.SetTabIndex(b);
  tabs.Change();
}
}  // namespace

void TFrontplatteModel::MovePageLeft() {
  if (CanMovePageLeft()) SwapPages(*RootDesign, Tabs, Tabs.TabIndex, Tabs.TabIndex - 1);
}

void TFrontplatteModel::MovePageRight() {
  if (CanMovePageRight()) SwapPages(*RootDesign, Tabs, Tabs.TabIndex, Tabs.TabIndex + 1);
}

void TFrontplatteModel::ActivatePanel(uint32_t lparam) {
  // The low 12 bits hold the page number counted from 1, and bit 0x1000 asks for printing. 0x1003
  // shows index 2 and prints it; a number of 0 gives -1 and is ignored.
  int index = (int)(lparam & 0xFFF) - 1;
  // A page that does not exist is not shown (and not printed).
  if (index < 0 || index >= Tabs.Count()) return;
  Tabs.SetTabIndex(index);
  Tabs.Change();
  // Printing comes after the page change, so that the requested page is the one shown.
  if ((lparam & 0x1000) && OnPrintNow) OnPrintNow();
}

// ---------------------------------------------------------------------------------------------
// Tools and keys

bool TFrontplatteModel::ToolVisible(TPanelTool tool) const {
  switch (tool) {
    case TPanelTool::Open: return ToolState.OpenBtn;
    case TPanelTool::Save: return ToolState.SaveBtn;
    case TPanelTool::Print: return ToolState.PrintBtn;
    case TPanelTool::Copy: return ToolState.CopyBtn;
    case TPanelTool::Internal: return ToolState.InternalBtn;
    case TPanelTool::HW: return ToolState.HWBtn;
    case TPanelTool::Dlg: return ToolState.DlgBtn;
    case TPanelTool::Hint: return ToolState.HintBtn;
    case TPanelTool::Help: return ToolState.HelpBtn;
  }
  return false;
}

void TFrontplatteModel::ToolClick(TPanelTool tool) {
  // Function keys come through here as well, so a key whose button is hidden does nothing.
  if (!ToolVisible(tool)) return;
  switch (tool) {
    case TPanelTool::HW:
      if (OnHardware) OnHardware();
      break;
    case TPanelTool::Internal:
      if (OnConfig) OnConfig();
      break;
    case TPanelTool::Dlg: SetupDialog(); break;
    case TPanelTool::Hint:
      // The button state must already be switched by the caller, as KeyDown does for F8; here it
      // is only taken over.
      ShowHint = HintBtnDown;
      if (OnOptionsChanged) OnOptionsChanged();
      break;
    case TPanelTool::Help: HelpBtnClick(); break;
    // Open, Save, Print and Copy are left to the host.
    default:
      if (OnToolRequest) OnToolRequest(tool);
      break;
  }
}

void TFrontplatteModel::HelpBtnClick() {
  if (!RunMode) {
    ShowHelpTopic(5000);
    return;
  }
  std::string local = ProgramSettings().ProgramDir + paths::ExtractFileName(HelpFile);
  // A file of the same name in the program directory takes precedence, and HelpFile keeps that
  // path from then on.
  if (!HelpFile.empty() && paths::FileExists(local)) HelpFile = local;
  if (HelpFile.empty()) return;
  // The help file comes with the project: a document or web address opens at once, anything
  // that could run (a program, a script) only after the user agreed.
  OpenLink(HelpFile, [this](const std::string& target) {
    return PanelMessageBox(Caption,
                           ByLanguage("Soll \"", "Open \"", "Ouvrir \xAB ") +
                               cp1252::FromUtf8(target) +
                               ByLanguage("\" ge\xF6"
                                          "ffnet werden?",
                                          "\"?", " \xBB ?"),
                           TPromptIcon::Question, TPromptButtons::YesNo) == mrYes;
  });
}

void TFrontplatteModel::Nudge(uint16_t key) {
  // KeyDown sets the grid to 1 while Ctrl is held, which turns the step into a single pixel.
  const int g = ProgramSettings().GridSize;
  switch (key) {
    case VK_LEFT: ShownDesign->NudgeSelection(-g, 0); break;
    case VK_UP: ShownDesign->NudgeSelection(0, -g); break;
    case VK_DOWN: ShownDesign->NudgeSelection(0, g); break;
    case VK_RIGHT: ShownDesign->NudgeSelection(g, 0); break;
    default: break;
  }
}

void TFrontplatteModel::KeyDown(uint16_t& key, TShiftState shift) {
  // The handlers receive the key by reference and can set it to 0 to consume it; nothing further
  // happens then.
  if (key == VK_ESCAPE && OnCloseRequest) OnCloseRequest(key);
  if (key == VK_F9 && OnF9) OnF9(key);
  if (key == 0) return;
  if (RunMode) {
    switch (key) {
      case VK_F1: ToolClick(TPanelTool::Help); break;
      case VK_F1 + 1: ToolClick(TPanelTool::Save); break;
      case VK_F1 + 2: ToolClick(TPanelTool::Open); break;
      case VK_F1 + 3: ToolClick(TPanelTool::Copy); break;
      case VK_F1 + 4: ToolClick(TPanelTool::Print); break;
      case VK_F1 + 5: ToolClick(TPanelTool::HW); break;
      case VK_F1 + 6: ToolClick(TPanelTool::Dlg); break;
      case VK_F1 + 7:
        // Tested before toggling, so that a hidden button does not change its state through the
        // key.
        if (ToolState.HintBtn) {
          HintBtnDown = !HintBtnDown;
          ToolClick(TPanelTool::Hint);
        }
        break;
      default: break;
    }
    // Hotkeys of the elements are served even if the key has just triggered a tool.
    RootDesign->HotkeyDown(key, shift);
    if (OnHotkeyBlocks) OnHotkeyBlocks(key, shift, true);
    return;
  }
  // Ctrl holds the grid at 1 for this key.
  const int grid = ProgramSettings().GridSize;
  if (shift & ssCtrl) ProgramSettings().GridSize = 1;
  if (key >= VK_LEFT && key <= VK_DOWN) Nudge(key);
  else if (key == VK_F1) ShowHelpContents();
  // The grid size is a shared setting, so the Ctrl override must not outlast this key.
  ProgramSettings().GridSize = grid;
}

void TFrontplatteModel::KeyUp(uint16_t& key, TShiftState shift) {
  // Hotkeys act only at run time, so a release while editing has no counterpart.
  if (!RunMode) return;
  RootDesign->HotkeyUp(key, shift);
  if (OnHotkeyBlocks) OnHotkeyBlocks(key, shift, false);
}

void TFrontplatteModel::SetIcon(const std::string& path) {
  std::string file = path;
  std::string local = ProgramSettings().ProgramDir + paths::ExtractFileName(path);
  // As with the help file, a copy in the program directory is preferred over the stored path.
  if (!path.empty() && paths::FileExists(local)) file = local;
  if (!file.empty() && paths::FileExists(file)) {
    IconFile = file;
    // If the host cannot load the file, the path is forgotten and the handler is called again with
    // an empty name, the same end state as for a missing file.
    if (OnLoadIcon && !OnLoadIcon(paths::ToNative(file))) {
      IconFile.clear();
      OnLoadIcon(std::string());
    }
    return;
  }
  IconFile.clear();
  if (OnLoadIcon) OnLoadIcon(std::string());
}

void TFrontplatteModel::SetWebPublishMode(int mode) {
  // The three values match the order of the entries in the setup dialog: never, only at run time,
  // at any time.
  WebPublishMode = std::clamp(mode, 0, 2);
  if (OnWebPublishModeChanged) OnWebPublishModeChanged(WebPublishMode);
}

bool TFrontplatteModel::SetupDialog() {
  // The rows edit local copies of the options. They are written back only after OK, so cancelling
  // changes nothing.
  TPropDialog& dlg = Default_Dlg();
  dlg.SetCaption(Title);
  dlg.SetHelpContext(5400);
  TPropSheet& sheet = dlg.Sheet();

  std::string title = Title;
  const int tab = Tabs.TabIndex;
  // Without an active tab the index is negative, and the name row starts empty.
  std::string tabText = tab >= 0 ? Tabs.Tabs[tab] : std::string();
  TColor color = ProgramSettings().PanelColor;
  std::string icon = IconFile;
  bool autoSave = AutoSave, smallTitle = SmallTitle, showHint = ShowHint;
  int toolbar = ToolbarMode;
  bool openBtn = OpenBtnOption, saveBtn = SaveBtnOption, dlgBtn = DlgBtnOption;
  bool internalBtn = InternalBtnOption, hwBtn = HWBtnOption, hintBtn = HintBtnOption;
  bool printBtn = PrintBtnOption, copyBtn = CopyBtnOption, helpBtn = HelpBtnOption;
  std::string helpFile = HelpFile;
  bool sizeable = Sizeable, fullScreen = FullScreen;
  int webMode = WebPublishMode, refresh = ProgramSettings().WebRefreshSeconds;

  const std::string cfg = Tr("Konfiguration") + ": ";
  sheet.AddCaptionProp(Tr("Optionen"));
  sheet.AddEditProp(Tr("Titel"), title, 0, 180);
  sheet.AddEditProp(Tr("Name"), tabText, 0, 180);
  sheet.AddColorProp(Tr("Farbe"), color);
  sheet.AddFileProp(Tr("Icon"), icon, 0, 180, "Icons (*.ico)|*.ico", ".ICO");
  sheet.AddCheckProp(Tr("Letzte Einstellung merken"), autoSave);
  sheet.AddCheckProp(Tr("Kleine Titelzeile"), smallTitle);
  sheet.AddCheckProp(Tr("Hinweistexte anzeigen"), showHint);
  sheet.AddCaptionProp(Tr("Laufzeit-Optionen"));
  sheet.AddComboProp(Tr("Werkzeugleiste"), toolbar, {Tr("Offen"), Tr("Auto"), Tr("Geschlossen")},
                     180);
  sheet.AddCheckProp(Tr("Einstellungen laden"), openBtn);
  sheet.AddCheckProp(Tr("Einstellungen speichern"), saveBtn);
  // Where this row is left out, dlgBtn keeps its old value and is written back unchanged.
  if (!RunMode && !ProgramSettings().StandaloneMode)
    sheet.AddCheckProp(cfg + Tr("Frontplatte"), dlgBtn);
  sheet.AddCheckProp(cfg + Tr("Anwendung"), internalBtn);
  sheet.AddCheckProp(cfg + Tr("Hardware"), hwBtn);
  sheet.AddCheckProp(Tr("Hinweistexte ein-/ausschaltbar"), hintBtn);
  sheet.AddCheckProp(Tr("Drucken"), printBtn);
  sheet.AddCheckProp(Tr("Zwischenablage"), copyBtn);
  sheet.AddCheckProp(Tr("Hilfe"), helpBtn);
  sheet.AddFileProp(
      Tr("Datei") + " [" + Tr("Hilfe") + "]", helpFile, 0, 180,
      ByLanguage("Hilfedateien (*.HLP;*.CHM)|*.HLP;*.CHM|Textdateien (*.TXT;*.RTF)|*.TXT;*.RTF|"
                 "Word-Dokumente (*.DOC;*.WRI)|*.DOC;*.WRI|HTML-Dokumente (*.HTM)|*.HTM|"
                 "Acrobat-Dateien (*.PDF)|*.PDF|Alle Dateien (*.*)|*.*",
                 "Help files (*.HLP;*.CHM)|*.HLP;*.CHM|Text files (*.TXT;*.RTF)|*.TXT;*.RTF|"
                 "Word documents (*.DOC;*.WRI)|*.DOC;*.WRI|HTML files (*.HTM)|*.HTM|"
                 "Acrobat files (*.PDF)|*.PDF|All files (*.*)|*.*",
                 "Fichiers d\xB4"
                 "aide (*.HLP;*.CHM)|*.HLP;*.CHM|Fichiers texte (*.TXT;*.RTF)|*.TXT;*.RTF|"
                 "Documents Word (*.DOC;*.WRI)|*.DOC;*.WRI|Fichiers HTML (*.HTM)|*.HTM|"
                 "Fichiers Acrobat (*.PDF)|*.PDF|Tous fichiers (*.*)|*.*"),
      "");
  sheet.AddCheckProp(Tr("Gr\xF6sse einstellbar"), sizeable);
  sheet.AddCheckProp(Tr("Vollbild"), fullScreen);
  sheet.AddCaptionProp("WebServer");
  sheet.AddComboProp(Tr("Ver\xF6"
                        "ffentlichen"),
                     webMode, {Tr("Niemals"), Tr("Nur zur Laufzeit"), Tr("Jederzeit")}, 200);
  sheet.AddSpinProp("Refresh [s]", refresh, 0, 3600, 40);

  if (dlg.ShowModal() != mrOk) return false;

  Title = title;
  RootDesign->ElementName = title;
  ProgramSettings().RootDesignName = title;
  // The index is tested again after the modal dialog, against the number of tabs there is now.
  if (tab >= 0 && tab < Tabs.Count()) Tabs.SetText(tab, tabText);
  ProgramSettings().PanelColor = color;
  AutoSave = autoSave;
  SmallTitle = smallTitle;
  ShowHint = showHint;
  ToolbarMode = std::clamp(toolbar, 0, 2);
  OpenBtnOption = openBtn;
  SaveBtnOption = saveBtn;
  DlgBtnOption = dlgBtn;
  InternalBtnOption = internalBtn;
  HWBtnOption = hwBtn;
  HintBtnOption = hintBtn;
  PrintBtnOption = printBtn;
  CopyBtnOption = copyBtn;
  HelpBtnOption = helpBtn;
  HelpFile = helpFile;
  Sizeable = sizeable;
  FullScreen = fullScreen;
  ProgramSettings().WebRefreshSeconds = std::clamp(refresh, 0, 3600);
  if (OnOptionsChanged) OnOptionsChanged();
  SetIcon(icon);
  Caption = Title;
  if (OnCaptionChanged) OnCaptionChanged();
  SaveDefaultWindowSettings(ProjectFile);
  // The mode stays the same; the call recomputes border, buttons and window state from the new
  // options.
  SetRunMode(RunMode);
  RootDesign->RefreshTransparency();
  // Enables the shown design again after SetRunMode, applies a changed full screen option to its
  // size, and restores a sub-panel's own caption.
  ShowDesign(*ShownDesign);
  if (!AutoSave && !RunMode) RootDesign->ApplyPreset();
  SetWebPublishMode(webMode);
  return true;
}

bool TFrontplatteModel::CloseQuery() {
  if (ProgramSettings().StandaloneMode) {
    // In standalone mode the query always refuses, and the host's handler decides what happens
    // instead.
    if (OnCloseQueryStandalone) OnCloseQueryStandalone();
    return false;
  }
  return true;
}

bool TFrontplatteModel::Close() {
  if (RunMode && !ProgramSettings().StandaloneMode) {
    // Closing a running panel is passed on as the same request that Escape makes. The handler
    // needs a key variable, so it gets one holding 0, and the window itself stays open.
    uint16_t key = 0;
    if (OnCloseRequest) OnCloseRequest(key);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Hint box and tool bar

void TFrontplatteModel::ShowHintBox(const std::string& text, TPoint cursor, int windowWidth) {
  if (text.empty()) {
    HintBox.SetVisible(false);
    return;
  }
  if (text != HintBox.HintText()) {
    // Hidden while text and size change, so that the new text does not appear at the old place.
    HintBox.SetVisible(false);
    HintBox.SetHintText(text);
  }
  int x = cursor.X;
  // Keeps the right edge 10 pixels inside the window. With a width of 400, a box of 120 and the
  // cursor at 300, the end would be 420, so x becomes 270.
  if (x + HintBox.Width() > windowWidth - 10) x = windowWidth - 10 - HintBox.Width();
  HintBox.SetBounds(x, cursor.Y - HintBox.Height() - 5, HintBox.Width(), HintBox.Height());
  HintBox.SetVisible(true);
  HintBox.BringToFront();
}

// Mode 0 keeps the tool bar open; in the other modes it closes once the cursor has left.
bool TFrontplatteModel::ToolPanelCollapses(bool cursorInside) const {
  return ToolbarMode != 0 && !cursorInside;
}

int TFrontplatteModel::StatusbarHeight(bool cursorInside) const {
  // In the collapsing modes a strip of 2 pixels remains while the cursor is outside.
  if (ToolbarMode == 0) return 24;
  return cursorInside ? 24 : 2;
}

bool TFrontplatteModel::ToolPanelExpandsOnEnter() const {
  if (ProgramSettings().StandaloneMode) return false;
  // Mode 2, closed, blocks opening only at run time; while editing the bar still opens.
  return !(ToolbarMode == 2 && RunMode);
}

double TFrontplatteModel::PrintScaleForZoom(int pos) {
  // A logarithmic scale that falls as the position rises: 0 gives 10, 100 gives 1 and 200 gives
  // 0.1.
  return std::pow(10.0, (200 - pos) / 100.0) / 10.0;
}

namespace {
int RoundPrint(double x) { return (int)RoundHalfEven((Extended)x); }
}  // namespace

TFrontplatteModel::TPrintPlacement TFrontplatteModel::PrinterPlacement(TSize page,
                                                                       TSize window) const {
  TPrintPlacement p;
  // An empty window has nothing to scale by.
  if (window.cx <= 0 || window.cy <= 0) return p;
  // The smaller ratio makes the whole window fit the page. A page of 2000 by 3000 and a window of
  // 1000 by 1000 give 2, which PrintScale then multiplies.
  p.Scale = std::min((double)page.cx / window.cx, (double)page.cy / window.cy) * PrintScale;
  p.Offset = PrintOffset;
  return p;
}

TFrontplatteModel::TPrintPlacement TFrontplatteModel::PreviewPlacement(TSize box, TSize window,
                                                                       TSize picture) {
  TPrintPlacement p;
  if (window.cx <= 0 || window.cy <= 0) return p;
  const double s = std::min((double)box.cy / window.cy, (double)box.cx / window.cx) * PrintScale;
  p.Scale = s;
  // Must precede the divisions by s below; written this way it also catches a value that is not a
  // number.
  if (!(s > 0)) return p;
  // Preview offsets are in preview pixels; dividing by the scale turns them into unscaled units.
  TPoint o{RoundPrint(PreviewOffset.X / s), RoundPrint(PreviewOffset.Y / s)};
  if (PrintCentre) {
    // Half the box in unscaled units minus half the picture. A box 400 wide at scale 0.5 and a
    // picture 600 wide give 400 - 300 = 100, which is stored as 50 preview pixels.
    o.X = RoundPrint(box.cx / 2.0 / s - picture.cx / 2.0);
    o.Y = RoundPrint(box.cy / 2.0 / s - picture.cy / 2.0);
    PreviewOffset = TPoint{RoundPrint(s * o.X), RoundPrint(s * o.Y)};
  }
  // PrinterPlacement uses this offset, so the print follows the placement last computed for the
  // preview.
  PrintOffset = o;
  p.Offset = o;
  return p;
}

#pragma once
// The design surface of a front panel, without any widget.
//
// A `TDesign` holds the front-panel elements of one panel (the root design of the front-panel
// window, or a macro's sub-panel, which sits as an element on its parent's design). It places,
// selects, moves, resizes, aligns and stacks them, keeps their panel pages, stores its
// decorations in the design stream and passes settings, presets, hotkeys and qualified names on
// to its children.
//
// A selected element is the child of its selection frame (`TSizer`, 6 px larger on every side);
// code that needs its position on the design uses `ElementPos`.
//
// Coordinates are the design's client coordinates. Everything runs on the GUI thread.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "panel/framework/FP_Element.h"
#include "services/Desktop.h"
#include "panel/framework/Sizer.h"
#include "services/Globals.h"

// ---- globals of the designer (the front-panel window sets them) ----

// The hint box of the front-panel window is the desktop's (`PanelHint`).

// Message boxes of the front panel go to the desktop (services/Desktop.h, `Message`): the main
// window shows them while it has a front-panel window; without one, questions are answered No and
// notices are not shown. Shows the box: mrYes / mrNo for questions, mrOk for notices.
int PanelMessageBox(const std::string& caption, const std::string& text, TPromptIcon icon,
                    TPromptButtons buttons);

// The parking panel, made (hidden and disabled) when the window has not made one yet.
TPanelControl& EnsureParkingPanel();

// ---- the panel pages of the front-panel window ----

// The tabs of the window's tab control as the designs use them. The window's view follows it.
class TPanelTabs {
public:
  std::vector<std::string> Tabs;
  int TabIndex = -1;  // -1: none
  // The tab control's change event (the window's tab change handler).
  std::function<void()> OnChange;
  // The view redraws the tabs.
  std::function<void()> OnTabsChanged;

  int Count() const { return (int)Tabs.size(); }
  // Appends a tab; its index.
  int Add(const std::string& text);
  void Delete(int index);
  void Clear();
  void SetText(int index, const std::string& text);
  void SetTabIndex(int index);
  // Fires the change event.
  void Change();
};

// ---- the design ----

enum TDesignCommand : int {
  dcProperties = 0,
  dcFrameAndBackground = 1,
  dcWeb = 2,
  dcToFront = 4,
  dcToBack = 5,
  dcAddLabel = 7,
  dcAddShape = 8,
  dcAddFrame = 9,
  dcAddBitmap = 10,
  dcAddScale = 11,
  dcDelete = 13,
  dcDuplicate = 15,
  dcNewPanel = 17,
  dcMoveToPanel = 18,
  dcSeparator = -1
};

// One entry of the design's popup menu as shown at an opening.
struct TDesignMenuItem {
  int Command = dcSeparator;
  std::string Caption;  // "&&" stands for one "&"
  std::string Name;     // "NEUEFP", "FPLSUB"
  bool Enabled = true;
  int Tag = 0;  // entries of the "move to front panel" submenu: -2 new panel, tab index
  std::vector<TDesignMenuItem> Items;
};

class TDesign : public TFP_Element, public TSizerOwner {
public:
  static const TElementClass Row;
  // 60 x 90 at (0, 0), editing, visible, background following the panel.
  TDesign();
  // Frees every element and frame.
  ~TDesign() override;

  // ---- fields ----
  TPoint PressPoint;  // last mouse press on the surface
  TRect RubberBand;   // current rubber band (not normalised while dragging)
  bool RubberBandShown = false;
  bool Moved = false;  // a move changed positions since it started
  bool CanMoveToPanel = false;
  TPanelTabs* TabControl = nullptr;  // the window's tabs (root design only)
  bool ResizePending = false;
  // "Properties..." with nothing selected (the window's property dialog for the root).
  std::function<void(TDesign&)> OnProperties;
  // The rubber band or a frame's resize outline changed (the view draws them over the elements).
  std::function<void()> OnOverlayChanged;

  bool isEditing() const { return editing_; }
  // True: every element disabled and `userEdit`; false: deselect all, elements enabled.
  void SetisEditing(bool v);
  bool isVisible() const { return visible_; }
  // Stores, shows or hides; child designs follow, an empty one stays hidden.
  void SetisVisible(bool v);
  int AktiveFrontplatte() const { return aktiveFrontplatte_; }
  // The page shown; child designs follow; then `ShowPanel`.
  void SetAktiveFrontplatte(int n);
  void ShowPanel(int n);

  // Elements in stacking order (last = topmost); the design owns them.
  const std::vector<TFP_Element*>& Elements() const { return elements_; }
  // One frame per selected element, in selection order.
  const std::vector<TSizer*>& Sizers() const { return sizers_; }

  // ---- elements ----
  // A new element of a registered class (EReadError for another name), on the active page.
  TFP_Element& CreateElement(std::string_view className);
  // The same for an element made elsewhere.
  TFP_Element& AddElement(std::unique_ptr<TFP_Element> element);
  // Deselects and frees it; nothing for an element of another design.
  void DeleteElement(TFP_Element& element);
  int IndexOfElement(const TFP_Element* element) const;
  // The elements of this design and of its sub-panels in tab order: each design's elements in
  // the order they came to it, a sub-panel's own elements at the sub-panel's place.
  std::vector<TFP_Element*> TabOrder() const;
  // The tab stop after `current` in tab order (before it when `forward` is false), wrapping
  // around: an element that is a tab stop, enabled and shown with every design above it. Starts
  // at the first (or last) element when `current` is null or not in the order; null when the
  // designs hold no such element.
  TFP_Element* FindNextTabStop(const TFP_Element* current, bool forward) const;
  // Deletes every decoration, from the last element to the first.
  void DeleteDecorItems();
  // Moves a new element to the first place of its page, in rows from the top left on the grid,
  // where it overlaps no other element; below all of them when the page has no such place.
  void PlaceFree(TFP_Element& element);
  // A copy of the element (record copied in memory), 4 px down and right.
  TFP_Element& DuplicateElement(TFP_Element& element);
  // Position on the design: a selected element's frame position + 6.
  TPoint ElementPos(const TFP_Element& element) const;
  TRect ElementRect(const TFP_Element& element) const;
  // Deselects all; the bounding rectangle of all elements (0,0,0,0 when empty).
  TRect GetElementsBounds();
  static bool IsDecorItem(const TFP_Element& element);

  // ---- selection ----
  void SelectElement(int index);
  // Index into `Sizers`, or -1 for all.
  void Deselect(int index);
  bool IsSelected(const TFP_Element& element) const;
  void DeselectElement(TFP_Element& element) override;
  TSizer* SizerOf(const TFP_Element& element) const;
  // The selected elements in selection order.
  std::vector<TFP_Element*> Selection() const;
  // Index of the topmost element under `p` (a selected one inside its frame), -1 when none.
  int ElementAt(TPoint p) const;

  // ---- stacking ----
  void BringToFront();
  void SendToBack();
  void RestoreZOrder();
  void RenumberZOrder();

  // ---- moving and aligning ----
  void SizerChanged(TSizer& sizer);
  void SizerMoveStart(TSizer& sizer);
  void SizerMoveEnd(TSizer& sizer);
  // The window's nudge: moves the selection by (dx, dy) as one move step; nothing without one.
  void NudgeSelection(int dx, int dy);
  // 0 left, 1 right, 2 top, 3 bottom, 4 horizontal centre, 5 vertical centre.
  void AlignSelection(int kind);
  void RefreshTransparency();

  // ---- pages ----
  void MoveSelectionToPanel(int n);
  // "Frontplatte " / "Front panel " / "Panneau de contr\xF4le " + (number of tabs + 1).
  std::string DefaultPanelName() const;
  // Adds a tab named `DefaultPanelName`, selects it and fires the tab change.
  void AddPanelPage();

  // ---- streams ----
  // Left, Top (Integers), then the element record.
  void WriteElementPlacement(TFP_Element& element, TStream& stream, TWriter& writer);
  // Reads into `element`; from a stream that is not a file the element takes this design's own
  // panel number. Throws EReadError for a broken record.
  void ReadElementPlacement(TFP_Element& element, TStream& stream, uint8_t fileVersion,
                            TReader& reader);
  void SaveDesign(TStream& stream, TWriter& writer);
  // Throws EReadError for a broken stream; the decorations read before the error stay.
  void LoadDesign(TStream& stream, TReader& reader, uint8_t fileVersion);
  // The design's own settings behind its decorations (from version 40 on).
  void SettingsFields(TRecordFields& f);

  // ---- mouse on the surface ----
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void HoverHint(TPoint p);
  // The area the cursor is held in while a rubber band is drawn; empty when free.
  const TRect& CursorClip() const { return clip_; }

  // ---- popup menu ----
  std::vector<TDesignMenuItem> PopupMenuItems() const;
  // Runs an entry; `tag` for the entries of the "move to front panel" submenu.
  void RunMenuCommand(int command, int tag = 0);
  // The menu's properties action and its frame and background action.
  void EditSelectionProperties();
  void EditSelectionFrame();
  void EditSelectionWeb();
  // After the web dialog of `edited` was confirmed: later elements move one place back, then the
  // published ones are numbered 1, 2, 3, ... in web order.
  void RenumberWebOrder(TFP_Element& edited);

  // ---- passed on to the children ----
  void ApplyPreset() override;
  void ResetContents() override;
  void SetFrontplattenNR(int nr) override;
  void SaveSettings(TIniFile& ini, const std::string& prefix) override;
  bool LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
  bool SetQualifiedName(const std::string& prefix, const std::string& wanted) override;
  // ---- web pages (WebPublish.cpp) ----
  // The root design, or a design with a published element.
  bool IsPublished() const override;
  void WriteHtmlTitleRow(THtmlLines& lines) override;
  // The base detail page, then every published element of the design.
  void WriteHtmlPage(THtmlLines& lines) override;
  // The elements of `panel` (every panel when negative) in web order: with a web name only that
  // element's detail page, else every element's block and every sub-panel with its elements.
  void BuildWebPage(int panel, const std::string& webName, THtmlLines& lines);
  // Whether a published element of that web name lies on `panel`, here or in a sub-panel.
  bool HasWebElement(int panel, const std::string& webName) const;
  // A browser's action or (code 12) form submission: each "&" part names its element by the text
  // from "MainModul" up to "="; the element takes the text after the "=" or the action code.
  void DispatchWebRequest(const std::string& query, int code);
  // One such part (the web link splits the query itself, before decoding it).
  void DispatchWebQueryPart(std::string part, int code);
  void HotkeyDown(uint16_t key, TShiftState shift) override;
  void HotkeyUp(uint16_t key, TShiftState shift) override;
  // Base paint, then the grid on a design that does not sit on another design.
  void Paint(TCanvas& canvas) override;

  // ---- TSizerOwner ----
  bool SelectUnderCursor(TFP_Element& element, TPoint p) override;
  void SizerMouseMove(TPoint p) override;
  void SizerOutlineChanged(TSizer& sizer) override;
  void BeforeEdit() override;
  void MarkModified() override;

private:
  void DispatchWebPart(const std::string& key, const std::string& value, int code);
  void OverlayChanged();
  TSizer* TakeForward();
  std::string ChildPrefix(const std::string& prefix) const;
  void CopyRecord(TFP_Element& from, TFP_Element& to, bool keepPlace);

  std::vector<TFP_Element*> elements_;
  // The elements in the order they came to the design (stacking never changes it).
  std::vector<TFP_Element*> tabOrder_;
  std::vector<TSizer*> sizers_;
  bool editing_ = true;
  bool visible_ = true;
  int aktiveFrontplatte_ = 0;
  TRect clip_;
  bool bandActive_ = false;
  // The frame made by the last press: it takes the drag that follows the press.
  TSizer* forward_ = nullptr;
};

// True when the design holds nothing but designs that are empty themselves.
bool IsEmptyDesign(const TDesign& design);

// Registers the class name "TDesign" for sub-panels in project streams.
void RegisterDesignClass();

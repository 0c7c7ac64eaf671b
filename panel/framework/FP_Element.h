#pragma once
// The model of every front-panel element, without any widget.
//
// `TPanelControl` is the part of a panel control the designer works with: bounds, parent and
// window order in a tree of controls, visibility, bevels, border, colour and hint. Front-panel
// elements, the design surface, selection frames and the parking panel are such controls; their
// views (panel/framework/ui) follow the tree and repaint when told to.
//
// `TFP_Element` adds what every element has in common: the element record in the project stream,
// frame and background that can follow the panel colour, fake transparency, hotkeys, sections in
// settings files, presets and the names that tie an element to its block.
//
// Everything runs on the GUI thread. Views listen through `TControlObserver`; the model never
// calls a view directly.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Canvas.h"
#include "services/FieldBinding.h"
#include "services/Hotkey.h"
#include "services/Props.h"  // modal results of the dialogs, the property sheet
#include "services/RawRecord.h"
#include "services/RecordFields.h"
#include "services/ValueStream.h"
#include "services/Globals.h"

class TIniFile;
class TIOBauteil;
class TFP_Element;
// An element class's own field table (panel/framework/ElementDialog.h: ElementFields<C>()).
using TElementFields = TClassFields<TFP_Element>;
class TDesign;
class TPanelControl;
class TBitmap;

// ---- globals of the front panel (the front-panel window sets them) ----

// Where the next new element is placed; both start at 0 and are raised to 32 on use.

// Colours of the 3-D edges of bevels.
inline constexpr TColor clBtnHighlight = clWhite;
inline constexpr TColor clBtnShadow = RGB(0xAC, 0xA8, 0x99);

// ---- the control tree ----

// Bevel of a panel edge; the values are those of the records (0 none, 1 lowered, 2 raised).
enum TBevelCut : uint8_t { bvNone = 0, bvLowered = 1, bvRaised = 2 };
// Text alignment; the values are those of the records.
enum TAlignment : uint8_t { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };
enum TMouseButton : uint8_t { mbLeft = 0, mbRight = 1, mbMiddle = 2 };
// Mouse cursor shapes a control asks its view for.
enum TCursor : uint8_t {
  crDefault,
  crSizeNWSE,
  crSizeWE,
  crSizeNESW,
  crSizeNS,
  crHandPoint,
  crCross
};

// What changed in a control. The control's observers hear it; `ChildrenChanged` goes to the
// parent when a child joined, left or was restacked.
enum class TControlChange : uint8_t {
  Invalidate,       // the face must be painted again
  InvalidateRect,   // only `InvalidRect()` of the face must be painted again
  Bounds,           // Left, Top, Width or Height
  Parent,           // the control has another parent (or none)
  ChildrenChanged,  // children added, removed or restacked
  Visible,
  Enabled,
  Hint,  // hint text or ShowHint
  Cursor,
  SetFocus,           // the control asks for the keyboard focus
  CaptureBackground,  // copy what lies behind the control into its background picture
  Destroying          // the control is being freed: drop every pointer to it
};

class TControlObserver {
public:
  virtual ~TControlObserver() = default;
  virtual void ControlChanged(TPanelControl& control, TControlChange change) = 0;
};

// A picture shown by an element: a picture file, the placeholder cross or a copy of the screen
// under a transparent element. The model knows the kind and the size; the view decodes the file or
// takes the screen copy and keeps its pixels in `Pixels`.
struct TPicture {
  enum TKind : uint8_t { None, File, Placeholder, Captured };
  TKind Kind = None;
  int Width = 0, Height = 0;
  std::string NativePath;        // File: the picture file
  std::shared_ptr<void> Pixels;  // the view's pixels (File after first use, Captured)
  void Clear() { *this = TPicture{}; }
};

// Painting that the plain canvas lacks. The element views' canvas implements it beside `TCanvas`;
// element paint code reaches it through `CanvasExtras`, which is null on a canvas without it.
class TCanvasExtras {
public:
  virtual ~TCanvasExtras() = default;
  // Only pixels inside `r` are painted until `ResetClip`.
  virtual void SetClipRect(const TRect& r) = 0;
  virtual void ResetClip() = 0;
  // The picture stretched to `dest`; a picture without pixels the view can get draws nothing.
  virtual void StretchDraw(const TRect& dest, TPicture& picture) = 0;
  // A bitmap the model composed, at (x, y) in its own size or stretched to `dest`; the pixels of
  // its transparent colour are left out when it is transparent.
  virtual void DrawBitmap(int x, int y, const TBitmap& bitmap) {}
  virtual void StretchBitmap(const TRect& dest, const TBitmap& bitmap) {}
};
TCanvasExtras* CanvasExtras(TCanvas& canvas);

// The extent of a text in a font as the views draw it, measured by the desktop; none headless
// (elements that size themselves to a text keep their size or estimate it then).
std::optional<TSize> MeasureElementText(const TFont& font, const std::string& text);

// Draws `width` nested 1-pixel rectangles just inside `r`, top and left edges in `topColor`,
// bottom and right ones in `bottomColor`; `r` shrinks by `width` on every side.
void Frame3D(TCanvas& canvas, TRect& r, TColor topColor, TColor bottomColor, int width);

// A stored element size: false for a side beyond 16384 pixels or more than 2^25 pixels in all
// (four 4K screens side by side hold 33.2 million). Elements build their images at their
// size, so a larger one in a record is taken for corruption rather than allocated.
bool ElementSizeAllowed(int width, int height);
// Reading a record: the read error "Ungültiger Eigenschaftswert" for a size that is not allowed.
void CheckElementSize(const TRecordFields& f, int width, int height);
class TStagedFields;
// The same for the staged fields "Width" and "Height" of a binding table.
void CheckStagedElementSize(const TStagedFields& staged, const TRecordFields& f);
// The same for "ClientWidth" and "ClientHeight".
void CheckStagedClientSize(const TStagedFields& staged, const TRecordFields& f);

// The raw client size many element records carry, held in 0..32767 when written; read, it is
// staged for the table's finish (`SetStagedClientSize`).
template <class C>
TField<C> ClientWidthField() {
  return TFieldOf<C>::RawInt16("ClientWidth",
                               [](const C& c) { return std::clamp(c.ClientWidth(), 0, 32767); });
}
template <class C>
TField<C> ClientHeightField() {
  return TFieldOf<C>::RawInt16("ClientHeight",
                               [](const C& c) { return std::clamp(c.ClientHeight(), 0, 32767); });
}
template <class C>
void SetStagedClientSize(C& c, const TStagedFields& s) {
  c.SetBounds(c.Left(), c.Top(), (int)s.Int("ClientWidth"), (int)s.Int("ClientHeight"));
}

class TPanelControl {
public:
  // A panel of 185 x 41 at (0, 0), no bevels, border 0, bevel width 1, visible, enabled.
  TPanelControl();
  // Tells the observers, leaves the parent and leaves the children without a parent.
  virtual ~TPanelControl();
  TPanelControl(const TPanelControl&) = delete;
  TPanelControl& operator=(const TPanelControl&) = delete;

  // The stream name of the class ("TPanel" for a bare panel).
  virtual std::string_view ClassName() const { return "TPanel"; }

  // ---- bounds, in the parent's client coordinates; client area = whole control ----
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int ClientWidth() const { return width_; }
  int ClientHeight() const { return height_; }
  TRect BoundsRect() const { return TRect{left_, top_, left_ + width_, top_ + height_}; }
  TRect ClientRect() const { return TRect{0, 0, width_, height_}; }
  // Classes with size rules override this and may change the values; a negative size counts as 0.
  virtual void SetBounds(int left, int top, int width, int height);
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }

  // ---- the tree ----
  TPanelControl* Parent() const { return parent_; }
  // Leaves the old parent and becomes the topmost child of the new one (null: no parent).
  void SetParent(TPanelControl* parent);
  // Children in window order: the last one is on top.
  const std::vector<TPanelControl*>& Children() const { return children_; }
  void BringToFront();
  void SendToBack();
  // Directly behind `sibling` in window order (the same parent; otherwise nothing happens).
  void PlaceBehind(const TPanelControl& sibling);
  // `p` in this control's client coordinates, converted to the client coordinates of `ancestor`
  // (null: of the root of the tree).
  TPoint ClientToAncestor(TPoint p, const TPanelControl* ancestor = nullptr) const;
  bool IsAncestorOf(const TPanelControl* other) const;

  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  // Visible and every parent visible.
  bool Showing() const;

  // ---- the panel's look ----
  TColor Color() const { return color_; }
  void SetColor(TColor c);  // repaints when it changes
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int v);
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int v);
  TBevelCut BevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevelCut v);
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut v);

  // Caption text shown as hint.
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint);
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool v);
  bool ParentShowHint() const { return parentShowHint_; }
  void SetParentShowHint(bool v);
  // ShowHint, or the parent's effective value while ParentShowHint is set.
  bool EffectiveShowHint() const;
  bool TabStop = false;
  bool DoubleBuffered = false;

  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor c);

  // ---- painting ----
  // Asks the view to paint the control again.
  void Invalidate();
  // Asks the view to paint only `r` (client coordinates) again, on its next paint; the
  // observers read the area from `InvalidRect` while they hear the change.
  void InvalidateRect(const TRect& r);
  const TRect& InvalidRect() const { return invalidRect_; }
  // The panel: outer bevel, border in `Color`, inner bevel, the rest filled with `Color`.
  virtual void Paint(TCanvas& canvas);

  // ---- input, called by the view; the base does nothing ----
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y) {}
  virtual void MouseMove(TShiftState shift, int x, int y) {}
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y) {}
  // A turn of the mouse wheel over the control: `delta` > 0 away from the user (up).
  virtual void MouseWheel(TShiftState shift, int delta, int x, int y) {}
  // A press and release of the left button on the control.
  virtual void Click() {}
  virtual void DblClick() {}
  // `key` is a virtual key code; setting it to 0 swallows the key.
  virtual void KeyDown(uint16_t& key, TShiftState shift) {}
  virtual void KeyUp(uint16_t& key, TShiftState shift) {}
  // A typed character (Windows-1252).
  virtual void KeyPress(char& key) {}

  // ---- keyboard focus ----
  bool Focused() const { return focused_; }
  // Asks the view for the focus; `Focused` follows when the view gets it.
  void SetFocus();
  // The view tells the control that it got or lost the focus.
  virtual void FocusChanged(bool focused);

  // ---- observers ----
  void AddObserver(TControlObserver* o);
  void RemoveObserver(TControlObserver* o);
  void Notify(TControlChange change);

protected:
  // Stores bounds without size rules; notifies when anything changed.
  void StoreBounds(int left, int top, int width, int height);
  // Sets the colour without asking for a repaint (used while painting).
  void StoreColor(TColor c) { color_ = c; }

private:
  int left_ = 0, top_ = 0, width_ = 185, height_ = 41;
  TPanelControl* parent_ = nullptr;
  std::vector<TPanelControl*> children_;
  bool visible_ = true, enabled_ = true;
  TColor color_ = kDefaultPanelColor;
  int borderWidth_ = 0, bevelWidth_ = 1;
  TBevelCut bevelInner_ = bvNone, bevelOuter_ = bvNone;
  std::string hint_;
  bool showHint_ = false, parentShowHint_ = true;
  TCursor cursor_ = crDefault;
  TRect invalidRect_{};
  bool focused_ = false;
  std::vector<TControlObserver*> observers_;
  int notifying_ = 0;
  bool observersDirty_ = false;
};

// ---- the frame and background dialog ----

// The values the dialog edits. Bevels 0 none, 1 lowered, 2 raised.
struct TPanelDlgValues {
  bool Transparent = false;
  int BevelInner = 0, BevelOuter = 0;
  int BorderWidth = 0, BevelWidth = 1;
  TColor FrameColor = 0, BackgroundColor = 0;
  bool FrameAdapt = true;        // "an Frontplatte anpassen" of the frame colour
  bool BackgroundAdapt = false;  // the same of the background colour
};

// The dialog "Rahmen & Hintergrund" of one element, run as the desktop's dialog of this request:
// it shows `Values` under its own caption followed by " - " and `Subject` (the element's hint and
// name), lets the user edit them and returns the modal result (mrOk = 1, mrCancel = 2); on OK
// `Values` holds the user's choice. Headless nobody shows it: cancelled.
struct TPanelDlgRequest {
  std::string Subject;
  TPanelDlgValues Values;
};

// ---- the element ----

struct TElementClass;

using THtmlLines = std::vector<std::string>;

class TFP_Element : public TPanelControl {
public:
  // The constructor of every element class, with the class's description row
  // (panel/framework/ElementClasses.h): see the field defaults; placed at `DefaultElementPos`
  // (each coordinate raised to 32 first), which then advances; the row's hint, if it has one.
  explicit TFP_Element(const TElementClass& row);
  // An element without a row of its own (test doubles): "TFP_Element", no help topic.
  TFP_Element();
  ~TFP_Element() override;

  // The row's class name.
  std::string_view ClassName() const override;
  // The description row; nil for an element without one.
  const TElementClass* Class() const { return class_; }
  // The help topic of the class's property dialog (0: none).
  int HelpContext() const;

  // ---- fields, in declared order ----
  std::string QualifiedName;  // prefix + "." + ElementName, as last set by SetQualifiedName
  bool WebPublish = true;
  int FrontplattenNR = 0;        // panel page (0-based); set through SetFrontplattenNR
  TColor HintergrundFarbe = 0;   // background of the inner area; set through SetHintergrundFarbe
  bool RuntimeEditable = false;  // properties editable while the simulation runs
  bool userEdit = false;         // edit mode; set by the design
  std::string ElementName;       // designator of the owning block, empty for decorations
  int ZIndex = 0;                // 1-based place in the design's stacking order
  TPicture BackgroundBitmap;     // what lies under the element, drawn when transparent
  TDesign* Design = nullptr;     // the design of a block's element or of a sub-panel
  bool FrameFollowsPanel = true;
  bool BackgroundFollowsPanel = false;
  std::vector<std::unique_ptr<THotkey>> Hotkeys;  // created by the element class
  // Action names offered for the hotkeys (first " ---"); created by the element class.
  std::unique_ptr<std::vector<std::string>> HotkeyActions;
  TIOBauteil* Block = nullptr;  // the owning block; null for decorations and designs
  int WebSortOrder = 0;
  bool WebTitle = true;
  std::vector<std::string> HtmlHeader;
  std::vector<std::string> HtmlFooter;

  // ---- virtual operations every element class may override ----
  void Paint(TCanvas& canvas) override;
  // Writes the element record: the fields of RecordFields.
  virtual void WriteElementData(TStream& stream, TWriter& writer);
  // Reads the element record written with `fileVersion` (255: record copied in memory, all
  // items). Throws EReadError on a broken record.
  virtual void ReadElementData(TStream& stream, TReader& reader, uint8_t fileVersion);
  // The element record's fields in stream order (services/RecordFields.h): the common record
  // here, then each class's own fields after calling its base (or its ClassFields table).
  virtual void RecordFields(TRecordFields& f);
  // The common record alone, without any class's fields.
  void CommonFields(TRecordFields& f);
  // The class's own table, recorded after the common record (services/FieldBinding.h,
  // TClassFields); base: none.
  virtual const TElementFields* ClassFields() const { return nullptr; }
  // The record's part from version 40 on: frame, colours, hotkeys, then (from 43) the web items.
  void FrameAndWebFields(TRecordFields& f);
  // Fills the shared property dialog and shows it; the modal result. Base: nothing, mrNone.
  virtual int EditProperties();
  // The frame and background dialog.
  virtual void EditFrameAndBackground();
  // Copies what lies under the element into `BackgroundBitmap` (the view does the copying).
  virtual void CaptureBackground();
  virtual void SetBisteTransparent(bool v);
  virtual bool GetBisteTransparent() const;
  // Sets the run-time value to the configured preset. Base: nothing.
  virtual void ApplyPreset() {}
  // Clears recorded contents. Base: nothing.
  virtual void ResetContents() {}
  // Whether the sizer may change the width / height. Base: true.
  virtual bool GetBisteHSkalierbar() const { return true; }
  virtual bool GetBisteVSkalierbar() const { return true; }
  virtual void SetFrontplattenNR(int nr);
  // Writes the run-time values into the section `SettingsSection(prefix)`. Base: nothing.
  virtual void SaveSettings(TIniFile& ini, const std::string& prefix) {}
  // Check only: whether all keys exist, nothing changed. Otherwise reads the keys (with defaults),
  // applies them as a user input would and returns true. Base: true, nothing read.
  virtual bool LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) {
    return true;
  }
  // QualifiedName := prefix + "." + ElementName; whether that equals `wanted`.
  virtual bool SetQualifiedName(const std::string& prefix, const std::string& wanted);
  // Width/height ratio the sizer keeps (0 = free). Base 0.
  virtual Extended AspectRatio() const { return 0; }
  // When different: store, repaint, and set `Color` to the same value.
  virtual void SetHintergrundFarbe(TColor c);
  // Puts in place the frame and background colours a paint would: while they follow the
  // panel, the stored ones are stale until the first paint. Stores only, repaints nothing.
  void StoreFollowedColours(TColor panel) {
    if (FrameFollowsPanel) StoreColor(panel);
    if (BackgroundFollowsPanel) HintergrundFarbe = panel;
  }
  // Stores both colours as they were, without a repaint.
  void StoreColours(TColor frame, TColor background) {
    StoreColor(frame);
    HintergrundFarbe = background;
  }
  // Passed to every hotkey in list order.
  virtual void HotkeyDown(uint16_t key, TShiftState shift);
  virtual void HotkeyUp(uint16_t key, TShiftState shift);
  // Whether the element is shown on the web page. Base: WebPublish.
  virtual bool IsPublished() const { return WebPublish; }

  // ---- web pages (panel/framework/WebPublish.cpp) ----
  // The element's block on a panel page: the title row when `WebTitle`, the header lines, the
  // body, the footer lines.
  virtual void WriteHtmlBlock(THtmlLines& lines);
  // The element's own detail page: title row, header lines, the snapshot (refreshed every three
  // seconds), `WriteHtmlExtra`, footer lines. Saves no snapshot itself.
  virtual void WriteHtmlPage(THtmlLines& lines);
  // Saves the snapshot, links it with action 1, then `WriteHtmlExtra`.
  virtual void WriteHtmlBody(THtmlLines& lines);
  // The grey row with the element's name, its block's label and its hint.
  virtual void WriteHtmlTitleRow(THtmlLines& lines);
  // Image maps of the element classes. Base: nothing.
  virtual void WriteHtmlExtra(THtmlLines& lines) {}
  // An action from a browser. Base: 1 saves a new snapshot.
  virtual void HandleWebAction(int code);
  // A submitted form value (action 12). Base: nothing.
  virtual void ApplyWebSubmit(const std::string& text) {}
  // The web dialog (help topic 48100); the modal result.
  int ShowWebDialog();
  // The files the element shows or reads (stored paths), which a standalone program needs
  // beside it. Base: none.
  virtual std::vector<std::string> DataFiles() const { return {}; }

  // Focus gained or lost: repaint (the focus mark comes and goes).
  void FocusChanged(bool focused) override;
  // Takes the keyboard focus when enabled and visible.
  void Click() override;
  // In edit mode or when editable at run time: EditProperties and repaint.
  void DblClick() override;

  // ---- shared, non-virtual ----
  // BorderWidth + BevelWidth per bevel that is not none.
  int FrameWidth() const;
  // The inner area (FW, FW)..(Width - FW, Height - FW).
  TRect InnerRect() const;
  // General format, 8 significant digits, at least 4 exponent digits, locale decimal separator.
  static std::string FormatValue(Extended value);
  // The first "," becomes "."; then the decimal number at the start of the text (0 when none).
  static Extended ParseValue(const std::string& text);
  // The red focus triangle in the top-left corner.
  void PaintFocusMark(TCanvas& canvas);
  // Advances DefaultElementPos by 32, in rows of 5 up to 160, then back to (32, 32).
  static void NextDefaultPosition();
  // Width := (Height - 2 FW) x AspectRatio, rounded half to even, + 2 FW (nothing when free).
  void ApplyAspectRatio();
  // prefix + "." + ElementName: the section of this element's settings.
  std::string SettingsSection(const std::string& prefix) const {
    return prefix + "." + ElementName;
  }

  // ---- helpers for element classes ----
  // `count` hotkeys that call `onDown` (and `onUp`), offering the action names `actions`.
  void MakeHotkeys(int count, std::vector<std::string> actions, THotkey::TNotifyEvent onDown,
                   THotkey::TNotifyEvent onUp = {});
  // One row per hotkey, captioned Translate("Hotkey") + " " + number, with HotkeyActions.
  void AddHotkeyRows(TPropSheet& sheet);
  // "Zur Laufzeit einstellbar" bound to RuntimeEditable, when userEdit is set.
  void AddRuntimeEditableRow(TPropSheet& sheet);
  template <class C>
  void AddRuntimeEditableRow(TPropSheet& sheet, TFieldRows<C>& rows) {
    if (userEdit) rows.Add(sheet, Fields(), "RuntimeEditable");
  }
  // The fields every element's dialog may show: "Hint" (also in the record), "RuntimeEditable"
  // (also in the record) and the dialog's "Background" colour.
  static const TFieldTable<TFP_Element>& Fields();
  // The colour row "Hintergrund" is offered only when the background does not follow the panel
  // and the element is not transparent.
  bool OffersBackgroundRow() const { return !BackgroundFollowsPanel && !GetBisteTransparent(); }

private:
  static const TFieldTable<TFP_Element>& HeadFields();
  static const TFieldTable<TFP_Element>& FrameFields();
  static const TFieldTable<TFP_Element>& WebFields();
  const TElementClass* class_ = nullptr;
  bool transparent_ = false;
};

// ---- raw record items (without a value tag, little-endian) ----
// Raw record fields: services/RawRecord.h.

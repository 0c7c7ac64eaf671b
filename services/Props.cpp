/*
 * Holds the editing state of a property dialog: rows that bind to a caller's variables, the sheet
 * that owns and stacks them, and the modal run around them. Value rows copy the variable when
 * added, change the copy through their setters, and store it when the sheet is written back after
 * OK. Format, sync, frame and dialog rows work on the variable directly, so Cancel does not undo
 * them. Rows keep plain pointers, so bound variables must outlive the modal run. The run ends by
 * clearing the sheet, which invalidates every row reference handed out before.
 */
#include "services/Props.h"

#include "services/Desktop.h"

#include <algorithm>
#include <cmath>

#include "services/Formats.h"
#include "services/Helpers.h"
#include "services/Hotkey.h"
#include "services/PropsLink.h"

const char* PropKindName(TPropKind kind) {
  switch (kind) {
    case TPropKind::Color: return "colour";
    case TPropKind::FontName: return "font name";
    case TPropKind::FontStyle: return "font style";
    case TPropKind::Hotkey: return "hotkey";
    case TPropKind::Combo: return "combo";
    case TPropKind::ImageCombo: return "image combo";
    case TPropKind::EditCombo: return "edit combo";
    case TPropKind::Caption: return "section";
    case TPropKind::Edit: return "edit";
    case TPropKind::Memo: return "memo";
    case TPropKind::Check: return "check";
    case TPropKind::File: return "file";
    case TPropKind::SaveFile: return "save file";
    case TPropKind::Spin: return "spin";
    case TPropKind::Range: return "range";
    case TPropKind::DayTime: return "day time";
    case TPropKind::Format: return "format";
    case TPropKind::Sync: return "sync";
    case TPropKind::Dialog: return "dialog";
    case TPropKind::Frame: return "frame";
  }
  // Reached only by a value outside the enumeration. The switch has no default, so a compiler can
  // warn when a new kind has no name yet.
  return "?";
}

// ---- TProp ----

TProp::TProp(TPropKind kind, std::string caption, int width, int height)
    : kind_(kind), caption_(std::move(caption)), width_(width), height_(height) {}

// The sheet looks rows up by this text, so after a rename `Find` knows the row only by its new
// caption.
void TProp::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  StateChanged();
}

void TProp::SetCaptionColor(TColor color) {
  captionColor_ = color;
  StateChanged();
}

void TProp::SetVisible(bool visible) {
  // Only the caller's own flag is compared and set. A row inside a collapsed section stays
  // invisible after `SetVisible(true)` and appears once the section unfolds.
  if (hidden_ == !visible) return;
  hidden_ = !visible;
  StateChanged();
}

void TProp::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  StateChanged();
}

// The view is refreshed first, so an `OnChange` handler sees an editor that already shows the new
// value. Most setters return early on an equal value, which is what ends the recursion when a
// handler sets the same row again.
void TProp::ValueChanged() {
  if (ViewRefresh) ViewRefresh(*this);
  if (OnChange) OnChange(*this);
}

// Leaves `OnChange` out: captions, colours and visibility are not values, and handlers should not
// run for them.
void TProp::StateChanged() {
  if (ViewRefresh) ViewRefresh(*this);
}

// ---- row kinds ----

TColorProp::TColorProp(std::string caption, TColor& color)
    : TProp(TPropKind::Color, std::move(caption), 0, kPropRowHeight), var_(&color), value_(color) {}

// Changes the row's copy only; the bound colour is untouched until `WriteBack`.
void TColorProp::SetValue(TColor color) {
  if (value_ == color) return;
  value_ = color;
  ValueChanged();
}

TFontNameProp::TFontNameProp(std::string caption, std::string& name, int& size)
    : TProp(TPropKind::FontName, std::move(caption), 0, kPropRowHeight),
      nameVar_(&name),
      sizeVar_(&size),
      name_(name),
      size_(size) {}

// Name and size are set together so that choosing a font gives one notification, not one with a
// new name and an old size.
void TFontNameProp::SetFont(std::string name, int size) {
  if (name == name_ && size == size_) return;
  name_ = std::move(name);
  size_ = size;
  ValueChanged();
}

void TFontNameProp::WriteBack() {
  *nameVar_ = name_;
  *sizeVar_ = size_;
}

namespace {
// The mask of the four bits, 1 + 2 + 4 + 8 = 15. It limits both what the row accepts and what it
// may change in the variable.
constexpr uint8_t kStyleBits = fsBold | fsItalic | fsUnderline | fsStrikeOut;
}

TFontStyleProp::TFontStyleProp(std::string caption, uint8_t& style)
    : TProp(TPropKind::FontStyle, std::move(caption), 0, kPropRowHeight),
      var_(&style),
      style_(style & kStyleBits) {}

// Foreign bits are dropped before the comparison: 0x12 becomes 0x02, and counts as no change if
// the row already shows italic alone.
void TFontStyleProp::SetStyle(uint8_t style) {
  style &= kStyleBits;
  if (style == style_) return;
  style_ = style;
  ValueChanged();
}

// Clears the four bits and puts the row's in their place. With 0x91 in the variable and underline
// (4) chosen, 0x90 is kept and the result is 0x94.
void TFontStyleProp::WriteBack() { *var_ = uint8_t((*var_ & ~kStyleBits) | style_); }

// A null list and an empty one both leave no selectable action, but `hasActions_` keeps them apart
// for the view.
THotkeyProp::THotkeyProp(std::string caption, THotkey& hotkey,
                         const std::vector<std::string>* actionNames)
    : TProp(TPropKind::Hotkey, std::move(caption), 0, kPropRowHeight),
      var_(&hotkey),
      hasActions_(actionNames != nullptr) {
  // The names are copied, so the caller's list need not live as long as the row. This has to come
  // before the action index is checked against the list's size below.
  if (actionNames) actionNames_ = *actionNames;
  keyIndex_ = HotkeyKeyToIndex(hotkey.Key);
  ctrl_ = hotkey.Shift & ssCtrl;
  alt_ = hotkey.Shift & ssAlt;
  shift_ = hotkey.Shift & ssShift;
  // Without names the action list stays empty and hidden: it has no selection.
  action_ = hotkey.Action >= 0 && (size_t)hotkey.Action < actionNames_.size() ? hotkey.Action : -1;
}

// An index outside the key list falls back to 0, the entry for no key, so `WriteBack` never
// converts an index beyond the list.
void THotkeyProp::SetKeyIndex(int index) {
  if (index < 0 || index >= (int)HotkeyKeyNames().size()) index = 0;
  if (index == keyIndex_) return;
  keyIndex_ = index;
  ValueChanged();
}

// All three flags change in one step, so a handler never sees half of a new combination.
void THotkeyProp::SetModifiers(bool ctrl, bool alt, bool shift) {
  if (ctrl == ctrl_ && alt == alt_ && shift == shift_) return;
  ctrl_ = ctrl;
  alt_ = alt;
  shift_ = shift;
  ValueChanged();
}

void THotkeyProp::SetActionIndex(int index) {
  if (index < 0 || (size_t)index >= actionNames_.size()) index = -1;
  if (index == action_) return;
  action_ = index;
  ValueChanged();
}

// Stores the action as it stands, which is -1 when none is selected, also when the action found at
// loading was outside the list.
void THotkeyProp::WriteBack() {
  var_->Action = action_;
  var_->Key = HotkeyIndexToKey(keyIndex_);
  // Starts from the variable's present bits without the three modifiers, so other bits in `Shift`
  // survive.
  uint8_t s = var_->Shift & ~(ssCtrl | ssAlt | ssShift);
  if (ctrl_) s |= ssCtrl;
  if (alt_) s |= ssAlt;
  if (shift_) s |= ssShift;
  var_->Shift = s;
}

TComboProp::TComboProp(std::string caption, int& index, std::vector<std::string> items, int width)
    : TComboProp(TPropKind::Combo, std::move(caption), index, std::move(items), width,
                 kPropRowHeight) {}

// Shared by the plain and the image combo, which differ in kind and row height.
TComboProp::TComboProp(TPropKind kind, std::string caption, int& index,
                       std::vector<std::string> items, int width, int height)
    : TProp(kind, std::move(caption), width, height), var_(&index), items_(std::move(items)) {
  // Must test `items_`, because the parameter `items` has already been moved from. With three
  // items, 2 is kept while 3 or -4 becomes -1, and OK then stores that -1 even if the user touched
  // nothing.
  index_ = index >= 0 && (size_t)index < items_.size() ? index : -1;
}

void TComboProp::SetItemIndex(int index) {
  if (index < 0 || (size_t)index >= items_.size()) index = -1;
  if (index == index_) return;
  index_ = index;
  ValueChanged();
}

// The row is 8 pixels higher than its pictures, so the default 25 gives 33. The base class is
// built before `images_`, so the height is read before the list is moved.
TImageComboProp::TImageComboProp(std::string caption, int& index, std::vector<std::string> items,
                                 int width, TPropImageList images)
    : TComboProp(TPropKind::ImageCombo, std::move(caption), index, std::move(items), width,
                 images.Height + 8),
      images_(std::move(images)) {}

// The text is free: it need not match an item, and no index is kept.
TEditComboProp::TEditComboProp(std::string caption, std::string& text,
                               std::vector<std::string> items, int width)
    : TProp(TPropKind::EditCombo, std::move(caption), width, kPropRowHeight),
      var_(&text),
      items_(std::move(items)),
      text_(text) {}

void TEditComboProp::SetText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  ValueChanged();
}

// The caption is copied into the base and only then moved into `title_`; moving it into the base
// would leave the title empty. Folding alters the title alone, so the caption stays usable for
// lookups.
TCaptionProp::TCaptionProp(std::string caption)
    : TProp(TPropKind::Caption, caption, 0, kPropSectionHeight), title_(std::move(caption)) {}

// A negative maximum length counts as 0, which means no limit.
TEditProp::TEditProp(std::string caption, std::string& text, int maxLength, int width)
    : TProp(TPropKind::Edit, std::move(caption), width, kPropRowHeight),
      var_(&text),
      text_(text),
      initial_(text),
      maxLength_(std::max(0, maxLength)) {}

// Binds `number_` and leaves `var_` null, which is how `WriteBack` tells the two sorts of edit row
// apart. `text_` is declared before `initial_`, so it takes its copy before `shownText` is moved.
TEditProp::TEditProp(std::string caption, long double& value, std::string shownText,
                     std::function<long double(const std::string&)> parse, int maxLength, int width)
    : TProp(TPropKind::Edit, std::move(caption), width, kPropRowHeight),
      number_(&value),
      parse_(std::move(parse)),
      text_(shownText),
      initial_(std::move(shownText)),
      maxLength_(std::max(0, maxLength)) {}

void TEditProp::SetText(std::string text) {
  // Like typing into the edit: no more than its maximum length. A longer text the row was loaded
  // with stays as it is until the user replaces it.
  if (maxLength_ > 0 && text.size() > (size_t)maxLength_ && text != initial_)
    text.resize(maxLength_);
  // Compared after the cut: with a limit of 5 and "abcde" shown, typing "abcdef" is cut back to
  // "abcde" and notifies nobody.
  if (text == text_) return;
  text_ = std::move(text);
  ValueChanged();
}

bool TEditProp::LinkVisible() const { return LinkButtonVisible(text_); }

// A text row is always stored. A number is parsed only if its text differs from the one first
// shown, since the shown text may hold fewer digits than the number; typing a change and undoing
// it also leaves the number alone.
void TEditProp::WriteBack() {
  if (var_) {
    *var_ = text_;
  } else if (number_ && Edited()) {
    *number_ = parse_(text_);
  }
}

// The row takes a copy of all lines, and OK replaces the caller's whole list with it.
TMemoProp::TMemoProp(std::string caption, std::vector<std::string>& lines, int width, int height)
    : TProp(TPropKind::Memo, std::move(caption), width, height + 5),
      var_(&lines),
      lines_(lines),
      memoHeight_(height) {}

void TMemoProp::SetLines(std::vector<std::string> lines) {
  if (lines == lines_) return;
  lines_ = std::move(lines);
  ValueChanged();
}

TCheckProp::TCheckProp(std::string caption, bool& state)
    : TProp(TPropKind::Check, std::move(caption), 0, kPropRowHeight), var_(&state), state_(state) {}

void TCheckProp::SetChecked(bool state) {
  if (state == state_) return;
  state_ = state;
  ValueChanged();
}

// The open and the save row share all behaviour; `save` only selects the kind, by which the view
// can choose its file dialog.
TFileProp::TFileProp(std::string caption, std::string& fileName, int maxLength, int width,
                     std::string filter, std::string defaultExt, bool save)
    : TProp(save ? TPropKind::SaveFile : TPropKind::File, std::move(caption), width,
            kPropRowHeight),
      var_(&fileName),
      text_(fileName),
      filter_(std::move(filter)),
      defaultExt_(std::move(defaultExt)),
      maxLength_(std::max(0, maxLength)) {}

void TFileProp::SetText(std::string text) {
  // The variable does not change before OK, so `*var_` still holds the text the row was loaded
  // with, and an overlong original name can be set again without being cut.
  if (maxLength_ > 0 && text.size() > (size_t)maxLength_ && text != *var_) text.resize(maxLength_);
  if (text == text_) return;
  text_ = std::move(text);
  ValueChanged();
}

TSpinProp::TSpinProp(std::string caption, int& value, int min, int max, int width)
    : TProp(TPropKind::Spin, std::move(caption), width, kPropRowHeight),
      var_(&value),
      min_(min),
      max_(max) {
  // The starting value is limited as well, and `initial_` remembers the limited one. With a range
  // of 1 to 10 and 50 in the variable, the row shows 10 and both members are 10, so an untouched
  // row does not count as changed and 50 stays.
  value_ = initial_ = Limit(value);
}

// The bounds are put in order first because `std::clamp` is undefined when the lower one exceeds
// the upper. Equal bounds switch the limit off.
int TSpinProp::Limit(int v) const {
  if (min_ == max_) return v;
  return std::clamp(v, std::min(min_, max_), std::max(min_, max_));
}

// Limited before the comparison, so stepping past the end of the range while already at the end
// causes no notification.
void TSpinProp::SetValue(int value) {
  value = Limit(value);
  if (value == value_) return;
  value_ = value;
  ValueChanged();
}

void TSpinProp::WriteBack() {
  if (value_ != initial_) *var_ = value_;
}

// The two ends are independent texts: neither is parsed or compared with the other here.
TRangeProp::TRangeProp(std::string caption, std::string& lower, std::string& upper)
    : TProp(TPropKind::Range, std::move(caption), 0, kPropRowHeight),
      lowerVar_(&lower),
      upperVar_(&upper),
      lower_(lower),
      upper_(upper) {}

void TRangeProp::SetLower(std::string text) {
  if (text == lower_) return;
  lower_ = std::move(text);
  ValueChanged();
}

void TRangeProp::SetUpper(std::string text) {
  if (text == upper_) return;
  upper_ = std::move(text);
  ValueChanged();
}

TDayTimeProp::TDayTimeProp(std::string caption, double& time)
    : TProp(TPropKind::DayTime, std::move(caption), 0, kPropRowHeight), var_(&time) {
  // The time of day of a date-time: its fraction of a day, rounded to the millisecond; the
  // milliseconds are dropped. Corrupt values (not finite) show midnight.
  constexpr long long msPerDay = 86400000;
  // Example: 2.75 has the fraction 0.75, which is 64800000 ms or 64800 s, shown as 18:00:00. The
  // sign is dropped, so -1.25 shows 06:00:00.
  double t = time;
  long long ms = 0;
  if (std::isfinite(t)) {
    double frac = std::fabs(t - std::trunc(t));
    // Rounding keeps a time stored just below a full second from showing one second less. The
    // remainder handles a fraction that rounds up to a whole day: 86400000 becomes 0, so the hour
    // never reaches 24.
    ms = std::llround(frac * (double)msPerDay) % msPerDay;
  }
  long long s = ms / 1000;
  h_ = int(s / 3600);
  m_ = int(s / 60 % 60);
  s_ = int(s % 60);
}

// Parts are limited one by one and never carried over: 10:75:00 becomes 10:59:00, not 11:15:00.
void TDayTimeProp::SetTime(int hour, int minute, int second) {
  hour = std::clamp(hour, 0, 23);
  minute = std::clamp(minute, 0, 59);
  second = std::clamp(second, 0, 59);
  if (hour == h_ && minute == m_ && second == s_) return;
  h_ = hour;
  m_ = minute;
  s_ = second;
  ValueChanged();
}

// 18:00:00 gives 64800 / 86400.0 = 0.75. The divisor must be floating point, or every time would
// come out as 0.
void TDayTimeProp::WriteBack() { *var_ = (h_ * 3600 + m_ * 60 + s_) / 86400.0; }

TFormatProp::TFormatProp(std::string caption, TFormat& format)
    : TProp(TPropKind::Format, std::move(caption), 0, kPropRowHeight),
      format_(&format),
      label_(FormatOptionName(format.Options)) {}

void TFormatProp::SetFormat(const TFormat& edited) {
  *format_ = edited;
  FormatEdited();
}

// `label_` is a stored copy, so this must be called after the bound format was changed from
// outside, or the row keeps showing the old options. It notifies even if the label comes out the
// same.
void TFormatProp::FormatEdited() {
  label_ = FormatOptionName(format_->Options);
  ValueChanged();
}

// No copy is held: the text shown is the variable itself, and the inherited empty `WriteBack`
// leaves nothing to store on OK.
TSyncProp::TSyncProp(std::string caption, std::string& bytes)
    : TProp(TPropKind::Sync, std::move(caption), 0, kPropRowHeight), var_(&bytes) {}

void TSyncProp::SetFromDialog(std::string bytes) {
  *var_ = std::move(bytes);
  ValueChanged();
}

TFrameProp::TFrameProp(std::string caption, std::string& prefix, std::string& suffix)
    : TProp(TPropKind::Frame, std::move(caption), 0, kPropRowHeight),
      prefix_(&prefix),
      suffix_(&suffix) {}

// Built anew from both variables on each call, so it cannot fall behind them.
std::string TFrameProp::Label() const { return *prefix_ + " // " + *suffix_; }

// Both parts are stored before the one notification, so a handler reads a matching pair.
void TFrameProp::SetFromDialog(std::string prefix, std::string suffix) {
  *prefix_ = std::move(prefix);
  *suffix_ = std::move(suffix);
  ValueChanged();
}

TDialogProp::TDialogProp(std::string caption, int& result, TPropForm& form)
    : TProp(TPropKind::Dialog, std::move(caption), 0, kPropRowHeight),
      var_(&result),
      form_(&form) {}

// The caption is passed on at each run, so a renamed row also renames its form. The result is
// stored and reported whatever it is, so a handler has to check for `mrOk` itself if it cares.
void TDialogProp::Run() {
  form_->SetCaption(Caption());
  *var_ = form_->ShowModal();
  ValueChanged();
}

// ---- sheet ----

template <class T, class... A>
T& TPropSheet::Add(A&&... args) {
  // Each row lives in its own allocation, so the reference returned stays valid while the list
  // grows, up to `Clear`.
  auto row = std::make_unique<T>(std::forward<A>(args)...);
  T& ref = *row;
  // The new row starts where the previous ones end: after a section (16) and an edit (25), the
  // next top is 41.
  ref.top_ = runningHeight_;
  runningHeight_ += ref.height_;
  rows_.push_back(std::move(row));
  // Called last, so the listener finds the row already in the list with its top set. Handlers the
  // caller puts on the returned row are not there yet.
  if (OnRowAdded) OnRowAdded(ref);
  return ref;
}

TColorProp& TPropSheet::AddColorProp(const std::string& caption, TColor& color) {
  return Add<TColorProp>(caption, color);
}

TFontNameProp& TPropSheet::AddFontNameProp(const std::string& caption, std::string& fontName,
                                           int& fontSize) {
  return Add<TFontNameProp>(caption, fontName, fontSize);
}

TFontStyleProp& TPropSheet::AddFontStyleProp(const std::string& caption, uint8_t& fontStyle) {
  return Add<TFontStyleProp>(caption, fontStyle);
}

THotkeyProp& TPropSheet::AddHotkeyProp(const std::string& caption, THotkey& hotkey,
                                       const std::vector<std::string>* actionNames) {
  return Add<THotkeyProp>(caption, hotkey, actionNames);
}

TComboProp& TPropSheet::AddComboProp(const std::string& caption, int& index,
                                     std::vector<std::string> items, int width) {
  return Add<TComboProp>(caption, index, std::move(items), width);
}

TImageComboProp& TPropSheet::AddImageComboProp(const std::string& caption, int& index,
                                               std::vector<std::string> items, int width,
                                               const TPropImageList& images) {
  return Add<TImageComboProp>(caption, index, std::move(items), width, images);
}

TEditComboProp& TPropSheet::AddEditComboProp(const std::string& caption, std::string& text,
                                             std::vector<std::string> items, int width) {
  return Add<TEditComboProp>(caption, text, std::move(items), width);
}

TCaptionProp& TPropSheet::AddCaptionProp(const std::string& caption) {
  return Add<TCaptionProp>(caption);
}

TEditProp& TPropSheet::AddEditProp(const std::string& caption, std::string& text, int maxLength,
                                   int width) {
  return Add<TEditProp>(caption, text, maxLength, width);
}

TEditProp& TPropSheet::AddNumberProp(const std::string& caption, long double& value, int width,
                                     int maxLength) {
  // The converted text serves both as the text shown and as the mark for "unchanged", so the
  // number is converted back only after a real edit.
  return Add<TEditProp>(
      caption, value, ValueToText(value), [](const std::string& t) { return TextToValue(t); },
      maxLength, width);
}

TMemoProp& TPropSheet::AddMemoProp(const std::string& caption, std::vector<std::string>& lines,
                                   int width, int height) {
  return Add<TMemoProp>(caption, lines, width, height);
}

TCheckProp& TPropSheet::AddCheckProp(const std::string& caption, bool& state) {
  return Add<TCheckProp>(caption, state);
}

TFileProp& TPropSheet::AddFileProp(const std::string& caption, std::string& fileName, int maxLength,
                                   int width, const std::string& filter,
                                   const std::string& defaultExt) {
  return Add<TFileProp>(caption, fileName, maxLength, width, filter, defaultExt);
}

TSaveFileProp& TPropSheet::AddSaveFileProp(const std::string& caption, std::string& fileName,
                                           int maxLength, int width, const std::string& filter,
                                           const std::string& defaultExt) {
  return Add<TSaveFileProp>(caption, fileName, maxLength, width, filter, defaultExt);
}

TSpinProp& TPropSheet::AddSpinProp(const std::string& caption, int& value, int min, int max,
                                   int width) {
  return Add<TSpinProp>(caption, value, min, max, width);
}

TRangeProp& TPropSheet::AddRangeProp(const std::string& caption, std::string& lower,
                                     std::string& upper) {
  return Add<TRangeProp>(caption, lower, upper);
}

TDayTimeProp& TPropSheet::AddDayTimeProp(const std::string& caption, double& time) {
  return Add<TDayTimeProp>(caption, time);
}

TFormatProp& TPropSheet::AddFormatProp(const std::string& caption, TFormat& format) {
  return Add<TFormatProp>(caption, format);
}

TSyncProp& TPropSheet::AddSyncProp(const std::string& caption, std::string& bytes) {
  return Add<TSyncProp>(caption, bytes);
}

TDialogProp& TPropSheet::AddDialogProp(const std::string& caption, int& result, TPropForm& dialog) {
  return Add<TDialogProp>(caption, result, dialog);
}

TFrameProp& TPropSheet::AddFrameProp(const std::string& caption, std::string& prefix,
                                     std::string& suffix) {
  return Add<TFrameProp>(caption, prefix, suffix);
}

// With equal captions the row added first wins; later ones can be reached only by index or by the
// reference from adding them.
TProp* TPropSheet::Find(const std::string& caption) const {
  for (const auto& r : rows_)
    if (r->Caption() == caption) return r.get();
  return nullptr;
}

TProp& TPropSheet::Last() const {
  if (rows_.empty()) throw std::logic_error("the property sheet has no rows");
  return *rows_.back();
}

// A row that is not visible still gets a top, the same as the row after it. Heights 25, 25
// (hidden) and 16 give tops 0, 25, 25 and a running height of 41.
void TPropSheet::ArrangeRows() {
  runningHeight_ = 0;
  for (auto& r : rows_) {
    r->top_ = runningHeight_;
    if (r->Visible()) runningHeight_ += r->height_;
  }
}

void TPropSheet::ToggleSection(TCaptionProp& section) {
  auto it =
      std::find_if(rows_.begin(), rows_.end(), [&](const auto& r) { return r.get() == &section; });
  // A section that is not in this sheet is ignored, before its state is touched.
  if (it == rows_.end()) return;
  bool expanding = section.collapsed_ != 0;
  section.collapsed_ = expanding ? 0 : 1;
  // Takes off exactly the three dots that collapsing added: "Pins..." has 7 characters and is cut
  // to 4. The size test keeps the subtraction from wrapping around on a shorter title.
  if (expanding) section.title_.resize(section.title_.size() >= 3 ? section.title_.size() - 3 : 0);
  else section.title_ += "...";
  section.StateChanged();
  // The section's rows fold with it; a row its caller hid stays hidden either way.
  bool last = true;
  // Starts behind the section and stops at the next one, so sections do not nest.
  for (++it; it != rows_.end(); ++it) {
    if ((*it)->IsSection()) {
      last = false;
      break;
    }
    (*it)->folded_ = !expanding;
    (*it)->StateChanged();
  }
  // `last` holds when no further section follows. Rows are placed again only after this and after
  // all flags are set, so `OnSheetChanged` finds final positions.
  if (last && OnScrollToTop) OnScrollToTop();
  ArrangeRows();
  if (OnSheetChanged) OnSheetChanged();
}

// Hidden and folded rows are written too. If two rows are bound to the same variable, the one
// added later decides.
void TPropSheet::WriteBack() {
  for (auto& r : rows_) r->WriteBack();
}

// Destroys the rows with their handlers and calls no listener. The height returns to 0 so that the
// next caller's first row starts at the top.
void TPropSheet::Clear() {
  rows_.clear();
  runningHeight_ = 0;
}

// ---- dialog ----

void TPropDialog::ContextHelp() {
  if (HelpButtonShown()) ShowHelpTopic(helpContext_);
}

// The dialog is shared, so a second call while it is open would mix two callers' rows; it is
// refused before anything changes.
int TPropDialog::ShowModal() {
  if (showing_) throw std::logic_error("the property dialog is already open");
  showing_ = true;
  // A guard object, so the clean-up also happens when `Execute` or a write-back throws. Otherwise
  // `showing_` would stay set and block every later call.
  struct CloseOnExit {
    TPropDialog& d;
    ~CloseOnExit() {
      // Whatever the result: the rows are freed and the pin button is hidden again.
      d.showing_ = false;
      // Comes before the rows are freed, so an override of `Closed` can still reach them.
      d.Closed();
      d.sheet_.Clear();
      d.SetPinButtonVisible(false);
    }
  } close{*this};
  int result = Execute();
  // Runs while the guard is still alive, so the rows exist. Any result other than `mrOk` leaves
  // the copies unwritten.
  if (result == mrOk) sheet_.WriteBack();
  return result;
}

// Works on a copy and touches no line feed: "A\rB\rC" becomes "A B\rC".
std::string PropDialogTitle(const std::string& caption) {
  std::string t = caption;
  size_t cr = t.find('\r');
  if (cr != std::string::npos) t[cr] = ' ';
  return t;
}

// The desktop keeps ownership; callers get a reference and need no null test.
TPropDialog& Default_Dlg() {
  if (TPropDialog* desktops = Desktop().SharedPropDialog()) return *desktops;
  throw std::logic_error("no property dialog installed");
}

// The caller owns the dialog. A null from the desktop becomes an exception, so the pointer
// returned is never null.
std::unique_ptr<TPropDialog> NewPropDialog() {
  if (std::unique_ptr<TPropDialog> fresh = Desktop().FreshPropDialog()) return fresh;
  throw std::logic_error("no property dialog factory installed");
}

// Widths up to 90 give 100, and 120 gives 130. An empty list also gives 100, because the maximum
// starts at 0.
int FitNameColumnWidth(const std::vector<int>& captionWidths) {
  int w = 0;
  for (int cw : captionWidths) w = std::max(w, cw);
  return w >= 90 ? w + 10 : 100;
}

// The editor part gets 4 pixels of margin and at least 100. If the row is still under the minimum,
// the name column takes the rest: name 60 and extent 50 give an editor part of 100, a sum of 160,
// and so a name column of 80 in a row of 180.
TSheetWidths FitSheetWidths(int nameWidth, int contentExtent) {
  int c = std::max(contentExtent + 4, 100);
  int name = nameWidth;
  if (name + c < kPropMinRowWidth) name = kPropMinRowWidth - c;
  return {name, c, name + c};
}

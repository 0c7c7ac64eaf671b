#pragma once
// The property sheet and the shared property dialog, without any widget.
//
// A properties dialog of a block, element or device fills the rows of `TPropDialog::Sheet()`,
// each bound to a variable of the caller, and calls `ShowModal`. The rows hold copies of the
// values while the dialog is open; OK writes every row back into its variable, Cancel writes
// nothing. "..." rows that run a further dialog (format, sync, frame, dialog rows) write their
// variable as soon as that further dialog is confirmed.
//
// The widget dialog (services/ui/DefaultDlg.h) and the scripted one of the tests
// (tests/support/ScriptedPropDialog.h) share this model, so both write back the same way.
//
// Texts are Windows-1252. Colours are 32-bit $BBGGRR values.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "services/Globals.h"

class TFormat;
class THotkey;

// Modal results of the dialogs.
enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2 };

// Font style bits, in the order of the system's font style set.
enum TFontStyleBit : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

enum class TPropKind {
  Color,
  FontName,
  FontStyle,
  Hotkey,
  Combo,
  ImageCombo,
  EditCombo,
  Caption,
  Edit,
  Memo,
  Check,
  File,
  SaveFile,
  Spin,
  Range,
  DayTime,
  Format,
  Sync,
  Dialog,
  Frame
};

// Name of a row kind for messages ("edit", "combo", ...).
const char* PropKindName(TPropKind kind);

// Row heights in pixels.
inline constexpr int kPropRowHeight = 25;
inline constexpr int kPropSectionHeight = 16;
inline constexpr int kPropNameWidth = 150;  // name column until the sheet is fitted
inline constexpr int kPropMinRowWidth = 180;

class TPropSheet;

// One row: the binding of an editor to a caller's variable, and the editor's present value.
class TProp {
public:
  TProp(const TProp&) = delete;
  TProp& operator=(const TProp&) = delete;
  virtual ~TProp() = default;

  TPropKind Kind() const { return kind_; }
  bool IsSection() const { return kind_ == TPropKind::Caption; }
  // The text of the name column (a section row: the title as added).
  const std::string& Caption() const { return caption_; }
  // Renames the row while the dialog is open.
  void SetCaption(std::string caption);
  // Colour of the name text (-1: the normal text colour); devices grey out disabled rows.
  TColor CaptionColor() const { return captionColor_; }
  void SetCaptionColor(TColor color);

  // The editor width the caller asked for (0: the kind's own width).
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Top of the row inside the sheet (set by `TPropSheet::ArrangeRows`).
  int Top() const { return top_; }

  // A row is shown unless its caller hid it or its section is collapsed.
  bool Visible() const { return !hidden_ && !folded_; }
  bool HiddenByCaller() const { return hidden_; }
  // Shows or hides the row; call `TPropDialog::FitToSheet` afterwards to lay the dialog out again.
  void SetVisible(bool visible);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  // Runs after the editor's value changed while the dialog is open (by the user or the program).
  std::function<void(TProp&)> OnChange;

  // Writes the editor's value into the bound variable (OK of the dialog).
  virtual void WriteBack() {}

  // The range of the field binding behind the row (the dialog sweep compares it with what the
  // editor offers); unset for rows without a binding or a range.
  std::optional<std::pair<int64_t, int64_t>> BoundRange;

  // For the widget sheet only: called after the value, caption, state or visibility changed.
  std::function<void(TProp&)> ViewRefresh;

protected:
  TProp(TPropKind kind, std::string caption, int width, int height);
  // Call after the editor value changed: refreshes the view and runs `OnChange`.
  void ValueChanged();
  void StateChanged();

private:
  friend class TPropSheet;
  TPropKind kind_;
  std::string caption_;
  TColor captionColor_ = -1;
  int width_ = 0, height_ = kPropRowHeight, top_ = 0;
  bool hidden_ = false, folded_ = false, enabled_ = true;
};

class TColorProp : public TProp {
public:
  TColorProp(std::string caption, TColor& color);
  TColor Value() const { return value_; }
  // The colour chooser's result (the variable follows on OK).
  void SetValue(TColor color);
  void WriteBack() override { *var_ = value_; }

private:
  TColor* var_;
  TColor value_;
};

class TFontNameProp : public TProp {
public:
  TFontNameProp(std::string caption, std::string& name, int& size);
  const std::string& FontName() const { return name_; }
  int FontSize() const { return size_; }
  void SetFont(std::string name, int size);
  void WriteBack() override;

private:
  std::string* nameVar_;
  int* sizeVar_;
  std::string name_;
  int size_;
};

class TFontStyleProp : public TProp {
public:
  TFontStyleProp(std::string caption, uint8_t& style);
  // The four toggles as `TFontStyleBit`s.
  uint8_t Style() const { return style_; }
  void SetStyle(uint8_t style);
  // Sets or clears the four style bits; other bits of the variable stay.
  void WriteBack() override;

private:
  uint8_t* var_;
  uint8_t style_;
};

class THotkeyProp : public TProp {
public:
  // `actionNames` null: no action list (the row writes -1 as action on OK).
  THotkeyProp(std::string caption, THotkey& hotkey, const std::vector<std::string>* actionNames);
  // Index into `HotkeyKeyNames` (0 = none).
  int KeyIndex() const { return keyIndex_; }
  bool Ctrl() const { return ctrl_; }
  bool Alt() const { return alt_; }
  bool Shift() const { return shift_; }
  // Selected action (-1: none).
  int ActionIndex() const { return action_; }
  bool HasActions() const { return hasActions_; }
  const std::vector<std::string>& ActionNames() const { return actionNames_; }
  void SetKeyIndex(int index);
  void SetModifiers(bool ctrl, bool alt, bool shift);
  void SetActionIndex(int index);
  void WriteBack() override;

private:
  THotkey* var_;
  bool hasActions_;
  std::vector<std::string> actionNames_;
  int keyIndex_ = 0;
  bool ctrl_ = false, alt_ = false, shift_ = false;
  int action_ = -1;
};

// A picture list of the property dialog for image combo rows. The widget dialog supplies the
// pictures by name (`TDefault_Dlg::SetPictures`); the model only needs their size.
struct TPropImageList {
  std::string Name;
  int Width = 25;
  int Height = 25;
};

class TComboProp : public TProp {
public:
  TComboProp(std::string caption, int& index, std::vector<std::string> items, int width);
  const std::vector<std::string>& Items() const { return items_; }
  // Selection; -1 when none (a bound index outside the list shows no selection).
  int ItemIndex() const { return index_; }
  void SetItemIndex(int index);
  void WriteBack() override { *var_ = index_; }

protected:
  TComboProp(TPropKind kind, std::string caption, int& index, std::vector<std::string> items,
             int width, int height);

private:
  int* var_;
  std::vector<std::string> items_;
  int index_;
};

class TImageComboProp : public TComboProp {
public:
  TImageComboProp(std::string caption, int& index, std::vector<std::string> items, int width,
                  TPropImageList images);
  const TPropImageList& Images() const { return images_; }

private:
  TPropImageList images_;
};

class TEditComboProp : public TProp {
public:
  TEditComboProp(std::string caption, std::string& text, std::vector<std::string> items, int width);
  const std::vector<std::string>& Items() const { return items_; }
  const std::string& Text() const { return text_; }
  void SetText(std::string text);
  void WriteBack() override { *var_ = text_; }

private:
  std::string* var_;
  std::vector<std::string> items_;
  std::string text_;
};

// Section row: a bar with the title; a click folds or unfolds the rows up to the next section.
class TCaptionProp : public TProp {
public:
  explicit TCaptionProp(std::string caption);
  // The bar's text: the caption, with "..." appended while collapsed.
  const std::string& Title() const { return title_; }
  bool Collapsed() const { return collapsed_ != 0; }

private:
  friend class TPropSheet;
  std::string title_;
  uint8_t collapsed_ = 0;
};

class TEditProp : public TProp {
public:
  TEditProp(std::string caption, std::string& text, int maxLength, int width);
  // A number shown as `shownText`: on OK the number changes only when the user changed the text,
  // and then to `parse`(text); an untouched number keeps its exact value.
  TEditProp(std::string caption, long double& value, std::string shownText,
            std::function<long double(const std::string&)> parse, int maxLength, int width);
  const std::string& Text() const { return text_; }
  // As typed: input beyond `MaxLength` (when not 0) is dropped.
  void SetText(std::string text);
  int MaxLength() const { return maxLength_; }
  // The text differs from what the row showed when it was added.
  bool Edited() const { return text_ != initial_; }
  // The "..." button of the name column is shown for links (web addresses, mail addresses, files).
  bool LinkVisible() const;
  void WriteBack() override;
  // Shown in place of every character (a password row); 0: the text is shown.
  char PasswordChar = 0;

private:
  std::string* var_ = nullptr;
  long double* number_ = nullptr;
  std::function<long double(const std::string&)> parse_;
  std::string text_, initial_;
  int maxLength_;
};

class TMemoProp : public TProp {
public:
  TMemoProp(std::string caption, std::vector<std::string>& lines, int width, int height);
  const std::vector<std::string>& Lines() const { return lines_; }
  void SetLines(std::vector<std::string> lines);
  // The memo's own height (the row is 5 pixels higher).
  int MemoHeight() const { return memoHeight_; }
  void WriteBack() override { *var_ = lines_; }

private:
  std::vector<std::string>* var_;
  std::vector<std::string> lines_;
  int memoHeight_;
};

class TCheckProp : public TProp {
public:
  TCheckProp(std::string caption, bool& state);
  bool Checked() const { return state_; }
  void SetChecked(bool state);
  void WriteBack() override { *var_ = state_; }

private:
  bool* var_;
  bool state_;
};

class TFileProp : public TProp {
public:
  TFileProp(std::string caption, std::string& fileName, int maxLength, int width,
            std::string filter, std::string defaultExt, bool save = false);
  bool IsSave() const { return Kind() == TPropKind::SaveFile; }
  const std::string& Text() const { return text_; }
  void SetText(std::string text);
  int MaxLength() const { return maxLength_; }
  // The file dialog's filter ("Text|*.txt|All|*.*") and default extension.
  const std::string& Filter() const { return filter_; }
  const std::string& DefaultExt() const { return defaultExt_; }
  void WriteBack() override { *var_ = text_; }

private:
  std::string* var_;
  std::string text_, filter_, defaultExt_;
  int maxLength_;
};

class TSaveFileProp : public TFileProp {
public:
  TSaveFileProp(std::string caption, std::string& fileName, int maxLength, int width,
                std::string filter, std::string defaultExt)
      : TFileProp(std::move(caption), fileName, maxLength, width, std::move(filter),
                  std::move(defaultExt), true) {}
};

class TSpinProp : public TProp {
public:
  // With Min = Max the value is not limited.
  TSpinProp(std::string caption, int& value, int min, int max, int width);
  int Value() const { return value_; }
  int Min() const { return min_; }
  int Max() const { return max_; }
  // Limited to Min..Max like the spin edit does.
  void SetValue(int value);
  // Writes only a value the user changed: an untouched number keeps its exact value even when it
  // lies outside the range.
  void WriteBack() override;

private:
  int Limit(int v) const;
  int* var_;
  int min_, max_;
  int value_, initial_;
};

class TRangeProp : public TProp {
public:
  TRangeProp(std::string caption, std::string& lower, std::string& upper);
  const std::string& Lower() const { return lower_; }
  const std::string& Upper() const { return upper_; }
  void SetLower(std::string text);
  void SetUpper(std::string text);
  void WriteBack() override {
    *lowerVar_ = lower_;
    *upperVar_ = upper_;
  }

private:
  std::string* lowerVar_;
  std::string* upperVar_;
  std::string lower_, upper_;
};

class TDayTimeProp : public TProp {
public:
  // `time` is a date-time in days; the row edits its time of day.
  TDayTimeProp(std::string caption, double& time);
  int Hour() const { return h_; }
  int Minute() const { return m_; }
  int Second() const { return s_; }
  // Each part limited to its range (0..23, 0..59, 0..59).
  void SetTime(int hour, int minute, int second);
  // The time of day of the three parts with 0 ms; the date part becomes 0.
  void WriteBack() override;

private:
  double* var_;
  int h_ = 0, m_ = 0, s_ = 0;
};

class TFormatProp : public TProp {
public:
  TFormatProp(std::string caption, TFormat& format);
  TFormat& Format() const { return *format_; }
  // `FormatOptionName` of the bound format's options.
  const std::string& Label() const { return label_; }
  // The confirmed result of the format dialog: the bound format changes at once.
  void SetFormat(const TFormat& edited);
  // The format dialog changed the bound format itself: shows its new options.
  void FormatEdited();

private:
  TFormat* format_;
  std::string label_;
};

class TSyncProp : public TProp {
public:
  TSyncProp(std::string caption, std::string& bytes);
  // The byte notation shown (and, after the sync dialog, stored).
  const std::string& Text() const { return *var_; }
  // The confirmed result of the sync dialog: the variable changes at once.
  void SetFromDialog(std::string bytes);

private:
  std::string* var_;
};

class TFrameProp : public TProp {
public:
  TFrameProp(std::string caption, std::string& prefix, std::string& suffix);
  const std::string& Prefix() const { return *prefix_; }
  const std::string& Suffix() const { return *suffix_; }
  // Prefix + " // " + Suffix.
  std::string Label() const;
  // The confirmed result of the frame dialog: both variables change at once.
  void SetFromDialog(std::string prefix, std::string suffix);

private:
  std::string* prefix_;
  std::string* suffix_;
};

// A caller's own form run by a dialog row (for example the byte-sequence dialog).
class TPropForm {
public:
  virtual ~TPropForm() = default;
  virtual void SetCaption(const std::string& caption) = 0;
  // Shows the form modally; its modal result (1 = OK).
  virtual int ShowModal() = 0;
};

class TDialogProp : public TProp {
public:
  TDialogProp(std::string caption, int& result, TPropForm& form);
  TPropForm& Form() const { return *form_; }
  // The "..." action: the form's caption := the row's caption; the variable := its modal result.
  void Run();

private:
  int* var_;
  TPropForm* form_;
};

// The rows of one properties dialog, in the order they were added.
class TPropSheet {
public:
  TPropSheet() = default;
  TPropSheet(const TPropSheet&) = delete;
  TPropSheet& operator=(const TPropSheet&) = delete;

  TColorProp& AddColorProp(const std::string& caption, TColor& color);
  TFontNameProp& AddFontNameProp(const std::string& caption, std::string& fontName, int& fontSize);
  TFontStyleProp& AddFontStyleProp(const std::string& caption, uint8_t& fontStyle);
  THotkeyProp& AddHotkeyProp(const std::string& caption, THotkey& hotkey,
                             const std::vector<std::string>* actionNames);
  TComboProp& AddComboProp(const std::string& caption, int& index, std::vector<std::string> items,
                           int width);
  TImageComboProp& AddImageComboProp(const std::string& caption, int& index,
                                     std::vector<std::string> items, int width,
                                     const TPropImageList& images);
  TEditComboProp& AddEditComboProp(const std::string& caption, std::string& text,
                                   std::vector<std::string> items, int width);
  TCaptionProp& AddCaptionProp(const std::string& caption);
  // maxLength 0: no limit.
  TEditProp& AddEditProp(const std::string& caption, std::string& text, int maxLength, int width);
  // An edit row bound to a number: shows `ValueToText`(value); on OK the number becomes
  // `TextToValue` of the text only when the user changed the text, so an untouched number keeps
  // its exact value.
  TEditProp& AddNumberProp(const std::string& caption, long double& value, int width,
                           int maxLength = 0);
  TMemoProp& AddMemoProp(const std::string& caption, std::vector<std::string>& lines, int width,
                         int height);
  TCheckProp& AddCheckProp(const std::string& caption, bool& state);
  TFileProp& AddFileProp(const std::string& caption, std::string& fileName, int maxLength,
                         int width, const std::string& filter, const std::string& defaultExt);
  TSaveFileProp& AddSaveFileProp(const std::string& caption, std::string& fileName, int maxLength,
                                 int width, const std::string& filter,
                                 const std::string& defaultExt);
  TSpinProp& AddSpinProp(const std::string& caption, int& value, int min, int max, int width);
  TRangeProp& AddRangeProp(const std::string& caption, std::string& lower, std::string& upper);
  TDayTimeProp& AddDayTimeProp(const std::string& caption, double& time);
  TFormatProp& AddFormatProp(const std::string& caption, TFormat& format);
  TSyncProp& AddSyncProp(const std::string& caption, std::string& bytes);
  TDialogProp& AddDialogProp(const std::string& caption, int& result, TPropForm& dialog);
  TFrameProp& AddFrameProp(const std::string& caption, std::string& prefix, std::string& suffix);

  const std::vector<std::unique_ptr<TProp>>& Rows() const { return rows_; }
  size_t Count() const { return rows_.size(); }
  TProp& Row(size_t i) const { return *rows_.at(i); }
  // The first row with this caption (section rows by their title as added); null when none.
  TProp* Find(const std::string& caption) const;
  // The row added last (devices hook change handlers on it).
  TProp& Last() const;

  // Sum of the heights of the rows; the top of the next row.
  int RunningHeight() const { return runningHeight_; }
  // Tops of the rows again: hidden rows take no room.
  void ArrangeRows();
  // A click on a section bar: fold or unfold its rows.
  void ToggleSection(TCaptionProp& section);
  // OK of the dialog: every row writes its value back, in row order.
  void WriteBack();
  // Frees every row (the dialog closed).
  void Clear();

  // Runs after a section was folded or unfolded (the dialog lays itself out again).
  std::function<void()> OnSheetChanged;
  // For the widget sheet: a row was added; the sheet should scroll to its top.
  std::function<void(TProp&)> OnRowAdded;
  std::function<void()> OnScrollToTop;

private:
  template <class T, class... A>
  T& Add(A&&... args);
  std::vector<std::unique_ptr<TProp>> rows_;
  int runningHeight_ = 0;
};

// What the property dialog offers its callers. `ShowModal` shows the rows, writes them back on OK
// and empties the sheet afterwards, whatever the result: the next caller starts with no rows.
class TPropDialog {
public:
  TPropDialog() = default;
  TPropDialog(const TPropDialog&) = delete;
  TPropDialog& operator=(const TPropDialog&) = delete;
  virtual ~TPropDialog() = default;

  TPropSheet& Sheet() { return sheet_; }
  const std::string& Caption() const { return caption_; }
  virtual void SetCaption(const std::string& caption) { caption_ = caption; }
  int HelpContext() const { return helpContext_; }
  virtual void SetHelpContext(int context) { helpContext_ = context; }
  // The pin button ("Anschl\xFCsse..."): device dialogs show it; closing hides it again.
  bool PinButtonVisible() const { return pinButton_; }
  virtual void SetPinButtonVisible(bool visible) { pinButton_ = visible; }
  // Runs when the pin button is clicked (the pin dialog takes this dialog's caption).
  std::function<void(TPropDialog&)> OnPinButton;

  // The title bar's help button: with a help context, outside standalone mode.
  bool HelpButtonShown() const { return helpContext_ != 0 && !ProgramSettings().StandaloneMode; }
  // The help command of the title bar: the help topic of the context.
  void ContextHelp();

  // mrOk or mrCancel.
  int ShowModal();
  bool Showing() const { return showing_; }
  // Lays the rows out again and fits the dialog to them (after rows were shown or hidden).
  virtual void FitToSheet() { sheet_.ArrangeRows(); }

protected:
  // Shows the dialog until the user closes it; returns the modal result. OK has not been
  // written back yet.
  virtual int Execute() = 0;
  // The dialog closed (rows are freed afterwards).
  virtual void Closed() {}

private:
  TPropSheet sheet_;
  std::string caption_;
  int helpContext_ = 0;
  bool pinButton_ = false;
  bool showing_ = false;
};

// The caption as shown: the first CR becomes a blank (captions are often type names with a line
// break); a second one stays.
std::string PropDialogTitle(const std::string& caption);

// The one shared property dialog: the desktop's (the main window's widget dialog, or a test's
// scripted one). Asking when there is none is a programming error (std::logic_error).
TPropDialog& Default_Dlg();
// Fresh dialogs (devices' per-pin dialogs), from the desktop; the shared one is not used.
std::unique_ptr<TPropDialog> NewPropDialog();

// Layout rules of the sheet, in pixels.
// Name column: the widest caption + 10 when it is at least 90 wide, else 100.
int FitNameColumnWidth(const std::vector<int>& captionWidths);
struct TSheetWidths {
  int NameWidth;     // of every row's name column
  int ContentWidth;  // of every row's editor part
  int RowWidth;      // of every row
};
// `contentExtent`: the largest right edge of the editors (section rows: their title width).
TSheetWidths FitSheetWidths(int nameWidth, int contentExtent);

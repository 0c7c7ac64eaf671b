#pragma once
// The widget property sheet: a scroll box of rows, each a name column and a typed editor, shown
// for the rows of a `TPropSheet` (services/Props.h). Editors push every change into their row;
// the row pushes changes made by the program back into the editor.
#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QScrollArea>
#include <functional>
#include <string>
#include <vector>

#include "services/Props.h"

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

// Windows-1252 to QString and back.
QString PropText(const std::string& s);
std::string PropString(const QString& s);
// A colour $BBGGRR (negative: a system colour) as a QColor.
QColor PropColor(TColor color);

// Scroll area of the board, the library panel, the front panel and the property sheet.
class TScrollBoxEx : public QScrollArea {
  Q_OBJECT
public:
  // Scroll codes passed to OnScroll.
  enum : int {
    SB_LINEUP = 0,
    SB_LINEDOWN = 1,
    SB_PAGEUP = 2,
    SB_PAGEDOWN = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_TOP = 6,
    SB_BOTTOM = 7,
    SB_ENDSCROLL = 8
  };

  explicit TScrollBoxEx(QWidget* parent = nullptr);
  // Dragging a scroll-bar thumb moves the contents live (default on).
  bool SmoothScrolling() const { return smooth_; }
  void SetSmoothScrolling(bool on);
  // After every scroll action of a bar: its code and whether it was the horizontal bar.
  std::function<void(TScrollBoxEx& sender, int code, bool horz)> OnScroll;
  // Asked for arrow, page, home, end and tab keys (Qt key codes): a wanted key does not scroll
  // the box and goes on to the box's owner instead.
  std::function<void(TScrollBoxEx& sender, int key, bool& wanted)> OnWantSpecialKey;

protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

private:
  void HookBar(QScrollBar* bar, bool horz);
  bool Wanted(int key);
  bool smooth_ = true;
};

// One visible row.
class TPropEditor : public QWidget {
  Q_OBJECT
public:
  TPropEditor(TProp& row, QWidget* parent);
  ~TPropEditor() override;
  TProp& Row() const { return *row_; }

  QWidget* NamePanel;
  QLabel* NameLabel;
  QWidget* PropPanel;
  QPushButton* ChangeBtn;  // "..."
  static constexpr int MinRowWidth = kPropMinRowWidth;

  int NameWidth() const { return nameWidth_; }
  void SetNameWidth(int w);
  // The largest right edge of the visible editor controls ("..." not counted); a section row:
  // the width of its title.
  virtual int ContentExtent() const;
  // The row's "..." action (colour, format, sync, dialog and frame rows).
  virtual void EditValue() {}
  // Model -> controls.
  void Reload();
  // The first control of the row that takes the focus, or null.
  QWidget* FirstFocusable() const;
  // Places the name column, the editor part and the "..." button (also while hidden, when Qt
  // holds resize events back).
  void Layout();

protected:
  virtual void Load() {}
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  // Clicks on the editor part run EditValue (colour, format, sync, dialog and frame rows).
  void ClickRunsEditValue(QWidget* w);
  bool loading_ = false;

private:
  TProp* row_;
  int nameWidth_ = kPropNameWidth;
  std::vector<QWidget*> clickTargets_;
};

class TColorPropEditor : public TPropEditor {
  Q_OBJECT
public:
  TColorPropEditor(TColorProp& row, QWidget* parent);
  QPushButton* ColorBtn;
  void EditValue() override;

protected:
  void Load() override;
};

class TFontNamePropEditor : public TPropEditor {
  Q_OBJECT
public:
  TFontNamePropEditor(TFontNameProp& row, QWidget* parent);
  QFontComboBox* NameCombo;
  QComboBox* SizeCombo;

protected:
  void Load() override;

private:
  void FillSizes();
  void Store();
};

class TFontStylePropEditor : public TPropEditor {
  Q_OBJECT
public:
  TFontStylePropEditor(TFontStyleProp& row, QWidget* parent);
  QToolButton *BoldBtn, *ItalicBtn, *UnderBtn, *StrikeBtn;

protected:
  void Load() override;
};

class THotkeyPropEditor : public TPropEditor {
  Q_OBJECT
public:
  THotkeyPropEditor(THotkeyProp& row, QWidget* parent);
  QComboBox* KeyCombo;
  QToolButton *CtrlBtn, *AltBtn, *ShiftBtn;
  QComboBox* ActionCombo;

protected:
  void Load() override;
};

class TComboPropEditor : public TPropEditor {
  Q_OBJECT
public:
  TComboPropEditor(TComboProp& row, QWidget* parent);
  QComboBox* Combo;

protected:
  void Load() override;
};

class TImageComboPropEditor : public TComboPropEditor {
  Q_OBJECT
public:
  TImageComboPropEditor(TImageComboProp& row, QWidget* parent);
};

class TEditComboPropEditor : public TPropEditor {
  Q_OBJECT
public:
  TEditComboPropEditor(TEditComboProp& row, QWidget* parent);
  QComboBox* Combo;

protected:
  void Load() override;
};

class TCaptionPropEditor : public TPropEditor {
  Q_OBJECT
public:
  TCaptionPropEditor(TCaptionProp& row, QWidget* parent);
  QLabel* TitleLabel;  // the bar's text
  bool Collapsed() const;
  int ContentExtent() const override;

protected:
  void Load() override;
  bool eventFilter(QObject* o, QEvent* e) override;
};

class TEditPropEditor : public TPropEditor {
  Q_OBJECT
public:
  TEditPropEditor(TEditProp& row, QWidget* parent);
  QLineEdit* Edit;
  // The "..." click: opens the link of the text (asking first where the link policy says so).
  void OpenLink();
  // Asked before a link that is not plainly a web page, mail address or document opens; the
  // default asks with a message box.
  static std::function<bool(const std::string& target)> ConfirmLink;

protected:
  void Load() override;
};

class TMemoPropEditor : public TPropEditor {
  Q_OBJECT
public:
  TMemoPropEditor(TMemoProp& row, QWidget* parent);
  QPlainTextEdit* Memo;

protected:
  void Load() override;
};

class TCheckPropEditor : public TPropEditor {
  Q_OBJECT
public:
  TCheckPropEditor(TCheckProp& row, QWidget* parent);
  QCheckBox* Check;

protected:
  void Load() override;
};

class TFilePropEditor : public TPropEditor {
  Q_OBJECT
public:
  TFilePropEditor(TFileProp& row, QWidget* parent);
  QLineEdit* Edit;
  // The browse button: a file dialog for opening or saving.
  void Browse();

protected:
  void Load() override;
};

class TSpinPropEditor : public TPropEditor {
  Q_OBJECT
public:
  TSpinPropEditor(TSpinProp& row, QWidget* parent);
  QSpinBox* Spin;

protected:
  void Load() override;
};

class TRangePropEditor : public TPropEditor {
  Q_OBJECT
public:
  TRangePropEditor(TRangeProp& row, QWidget* parent);
  QLineEdit *LowerEdit, *UpperEdit;

protected:
  void Load() override;
};

class TDayTimePropEditor : public TPropEditor {
  Q_OBJECT
public:
  TDayTimePropEditor(TDayTimeProp& row, QWidget* parent);
  QSpinBox *HourSpin, *MinuteSpin, *SecondSpin;

protected:
  void Load() override;
};

// Format, sync, frame and dialog rows: a label and the "..." button.
class TLabelPropEditor : public TPropEditor {
  Q_OBJECT
public:
  TLabelPropEditor(TProp& row, QWidget* parent, const QString& initialText);
  QLabel* Label;
  void EditValue() override;
  // The label and, beside it, the room of the "..." button (a label longer than the designed
  // 64 pixels would reach under it otherwise).
  int ContentExtent() const override;

protected:
  void Load() override;
};

// A caller's QDialog as the form of a dialog row.
class TQtPropForm : public TPropForm {
public:
  explicit TQtPropForm(QDialog& dialog) : dialog_(&dialog) {}
  void SetCaption(const std::string& caption) override;
  // QDialog::Accepted gives 1 (OK), Rejected 2 (Cancel), other codes stay.
  int ShowModal() override;

private:
  QDialog* dialog_;
};

// The sheet: a borderless scroll box whose contents are the rows of a `TPropSheet`.
class TPropScrollbox : public TScrollBoxEx {
  Q_OBJECT
public:
  TPropScrollbox(TPropSheet& model, QWidget* parent);
  ~TPropScrollbox() override;
  TPropSheet& Model() const { return *model_; }
  // The widget holding the rows.
  QWidget* Contents() const { return contents_; }
  const std::vector<TPropEditor*>& Editors() const { return editors_; }
  TPropEditor* EditorOf(const TProp& row) const;
  // The editor of the first row with this caption, or null.
  TPropEditor* Editor(const std::string& caption) const;

  // Tops of the rows again; hidden rows take no room.
  void ArrangeRows();
  // Name column: the widest caption + 10 from 90 pixels on, else 100.
  void FitNameColumn();
  // Rows as wide as the widest editor needs (at least 180).
  void FitSheetWidth();
  void FocusFirstEditor();
  // Frees every row's editor (the dialog closed).
  void ClearEditors();

  // The pictures of a picture list of image combo rows (by `TPropImageList::Name`).
  static void SetPictures(const std::string& listName, const QList<QPixmap>& pictures);
  static QList<QPixmap> Pictures(const std::string& listName);

private:
  void AddEditor(TProp& row);
  TPropSheet* model_;
  QWidget* contents_;
  std::vector<TPropEditor*> editors_;
};

/*
 * Shows a TPropSheet as a scrolling column of editor widgets, one for each row. TPropScrollbox
 * makes the editor that fits a row's kind, both for rows already there and for those added later
 * through the model's callback. An editor reads its row in Load, which Reload runs with `loading_`
 * set, and its control signals write changes back unless that flag is set. Rows ask for a reload
 * through ViewRefresh. Editors and sheet point into the model and unhook themselves when
 * destroyed, so the model must outlive them.
 */
#include "services/ui/Props.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <climits>
#include <map>

#include "platform/Cp1252.h"
#include "platform/Paths.h"
#include "services/Hotkey.h"
#include "services/PropsLink.h"
#include "services/Translate.h"
#include "services/ui/ColorPick.h"
#include "services/ui/FormatDlg.h"
#include "services/ui/FrameDlg.h"
#include "services/ui/SyncDlg.h"

QString PropText(const std::string& s) { return QString::fromUtf8(cp1252::ToUtf8(s).c_str()); }

std::string PropString(const QString& s) { return cp1252::FromUtf8(s.toUtf8().toStdString()); }

QColor PropColor(TColor color) {
  // A colour that is not negative holds red in the low byte, then green, then blue: 0xFF8000 gives
  // red 0, green 128, blue 255.
  if (color >= 0) return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
  // System colours by their index in the low byte.
  static const std::map<int, QColor> system = {
      {0, QColor(0xC8, 0xC8, 0xC8)},  {1, QColor(0x00, 0x00, 0x00)},
      {4, QColor(0xF0, 0xF0, 0xF0)},  {5, QColor(0xFF, 0xFF, 0xFF)},
      {6, QColor(0x64, 0x64, 0x64)},  {7, QColor(0x00, 0x00, 0x00)},
      {8, QColor(0x00, 0x00, 0x00)},  {9, QColor(0x00, 0x00, 0x00)},
      {12, QColor(0xAB, 0xAB, 0xAB)}, {13, QColor(0x00, 0x78, 0xD7)},
      {14, QColor(0xFF, 0xFF, 0xFF)}, {15, QColor(0xF0, 0xF0, 0xF0)},
      {16, QColor(0xA0, 0xA0, 0xA0)}, {17, QColor(0x6D, 0x6D, 0x6D)},
      {18, QColor(0x00, 0x00, 0x00)}, {20, QColor(0xFF, 0xFF, 0xFF)},
      {21, QColor(0x69, 0x69, 0x69)}, {22, QColor(0xE3, 0xE3, 0xE3)},
      {23, QColor(0x00, 0x00, 0x00)}, {24, QColor(0xFF, 0xFF, 0xE1)},
  };
  // Only the low byte of a negative colour is looked up, so one ending in 13 gives the blue
  // 0078D7. An index missing from the table gives light grey.
  auto it = system.find(color & 0xFF);
  return it != system.end() ? it->second : QColor(0xF0, 0xF0, 0xF0);
}

namespace {

const QColor kInfoBk(0xFF, 0xFF, 0xE1);     // name column
const QColor kBtnShadow(0xA0, 0xA0, 0xA0);  // section bars

void Fill(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, c);
  w->setPalette(p);
  // A plain child widget does not paint its own background, so without this the palette colour
  // would not show.
  w->setAutoFillBackground(true);
}

QStringList ItemList(const std::vector<std::string>& items) {
  QStringList l;
  for (const auto& s : items) l << PropText(s);
  return l;
}

int EditorWidth(const TProp& row, int fallback) { return row.Width() > 0 ? row.Width() : fallback; }

// "Text|*.txt|All|*.*" -> "Text (*.txt)", "All (*.*)".
QStringList NameFilters(const std::string& filter) {
  QStringList parts = PropText(filter).split('|');
  QStringList out;
  // Parts are taken in pairs, and a last part without a partner is dropped. An empty filter splits
  // into one part and so gives an empty list, which Browse takes as no filter. Several patterns
  // such as "*.jpg;*.png" become "*.jpg *.png", the form Qt expects.
  for (int i = 0; i + 1 < parts.size(); i += 2)
    out << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
  return out;
}

// One set of picture lists for all sheets, created on first use, so it is ready whenever
// SetPictures is first called.
std::map<std::string, QList<QPixmap>>& PictureLists() {
  static std::map<std::string, QList<QPixmap>> lists;
  return lists;
}

}  // namespace

// ---- TScrollBoxEx ----

TScrollBoxEx::TScrollBoxEx(QWidget* parent) : QScrollArea(parent) {
  HookBar(horizontalScrollBar(), true);
  HookBar(verticalScrollBar(), false);
}

// With tracking off, a bar reports its new value only when the slider is released, so the contents
// stay still during the drag.
void TScrollBoxEx::SetSmoothScrolling(bool on) {
  smooth_ = on;
  horizontalScrollBar()->setTracking(on);
  verticalScrollBar()->setTracking(on);
}

void TScrollBoxEx::HookBar(QScrollBar* bar, bool horz) {
  // Report after the bar has moved: the action is queued behind its own handling.
  connect(bar, &QAbstractSlider::actionTriggered, this, [this, horz](int action) {
    int code = -1;
    switch (action) {
      case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
      case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
      case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
      case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
      case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
      case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
      case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
      // Other actions have no scroll code and are not reported.
      default: return;
    }
    // The box is the timer's context object, so a report still waiting when the box is destroyed
    // is dropped. OnScroll is tested when the timer fires, not when the action comes, since it may
    // be changed in between.
    QTimer::singleShot(0, this, [this, code, horz] {
      if (OnScroll) OnScroll(*this, code, horz);
    });
  });
  // Releasing the slider is no action in Qt's sense, so the final thumb position needs this signal
  // of its own.
  connect(bar, &QAbstractSlider::sliderReleased, this, [this, horz] {
    QTimer::singleShot(0, this, [this, horz] {
      if (OnScroll) OnScroll(*this, SB_THUMBPOSITION, horz);
    });
  });
}

// Asks the owner's handler about navigation keys only. For any other key, or with no handler set,
// the answer is false and the scroll area treats the key as usual.
bool TScrollBoxEx::Wanted(int key) {
  switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Tab:
    case Qt::Key_Backtab: break;
    default: return false;
  }
  bool wanted = false;
  if (OnWantSpecialKey) OnWantSpecialKey(*this, key, wanted);
  return wanted;
}

bool TScrollBoxEx::event(QEvent* e) {
  // Tab would move the focus before keyPressEvent sees it.
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && Wanted(k->key())) {
      // Ignoring the event and returning false passes the key on to the parent widget instead of
      // moving the focus.
      e->ignore();
      return false;
    }
  }
  return QScrollArea::event(e);
}

void TScrollBoxEx::keyPressEvent(QKeyEvent* e) {
  // The same hand-over for the keys that reach this method; a wanted arrow or page key does not
  // scroll the sheet.
  if (Wanted(e->key())) {
    e->ignore();
    return;
  }
  QScrollArea::keyPressEvent(e);
}

// ---- TPropEditor ----

TPropEditor::TPropEditor(TProp& row, QWidget* parent) : QWidget(parent), row_(&row) {
  setMinimumWidth(MinRowWidth);
  NamePanel = new QWidget(this);
  Fill(NamePanel, kInfoBk);
  NameLabel = new QLabel(PropText(row.Caption()), NamePanel);
  NameLabel->move(2, 4);
  NameLabel->adjustSize();
  PropPanel = new QWidget(this);
  Fill(PropPanel, palette().color(QPalette::Window));
  ChangeBtn = new QPushButton("...", PropPanel);
  // Push buttons in a dialog are auto-default, and Enter could then press this one instead of the
  // dialog's OK button.
  ChangeBtn->setAutoDefault(false);
  ChangeBtn->setDefault(false);
  ChangeBtn->hide();
  connect(ChangeBtn, &QPushButton::clicked, this, [this] { EditValue(); });
  resize(std::max(MinRowWidth, parent ? parent->width() : MinRowWidth), row.Height());
  // A row has a single ViewRefresh, so it can serve one editor at a time. Reload is not called
  // here because a virtual call in this constructor would not reach the derived Load; the derived
  // constructors call it once their controls exist.
  row.ViewRefresh = [this](TProp&) { Reload(); };
}

// The row lives on after its editor, and a callback left behind would reach a destroyed widget.
TPropEditor::~TPropEditor() { row_->ViewRefresh = nullptr; }

void TPropEditor::SetNameWidth(int w) {
  nameWidth_ = w;
  Layout();
}

void TPropEditor::resizeEvent(QResizeEvent*) { Layout(); }

// Splits the row into name column and value panel. At a width of 300 and a name width of 120 the
// value panel starts at 120 and is 180 wide. With the name panel hidden, the value panel takes the
// whole row.
void TPropEditor::Layout() {
  int h = height();
  // isHidden tells whether the panel itself was hidden; isVisible would also be false while the
  // sheet has not been shown yet.
  int nw = NamePanel->isHidden() ? 0 : nameWidth_;
  NamePanel->setGeometry(0, 0, nameWidth_, h);
  PropPanel->setGeometry(nw, 0, std::max(0, width() - nw), h);
  // The button takes the last 20 pixels of the panel that owns it: the value panel normally, the
  // name column for text rows, which move it there.
  if (ChangeBtn->parentWidget() == PropPanel)
    ChangeBtn->setGeometry(PropPanel->width() - 20, 0, 20, h);
  else ChangeBtn->setGeometry(nameWidth_ - 20, 0, 20, h);
}

// Brings the widget in line with its row. Controls emit their change signals for values set by the
// program too, and `loading_` keeps the handlers from writing these back while Load is still part
// way through.
void TPropEditor::Reload() {
  loading_ = true;
  NameLabel->setText(PropText(row_->Caption()));
  NameLabel->adjustSize();
  QPalette p = NameLabel->palette();
  // For captions a negative colour means the default text colour and is not looked up among the
  // system colours.
  p.setColor(QPalette::WindowText, row_->CaptionColor() < 0 ? palette().color(QPalette::WindowText)
                                                            : PropColor(row_->CaptionColor()));
  NameLabel->setPalette(p);
  PropPanel->setEnabled(row_->Enabled());
  setHidden(!row_->Visible());
  Load();
  loading_ = false;
}

// Gives the right edge of the shown controls, which FitSheetWidth uses to size the sheet. The
// "..." button is left out because Layout places it by the panel's width, so counting it would
// measure the old width instead of the contents.
int TPropEditor::ContentExtent() const {
  int extent = 0;
  for (QObject* o : PropPanel->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w == ChangeBtn || w->isHidden()) continue;
    extent = std::max(extent, w->x() + w->width());
  }
  return extent;
}

// Goes through the controls in the order they were created and takes the first one that Tab can
// reach. In a disabled row the controls count as disabled with their panel, so the result is null.
QWidget* TPropEditor::FirstFocusable() const {
  for (QObject* o : PropPanel->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (w && !w->isHidden() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) return w;
  }
  return nullptr;
}

void TPropEditor::ClickRunsEditValue(QWidget* w) {
  clickTargets_.push_back(w);
  w->installEventFilter(this);
}

// A press on a registered widget opens the row's editor and is consumed. The panel is tested as
// well, so that clicks on a disabled row do nothing.
bool TPropEditor::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::MouseButtonPress &&
      std::find(clickTargets_.begin(), clickTargets_.end(), o) != clickTargets_.end() &&
      PropPanel->isEnabled()) {
    EditValue();
    return true;
  }
  return QWidget::eventFilter(o, e);
}

// ---- colour ----

TColorPropEditor::TColorPropEditor(TColorProp& row, QWidget* parent) : TPropEditor(row, parent) {
  ColorBtn = new QPushButton(PropPanel);
  ColorBtn->setGeometry(4, 3, 16, 16);
  ColorBtn->setAutoDefault(false);
  ColorBtn->setFocusPolicy(Qt::StrongFocus);
  connect(ColorBtn, &QPushButton::clicked, this, [this] { EditValue(); });
  // A click beside the small button opens the colour picker too; the button itself is not
  // registered, as its clicked signal already does it.
  ClickRunsEditValue(PropPanel);
  Reload();
}

void TColorPropEditor::Load() {
  QColor c = PropColor(static_cast<TColorProp&>(Row()).Value());
  // The colour goes in through a style sheet because native styles often ignore a button's
  // palette. The focus rule gives back the focus mark that the custom border replaces.
  ColorBtn->setStyleSheet(
      QString("QPushButton { background-color: %1; border: 2px outset #D0D0D0; }"
              "QPushButton:focus { border: 2px dotted #000000; }")
          .arg(c.name()));
}

void TColorPropEditor::EditValue() {
  auto& row = static_cast<TColorProp&>(Row());
  row.SetValue(PickColor(row.Value(), this));
}

// ---- font name and size ----

TFontNamePropEditor::TFontNamePropEditor(TFontNameProp& row, QWidget* parent)
    : TPropEditor(row, parent) {
  NameCombo = new QFontComboBox(PropPanel);
  NameCombo->setGeometry(4, 1, 145, 22);
  NameCombo->setMaxVisibleItems(20);
  SizeCombo = new QComboBox(PropPanel);
  SizeCombo->setEditable(true);
  SizeCombo->setValidator(new QIntValidator(1, 999, SizeCombo));
  SizeCombo->setGeometry(NameCombo->x() + NameCombo->width() + 5, 1, 40, 22);
  connect(NameCombo, &QFontComboBox::currentFontChanged, this, [this](const QFont& f) {
    if (loading_) return;
    auto& r = static_cast<TFontNameProp&>(Row());
    r.SetFont(PropString(f.family()), r.FontSize());
    // Refilling the size list changes the combo's text on the way, and without the flag such a
    // passing size would be stored in the row.
    loading_ = true;
    FillSizes();
    loading_ = false;
  });
  connect(SizeCombo, &QComboBox::currentTextChanged, this, [this](const QString& t) {
    if (loading_) return;
    bool ok = false;
    int size = t.toInt(&ok);
    auto& r = static_cast<TFontNameProp&>(Row());
    // While the user types, the text can be empty for a moment; it then fails to parse and the row
    // keeps its last valid size.
    if (ok && size > 0) r.SetFont(r.FontName(), size);
  });
  Reload();
}

void TFontNamePropEditor::FillSizes() {
  QString family = NameCombo->currentFont().family();
  QList<int> sizes = QFontDatabase::pointSizes(family);
  // A family that reports no sizes of its own gets Qt's standard list.
  if (sizes.isEmpty()) sizes = QFontDatabase::standardSizes();
  QString current = SizeCombo->currentText();
  SizeCombo->clear();
  for (int s : sizes) SizeCombo->addItem(QString::number(s));
  // clear() and the first added entry change the text, so it is put back here. A size missing from
  // the list, such as 13, survives because the combo is editable.
  SizeCombo->setCurrentText(current);
}

void TFontNamePropEditor::Load() {
  auto& r = static_cast<TFontNameProp&>(Row());
  // A font that is not installed keeps its stored name unless the user picks another one.
  NameCombo->setCurrentFont(QFont(PropText(r.FontName())));
  FillSizes();
  // Must follow FillSizes, which puts back the text the combo had before, not the row's size.
  SizeCombo->setCurrentText(QString::number(r.FontSize()));
}

// ---- font style ----

TFontStylePropEditor::TFontStylePropEditor(TFontStyleProp& row, QWidget* parent)
    : TPropEditor(row, parent) {
  struct B {
    QToolButton** btn;
    const char* text;
    uint8_t bit;
  };
  // Each entry names the member to fill, so one loop creates all four buttons. They are 47 pixels
  // wide in steps of 48, at x = 4, 52, 100 and 148.
  const B buttons[] = {{&BoldBtn, "BOLD", fsBold},
                       {&ItalicBtn, "ITALIC", fsItalic},
                       {&UnderBtn, "UNDER", fsUnderline},
                       {&StrikeBtn, "STRIKE", fsStrikeOut}};
  int x = 4;
  for (const B& b : buttons) {
    auto* t = new QToolButton(PropPanel);
    t->setText(b.text);
    t->setCheckable(true);
    t->setAutoRaise(true);
    t->setGeometry(x, 2, 47, 20);
    QFont f = t->font();
    f.setBold(b.bit == fsBold);
    f.setItalic(b.bit == fsItalic);
    f.setUnderline(b.bit == fsUnderline);
    f.setStrikeOut(b.bit == fsStrikeOut);
    t->setFont(f);
    uint8_t bit = b.bit;
    connect(t, &QToolButton::toggled, this, [this, bit](bool on) {
      if (loading_) return;
      auto& r = static_cast<TFontStyleProp&>(Row());
      // Changes only the bit of this button and leaves the other styles as the row has them. The
      // casts bring the int results back to the row's byte type.
      r.SetStyle(on ? uint8_t(r.Style() | bit) : uint8_t(r.Style() & ~bit));
    });
    *b.btn = t;
    x += 48;
  }
  Reload();
}

// Each setChecked may emit toggled. Without `loading_` the first one would write to the row while
// the other buttons still show old styles.
void TFontStylePropEditor::Load() {
  uint8_t s = static_cast<TFontStyleProp&>(Row()).Style();
  BoldBtn->setChecked(s & fsBold);
  ItalicBtn->setChecked(s & fsItalic);
  UnderBtn->setChecked(s & fsUnderline);
  StrikeBtn->setChecked(s & fsStrikeOut);
}

// ---- hotkey ----

THotkeyPropEditor::THotkeyPropEditor(THotkeyProp& row, QWidget* parent) : TPropEditor(row, parent) {
  KeyCombo = new QComboBox(PropPanel);
  KeyCombo->setGeometry(4, 2, 60, 20);
  KeyCombo->setMaxVisibleItems(20);
  // The row keeps its key as an index into this list, so the entries must stay in the order of
  // HotkeyKeyNames().
  KeyCombo->addItems(ItemList(HotkeyKeyNames()));
  int x = KeyCombo->x() + KeyCombo->width() + 1;
  QToolButton** btns[] = {&CtrlBtn, &AltBtn, &ShiftBtn};
  const char* texts[] = {"Ctrl", "Alt", "Shift"};
  for (int i = 0; i < 3; ++i) {
    auto* t = new QToolButton(PropPanel);
    t->setText(texts[i]);
    t->setCheckable(true);
    t->setAutoRaise(true);
    // At least 25 wide, and as wide as the caption needs in the dialog's font.
    int w = std::max(25, t->fontMetrics().horizontalAdvance(t->text()) + 6);
    t->setGeometry(x, 2, w, 20);
    x += w + 1;
    connect(t, &QToolButton::toggled, this, [this](bool) {
      if (loading_) return;
      // The row takes the three modifiers together, so every toggle passes the state of all three
      // buttons.
      static_cast<THotkeyProp&>(Row()).SetModifiers(CtrlBtn->isChecked(), AltBtn->isChecked(),
                                                    ShiftBtn->isChecked());
    });
    *btns[i] = t;
  }
  ActionCombo = new QComboBox(PropPanel);
  ActionCombo->setGeometry(x, 2, 60, 20);
  ActionCombo->setMaxVisibleItems(20);
  ActionCombo->addItems(ItemList(row.ActionNames()));
  // The combo is made for rows without actions too, only hidden, so that Load can set it without a
  // test.
  ActionCombo->setHidden(!row.HasActions());
  connect(KeyCombo, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!loading_) static_cast<THotkeyProp&>(Row()).SetKeyIndex(i);
  });
  connect(ActionCombo, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!loading_) static_cast<THotkeyProp&>(Row()).SetActionIndex(i);
  });
  Reload();
}

void THotkeyPropEditor::Load() {
  auto& r = static_cast<THotkeyProp&>(Row());
  KeyCombo->setCurrentIndex(r.KeyIndex());
  CtrlBtn->setChecked(r.Ctrl());
  AltBtn->setChecked(r.Alt());
  ShiftBtn->setChecked(r.Shift());
  ActionCombo->setCurrentIndex(r.ActionIndex());
}

// ---- combos ----

TComboPropEditor::TComboPropEditor(TComboProp& row, QWidget* parent) : TPropEditor(row, parent) {
  Combo = new QComboBox(PropPanel);
  Combo->setMaxVisibleItems(20);
  Combo->addItems(ItemList(row.Items()));
  // The caller's width, widened where an entry would not fit in the dialog's font.
  Combo->setGeometry(4, 1, std::max(EditorWidth(row, 100), Combo->sizeHint().width()), 20);
  // Connected after the entries are in, because the first entry added to an empty combo becomes
  // current and its signal could overwrite the row's own choice.
  connect(Combo, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!loading_) static_cast<TComboProp&>(Row()).SetItemIndex(i);
  });
  Reload();
}

void TComboPropEditor::Load() {
  Combo->setCurrentIndex(static_cast<TComboProp&>(Row()).ItemIndex());
}

TImageComboPropEditor::TImageComboPropEditor(TImageComboProp& row, QWidget* parent)
    : TComboPropEditor(row, parent) {
  const TPropImageList& images = row.Images();
  // The pictures are fetched once, here, so SetPictures must have run for this list before the
  // editor is made. Entries beyond the end of the picture list stay plain text.
  QList<QPixmap> pictures = TPropScrollbox::Pictures(images.Name);
  Combo->setIconSize(QSize(images.Width, images.Height));
  for (int i = 0; i < Combo->count() && i < pictures.size(); ++i)
    Combo->setItemIcon(i, QIcon(pictures[i]));
  // Replaces the size set by the base constructor with one tall enough for the pictures: 16 pixels
  // of picture give a combo of 20. The width is not widened to the texts here.
  Combo->setGeometry(4, 1, EditorWidth(row, 100), images.Height + 4);
}

TEditComboPropEditor::TEditComboPropEditor(TEditComboProp& row, QWidget* parent)
    : TPropEditor(row, parent) {
  Combo = new QComboBox(PropPanel);
  Combo->setEditable(true);
  // Enter on a typed text would otherwise add it to the list, which is meant to hold the row's
  // items only.
  Combo->setInsertPolicy(QComboBox::NoInsert);
  Combo->setMaxVisibleItems(20);
  Combo->addItems(ItemList(row.Items()));
  Combo->setGeometry(4, 1, EditorWidth(row, 100), 20);
  connect(Combo, &QComboBox::currentTextChanged, this, [this](const QString& t) {
    if (!loading_) static_cast<TEditComboProp&>(Row()).SetText(PropString(t));
  });
  Reload();
}

void TEditComboPropEditor::Load() {
  QString t = PropText(static_cast<TEditComboProp&>(Row()).Text());
  // Setting an equal text again would move the cursor to the end while the user is typing, as a
  // reload may follow the user's own edit.
  if (Combo->currentText() != t) Combo->setEditText(t);
}

// ---- section ----

TCaptionPropEditor::TCaptionPropEditor(TCaptionProp& row, QWidget* parent)
    : TPropEditor(row, parent) {
  // Layout sees the hidden name panel and stretches the value panel over the whole row, which
  // makes the section bar.
  NamePanel->hide();
  Fill(PropPanel, kBtnShadow);
  TitleLabel = new QLabel(PropPanel);
  TitleLabel->setAlignment(Qt::AlignCenter);
  QFont f = TitleLabel->font();
  f.setBold(true);
  TitleLabel->setFont(f);
  QPalette p = TitleLabel->palette();
  p.setColor(QPalette::WindowText, Qt::white);
  TitleLabel->setPalette(p);
  // The filter is installed directly, not through ClickRunsEditValue, because a press here folds
  // the section and a resize of the panel must reach the title.
  PropPanel->installEventFilter(this);
  TitleLabel->installEventFilter(this);
  Reload();
}

bool TCaptionPropEditor::Collapsed() const { return static_cast<TCaptionProp&>(Row()).Collapsed(); }

void TCaptionPropEditor::Load() {
  TitleLabel->setText(PropText(static_cast<TCaptionProp&>(Row()).Title()));
  Layout();
}

// The title label always fills the bar, so its geometry says nothing about the contents; the width
// of the text is measured instead.
int TCaptionPropEditor::ContentExtent() const {
  return TitleLabel->fontMetrics().horizontalAdvance(TitleLabel->text());
}

bool TCaptionPropEditor::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::Resize && o == PropPanel) {
    TitleLabel->setGeometry(0, 0, PropPanel->width(), PropPanel->height());
  } else if (e->type() == QEvent::MouseButtonPress && (o == PropPanel || o == TitleLabel)) {
    // The sheet folds the section; the widgets follow through the rows' refresh.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
      if (auto* box = qobject_cast<TPropScrollbox*>(w)) {
        // The editor sits in the contents widget, which sits in the scroll area's viewport, so the
        // sheet is found by walking up the parents. Outside a sheet the press is swallowed without
        // effect.
        box->Model().ToggleSection(static_cast<TCaptionProp&>(Row()));
        return true;
      }
    return true;
  }
  return TPropEditor::eventFilter(o, e);
}

// ---- edit ----

std::function<bool(const std::string&)> TEditPropEditor::ConfirmLink = [](const std::string& t) {
  // The German text is split in two because a hex escape takes in all hex digits that follow, and
  // the letters "ff" would become part of it.
  static const char* const ask[] = {
      "Soll \"%1\" ge\xC3\xB6"
      "ffnet werden?",
      "Open \"%1\"?", "Ouvrir \xC2\xAB %1 \xC2\xBB ?"};
  const char* text =
      ProgramSettings().CurrentLanguage < 3 ? ask[ProgramSettings().CurrentLanguage] : ask[0];
  return QMessageBox::question(nullptr, "Quandrel",
                               QString::fromUtf8(text).arg(QString::fromUtf8(t.c_str()))) ==
         QMessageBox::Yes;
};

TEditPropEditor::TEditPropEditor(TEditProp& row, QWidget* parent) : TPropEditor(row, parent) {
  Edit = new QLineEdit(PropPanel);
  Edit->setFont(QFont("Arial", font().pointSize()));
  Edit->setGeometry(4, 1, EditorWidth(row, 100), 20);
  // setMaxLength cuts a text that is already too long. With a limit of 20 and a stored text of 25
  // characters the limit becomes 25, so opening the sheet does not shorten the value.
  if (row.MaxLength() > 0)
    Edit->setMaxLength(std::max<int>(row.MaxLength(), PropText(row.Text()).size()));
  if (row.PasswordChar) Edit->setEchoMode(QLineEdit::Password);
  // The link button sits in the name column.
  ChangeBtn->setParent(NamePanel);
  // Drops the base class's connection to EditValue; otherwise one click would run both that and
  // OpenLink.
  disconnect(ChangeBtn, &QPushButton::clicked, nullptr, nullptr);
  connect(ChangeBtn, &QPushButton::clicked, this, [this] { OpenLink(); });
  connect(Edit, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (!loading_) static_cast<TEditProp&>(Row()).SetText(PropString(t));
  });
  Reload();
}

void TEditPropEditor::Load() {
  auto& r = static_cast<TEditProp&>(Row());
  QString t = PropText(r.Text());
  if (Edit->text() != t) {
    Edit->setText(t);
    // Show the beginning of a text longer than the edit.
    Edit->setCursorPosition(0);
  }
  // Whether the link button shows depends on the row's text, so it is decided anew at every
  // reload.
  ChangeBtn->setVisible(r.LinkVisible());
  Layout();
}

// The leading :: reaches the free function, which the method of the same name hides.
void TEditPropEditor::OpenLink() { ::OpenLink(static_cast<TEditProp&>(Row()).Text(), ConfirmLink); }

// ---- memo ----

TMemoPropEditor::TMemoPropEditor(TMemoProp& row, QWidget* parent) : TPropEditor(row, parent) {
  Memo = new QPlainTextEdit(PropPanel);
  Memo->setGeometry(4, 1, EditorWidth(row, 100), row.MemoHeight());
  Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Tab goes on to the next control, as in the other rows, so the memo cannot take a tab typed by
  // the user.
  Memo->setTabChangesFocus(true);
  connect(Memo, &QPlainTextEdit::textChanged, this, [this] {
    if (loading_) return;
    QString t = Memo->toPlainText();
    std::vector<std::string> lines;
    // Splitting an empty text would give one empty line, so an empty memo is stored as no lines at
    // all. Empty lines between others are kept.
    if (!t.isEmpty())
      for (const QString& l : t.split('\n')) lines.push_back(PropString(l));
    static_cast<TMemoProp&>(Row()).SetLines(std::move(lines));
  });
  Reload();
}

void TMemoPropEditor::Load() {
  QStringList l = ItemList(static_cast<TMemoProp&>(Row()).Lines());
  QString t = l.join('\n');
  // setPlainText resets cursor and undo history, so it runs only when the row really differs from
  // what is shown.
  if (Memo->toPlainText() != t) Memo->setPlainText(t);
}

// ---- check ----

TCheckPropEditor::TCheckPropEditor(TCheckProp& row, QWidget* parent) : TPropEditor(row, parent) {
  Check = new QCheckBox(" ", PropPanel);
  Check->move(4, 2);
  Check->adjustSize();
  connect(Check, &QCheckBox::toggled, this, [this](bool on) {
    if (!loading_) static_cast<TCheckProp&>(Row()).SetChecked(on);
  });
  Reload();
}

void TCheckPropEditor::Load() { Check->setChecked(static_cast<TCheckProp&>(Row()).Checked()); }

// ---- files ----

TFilePropEditor::TFilePropEditor(TFileProp& row, QWidget* parent) : TPropEditor(row, parent) {
  Edit = new QLineEdit(PropPanel);
  Edit->setFrame(false);
  Edit->setGeometry(4, 1, EditorWidth(row, 150), 20);
  // As for text rows, a stored path longer than the limit raises the limit instead of being cut.
  if (row.MaxLength() > 0)
    Edit->setMaxLength(std::max<int>(row.MaxLength(), PropText(row.Text()).size()));
  QAction* browse =
      Edit->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
  connect(browse, &QAction::triggered, this, [this] { Browse(); });
  connect(Edit, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (!loading_) static_cast<TFileProp&>(Row()).SetText(PropString(t));
  });
  Reload();
}

void TFilePropEditor::Load() {
  QString t = PropText(static_cast<TFileProp&>(Row()).Text());
  if (Edit->text() != t) Edit->setText(t);
}

// Sets up the file dialog from the row and puts the chosen path into the edit. Stored paths pass
// through ToNative on the way in and FromNative on the way out, so the row keeps its own notation.
void TFilePropEditor::Browse() {
  auto& r = static_cast<TFileProp&>(Row());
  QFileDialog dlg(this);
  dlg.setAcceptMode(r.IsSave() ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Saving accepts a name that does not exist yet; opening asks for an existing file.
  dlg.setFileMode(r.IsSave() ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  QStringList filters = NameFilters(r.Filter());
  if (!filters.isEmpty()) dlg.setNameFilters(filters);
  if (!r.DefaultExt().empty()) dlg.setDefaultSuffix(PropText(r.DefaultExt()));
  if (!r.Text().empty()) dlg.selectFile(QString::fromUtf8(paths::ToNative(r.Text()).c_str()));
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
  // The row is not written here: the edit's textChanged handler stores the path just as if it had
  // been typed.
  Edit->setText(PropText(paths::FromNative(dlg.selectedFiles().first().toStdString())));
}

// ---- spins ----

TSpinPropEditor::TSpinPropEditor(TSpinProp& row, QWidget* parent) : TPropEditor(row, parent) {
  Spin = new QSpinBox(PropPanel);
  Spin->setFrame(false);
  Spin->setGeometry(4, 1, EditorWidth(row, 60), 20);
  // Equal bounds mean no limit, so the whole int range is allowed. Bounds given in reverse are put
  // in order, so 10 and 1 allow 1 to 10.
  if (row.Min() == row.Max()) Spin->setRange(INT_MIN, INT_MAX);
  else Spin->setRange(std::min(row.Min(), row.Max()), std::max(row.Min(), row.Max()));
  connect(Spin, &QSpinBox::valueChanged, this, [this](int v) {
    if (!loading_) static_cast<TSpinProp&>(Row()).SetValue(v);
  });
  Reload();
}

void TSpinPropEditor::Load() { Spin->setValue(static_cast<TSpinProp&>(Row()).Value()); }

TRangePropEditor::TRangePropEditor(TRangeProp& row, QWidget* parent) : TPropEditor(row, parent) {
  LowerEdit = new QLineEdit(PropPanel);
  LowerEdit->setGeometry(4, 1, 64, 20);
  UpperEdit = new QLineEdit(PropPanel);
  UpperEdit->setGeometry(80, 1, 64, 20);
  // Both ends of the range are kept as text and stored as typed; no comparison or number check
  // takes place in this editor.
  connect(LowerEdit, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (!loading_) static_cast<TRangeProp&>(Row()).SetLower(PropString(t));
  });
  connect(UpperEdit, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (!loading_) static_cast<TRangeProp&>(Row()).SetUpper(PropString(t));
  });
  Reload();
}

void TRangePropEditor::Load() {
  auto& r = static_cast<TRangeProp&>(Row());
  if (LowerEdit->text() != PropText(r.Lower())) LowerEdit->setText(PropText(r.Lower()));
  if (UpperEdit->text() != PropText(r.Upper())) UpperEdit->setText(PropText(r.Upper()));
}

TDayTimePropEditor::TDayTimePropEditor(TDayTimeProp& row, QWidget* parent)
    : TPropEditor(row, parent) {
  QSpinBox** spins[] = {&HourSpin, &MinuteSpin, &SecondSpin};
  const int maxima[] = {23, 59, 59};
  const char* hints[] = {"H", "M", "S"};
  for (int i = 0; i < 3; ++i) {
    auto* s = new QSpinBox(PropPanel);
    s->setFrame(false);
    s->setGeometry(4 + 40 * i, 1, 40, 20);
    s->setRange(0, maxima[i]);
    s->setToolTip(hints[i]);
    // The handler reads all three spins, and the last pointer is set only at the end of the loop.
    // That works because no value changes after connecting until Reload, when all three exist.
    connect(s, &QSpinBox::valueChanged, this, [this](int) {
      if (!loading_)
        static_cast<TDayTimeProp&>(Row()).SetTime(HourSpin->value(), MinuteSpin->value(),
                                                  SecondSpin->value());
    });
    *spins[i] = s;
  }
  Reload();
}

void TDayTimePropEditor::Load() {
  auto& r = static_cast<TDayTimeProp&>(Row());
  HourSpin->setValue(r.Hour());
  MinuteSpin->setValue(r.Minute());
  SecondSpin->setValue(r.Second());
}

// ---- "..." rows ----

TLabelPropEditor::TLabelPropEditor(TProp& row, QWidget* parent, const QString& initialText)
    : TPropEditor(row, parent) {
  Label = new QLabel(initialText, PropPanel);
  // 64 wide, or as wide as the longest text the row shows (every format name for format rows).
  int w = std::max(64, Label->fontMetrics().horizontalAdvance(initialText));
  // Sets one option at a time and measures its name, so the label is wide enough for whichever
  // format is chosen later and the sheet need not be fitted again.
  if (row.Kind() == TPropKind::Format)
    for (int bit = 0; bit <= 6; ++bit) {
      TFormatOptions o;
      o.Set(TFormatOption(bit), true);
      w = std::max(w, Label->fontMetrics().horizontalAdvance(PropText(FormatOptionName(o))));
    }
  Label->setGeometry(4, 4, w, 20);
  Label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The base class creates the button hidden; rows of this kind show it at all times.
  ChangeBtn->show();
  ClickRunsEditValue(PropPanel);
  ClickRunsEditValue(Label);
  Reload();
}

// Adds the 20 pixels of the "..." button, which the base class leaves out, so that the fitted
// sheet has room for it beside the label.
int TLabelPropEditor::ContentExtent() const { return TPropEditor::ContentExtent() + 20; }

void TLabelPropEditor::Load() {
  switch (Row().Kind()) {
    case TPropKind::Format:
      Label->setText(PropText(static_cast<TFormatProp&>(Row()).Label()));
      break;
    case TPropKind::Sync: Label->setText(PropText(static_cast<TSyncProp&>(Row()).Text())); break;
    case TPropKind::Frame: Label->setText(PropText(static_cast<TFrameProp&>(Row()).Label())); break;
    // Dialog rows have no text of their own to load and keep the one given to the constructor.
    default: break;
  }
  // The label only grows, so a shorter text later does not make the row narrower.
  Label->resize(std::max(Label->width(), Label->fontMetrics().horizontalAdvance(Label->text())),
                Label->height());
}

void TLabelPropEditor::EditValue() {
  switch (Row().Kind()) {
    case TPropKind::Format: {
      auto& r = static_cast<TFormatProp&>(Row());
      // The dialog changes the row's format in place, so the row must be told afterwards. The sync
      // and frame rows below work on copies instead and hand them over only after OK.
      if (EditFormat(r.Format(), r.Caption(), this)) r.FormatEdited();
      break;
    }
    case TPropKind::Sync: {
      auto& r = static_cast<TSyncProp&>(Row());
      std::string bytes = r.Text();
      if (EditSync(bytes, r.Caption(), this)) r.SetFromDialog(bytes);
      break;
    }
    case TPropKind::Frame: {
      auto& r = static_cast<TFrameProp&>(Row());
      std::string prefix = r.Prefix(), suffix = r.Suffix();
      if (EditFrame(prefix, suffix, r.Caption(), this)) r.SetFromDialog(prefix, suffix);
      break;
    }
    case TPropKind::Dialog: static_cast<TDialogProp&>(Row()).Run(); break;
    default: break;
  }
}

void TQtPropForm::SetCaption(const std::string& caption) {
  dialog_->setWindowTitle(PropText(caption));
}

// Translates Qt's two standard results into the codes the callers use; any other number passed to
// done() comes back unchanged.
int TQtPropForm::ShowModal() {
  int r = dialog_->exec();
  if (r == QDialog::Accepted) return mrOk;
  if (r == QDialog::Rejected) return mrCancel;
  return r;
}

// ---- the sheet ----

TPropScrollbox::TPropScrollbox(TPropSheet& model, QWidget* parent)
    : TScrollBoxEx(parent), model_(&model) {
  setFrameShape(QFrame::NoFrame);
  // The sheet itself is no tab stop: Tab goes from the last row straight to the buttons.
  setFocusPolicy(Qt::NoFocus);
  // The sheet sizes the contents widget itself from the rows, so the scroll area must not stretch
  // it.
  setWidgetResizable(false);
  contents_ = new QWidget;
  contents_->resize(kPropMinRowWidth, 0);
  setWidget(contents_);
  model.OnRowAdded = [this](TProp& row) { AddEditor(row); };
  model.OnScrollToTop = [this] { verticalScrollBar()->setValue(0); };
  // Rows added before the sheet existed get their editors here; later ones arrive through
  // OnRowAdded, so no row is served twice.
  for (const auto& r : model.Rows()) AddEditor(*r);
}

// Needs the model alive, because each editor unhooks itself from its row and the two callbacks are
// then cleared. They hold this sheet's address and must not outlast it.
TPropScrollbox::~TPropScrollbox() {
  ClearEditors();
  model_->OnRowAdded = nullptr;
  model_->OnScrollToTop = nullptr;
}

// Makes the editor for the row's kind and places it where the model says. A new kind needs its
// case here, since `e` is used unchecked after the switch, and each case's cast relies on Kind()
// matching the row's real class.
void TPropScrollbox::AddEditor(TProp& row) {
  TPropEditor* e = nullptr;
  switch (row.Kind()) {
    case TPropKind::Color:
      e = new TColorPropEditor(static_cast<TColorProp&>(row), contents_);
      break;
    case TPropKind::FontName:
      e = new TFontNamePropEditor(static_cast<TFontNameProp&>(row), contents_);
      break;
    case TPropKind::FontStyle:
      e = new TFontStylePropEditor(static_cast<TFontStyleProp&>(row), contents_);
      break;
    case TPropKind::Hotkey:
      e = new THotkeyPropEditor(static_cast<THotkeyProp&>(row), contents_);
      break;
    case TPropKind::Combo:
      e = new TComboPropEditor(static_cast<TComboProp&>(row), contents_);
      break;
    case TPropKind::ImageCombo:
      e = new TImageComboPropEditor(static_cast<TImageComboProp&>(row), contents_);
      break;
    case TPropKind::EditCombo:
      e = new TEditComboPropEditor(static_cast<TEditComboProp&>(row), contents_);
      break;
    case TPropKind::Caption:
      e = new TCaptionPropEditor(static_cast<TCaptionProp&>(row), contents_);
      break;
    case TPropKind::Edit: e = new TEditPropEditor(static_cast<TEditProp&>(row), contents_); break;
    case TPropKind::Memo: e = new TMemoPropEditor(static_cast<TMemoProp&>(row), contents_); break;
    case TPropKind::Check:
      e = new TCheckPropEditor(static_cast<TCheckProp&>(row), contents_);
      break;
    case TPropKind::File:
    case TPropKind::SaveFile:
      e = new TFilePropEditor(static_cast<TFileProp&>(row), contents_);
      break;
    case TPropKind::Spin: e = new TSpinPropEditor(static_cast<TSpinProp&>(row), contents_); break;
    case TPropKind::Range:
      e = new TRangePropEditor(static_cast<TRangeProp&>(row), contents_);
      break;
    case TPropKind::DayTime:
      e = new TDayTimePropEditor(static_cast<TDayTimeProp&>(row), contents_);
      break;
    case TPropKind::Format: e = new TLabelPropEditor(row, contents_, "Format"); break;
    case TPropKind::Sync: e = new TLabelPropEditor(row, contents_, "Synchron."); break;
    case TPropKind::Frame: e = new TLabelPropEditor(row, contents_, QString()); break;
    case TPropKind::Dialog:
      e = new TLabelPropEditor(row, contents_, PropText(Translate("Bearbeiten") + "..."));
      break;
  }
  int w = std::max(viewport()->width(), (int)kPropMinRowWidth);
  e->setGeometry(0, row.Top(), w, row.Height());
  // Qt holds back the resize event of a widget not yet shown, so the panels are laid out by hand
  // to have right sizes at once.
  e->Layout();
  // A child added to a parent that is already on screen stays hidden until told otherwise, so
  // visible rows need this call as well.
  e->setHidden(!row.Visible());
  editors_.push_back(e);
  contents_->resize(std::max(contents_->width(), w), model_->RunningHeight());
}

TPropEditor* TPropScrollbox::EditorOf(const TProp& row) const {
  // Rows are compared by address, so two rows with the same caption are told apart.
  for (TPropEditor* e : editors_)
    if (&e->Row() == &row) return e;
  return nullptr;
}

TPropEditor* TPropScrollbox::Editor(const std::string& caption) const {
  TProp* row = model_->Find(caption);
  return row ? EditorOf(*row) : nullptr;
}

// The model works out the positions first; only then can the editors follow. The contents height
// comes last, so the scroll range matches the new total.
void TPropScrollbox::ArrangeRows() {
  model_->ArrangeRows();
  for (TPropEditor* e : editors_) {
    e->move(0, e->Row().Top());
    e->setHidden(!e->Row().Visible());
  }
  contents_->resize(contents_->width(), model_->RunningHeight());
}

void TPropScrollbox::FitNameColumn() {
  std::vector<int> widths;
  for (TPropEditor* e : editors_)
    if (!e->Row().IsSection())
      widths.push_back(e->NameLabel->fontMetrics().horizontalAdvance(PropText(e->Row().Caption())));
  int w = FitNameColumnWidth(widths);
  // Section bars do not count in the measuring but still get the width, because FitSheetWidth
  // reads it from the first editor, which may be a section.
  for (TPropEditor* e : editors_) e->SetNameWidth(w);
}

void TPropScrollbox::FitSheetWidth() {
  if (editors_.empty()) return;
  int extent = 0;
  for (TPropEditor* e : editors_) extent = std::max(extent, e->ContentExtent());
  // Takes the first editor's name width as that of all rows, which holds once FitNameColumn has
  // run.
  TSheetWidths w = FitSheetWidths(editors_.front()->NameWidth(), extent);
  for (TPropEditor* e : editors_) {
    e->resize(w.RowWidth, e->height());
    // Follows the resize, so that the layout it triggers already works with the new row width.
    e->SetNameWidth(w.NameWidth);
  }
  contents_->resize(w.RowWidth, model_->RunningHeight());
}

// Skips hidden rows and those with nothing to focus, such as section bars and disabled rows. If
// none is left, the focus stays where it was.
void TPropScrollbox::FocusFirstEditor() {
  for (TPropEditor* e : editors_) {
    if (e->isHidden()) continue;
    if (QWidget* w = e->FirstFocusable()) {
      w->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
}

void TPropScrollbox::ClearEditors() {
  // Deleting an editor also clears its row's callback and removes it from the contents widget.
  for (TPropEditor* e : editors_) delete e;
  editors_.clear();
  contents_->resize(contents_->width(), 0);
}

// Replaces any list of the same name. Editors already made keep the pictures they took.
void TPropScrollbox::SetPictures(const std::string& listName, const QList<QPixmap>& pictures) {
  PictureLists()[listName] = pictures;
}

// An unknown name gives an empty list, and an image combo then simply shows its texts.
QList<QPixmap> TPropScrollbox::Pictures(const std::string& listName) {
  auto it = PictureLists().find(listName);
  return it != PictureLists().end() ? it->second : QList<QPixmap>();
}

// Every registered class's properties dialog, shown for real (offscreen) in each language:
// every caption fits the control that shows it, every control lies inside its dialog and the
// dialog lies on the screen. Nested dialogs are looked at the same way and cancelled.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractSpinBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QPixmap>
#include <QTableView>
#include <QTreeView>
#include <QHeaderView>
#include <QToolButton>
#include <QMenu>
#include <QTimer>
#include <QDialog>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AppFixtures.h"
#include "QtTestApp.h"
#include "RegisteredClasses.h"
#include "app/ui/Main.h"
#include "app/ClassRegistration.h"
#include "core/ClassRegistry.h"
#include "core/Bauteil.h"
#include "hardware/BT_Hardware.h"
#include "hardware/DeviceClass.h"
#include "panel/framework/ElementClasses.h"
#include "panel/framework/FP_Element.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/Translate.h"
#include "panel/framework/PreviewDlg.h"
#include "panel/framework/ui/PreviewDlg.h"
#include "services/ui/DefaultDlg.h"
#include "services/ui/FormatDlg.h"
#include "services/ui/FrameDlg.h"
#include "services/ui/LanguageDlg.h"
#include "services/ui/SyncDlg.h"
#include "support/StateScope.h"

namespace {

using Sample = RegisteredClass;

// Devices stay in this list; the sweep below wraps each of them in a hardware block before it
// opens the dialog.
const std::vector<Sample>& AllClasses() { return RegisteredClasses(); }

QString Shown(QString text) {
  // A single "&" marks the mnemonic and takes no room; "&&" shows one.
  text.replace("&&", "\x01");
  // The doubled "&&" has to be parked as \x01 before this line, or both of its characters would be
  // removed. "&Open" becomes "Open", while "R && D" passes through "R \x01 D" and comes out as "R
  // & D".
  text.remove('&');
  text.replace("\x01", "&");
  return text;
}

// True when `w` lies in a scrolled area (its room is the area's contents, not the dialog).
bool InScrollArea(QWidget* w, QWidget* top) {
  // The walk starts at the parent, so a scroll area does not count as lying inside itself and its
  // own position is still checked against the dialog.
  for (QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget())
    if (qobject_cast<QAbstractScrollArea*>(p)) return true;
  return false;
}

// The faults of one shown dialog, one line each.
std::vector<std::string> Faults(QWidget* dlg) {
  // Faults are collected as text instead of being asserted on the spot, so one pass reports them
  // all and the caller can add the dialog's title.
  std::vector<std::string> out;
  auto name = [](QWidget* w) {
    return std::string(w->metaObject()->className()) + " '" + w->objectName().toStdString() + "'";
  };
  // Without a screen the rectangle is empty and the check is skipped. frameGeometry() includes the
  // window frame, whereas the width and height in the message are those of the dialog without it.
  QRect screen = dlg->screen() ? dlg->screen()->availableGeometry() : QRect();
  if (!screen.isEmpty() && !screen.contains(dlg->frameGeometry()))
    out.push_back("dialog " + std::to_string(dlg->x()) + "," + std::to_string(dlg->y()) + " " +
                  std::to_string(dlg->width()) + "x" + std::to_string(dlg->height()) +
                  " leaves the screen");
  if (dlg->width() < 100 || dlg->height() < 60) out.push_back("dialog too small");
  // Controls of one parent do not overlap.
  for (QWidget* parent : dlg->findChildren<QWidget*>()) {
    // isVisibleTo() judges visibility relative to the dialog, so controls on hidden pages drop
    // out. A scroll area is skipped as a parent because its direct children are its own viewport
    // and scroll bars.
    if (!parent->isVisibleTo(dlg) || qobject_cast<QAbstractScrollArea*>(parent)) continue;
    std::vector<QWidget*> kids;
    // Only labels, buttons, combo boxes, line edits and spin boxes are collected. Containers such
    // as group boxes are left out, as other controls may be meant to lie on them.
    for (QObject* o : parent->children())
      if (auto* k = qobject_cast<QWidget*>(o))
        if (k->isVisibleTo(dlg) && !k->isWindow() && k->width() > 0 && k->height() > 0 &&
            (qobject_cast<QLabel*>(k) || qobject_cast<QAbstractButton*>(k) ||
             qobject_cast<QComboBox*>(k) || qobject_cast<QLineEdit*>(k) ||
             qobject_cast<QAbstractSpinBox*>(k)))
          kids.push_back(k);
    // Siblings share their parent's coordinates, so their geometries compare directly, and each
    // pair is tested once. Touching is allowed: a control at x 0 with width 50 covers pixels 0 to
    // 49 and does not meet a neighbour that starts at 50.
    for (size_t i = 0; i < kids.size(); ++i)
      for (size_t j = i + 1; j < kids.size(); ++j)
        if (kids[i]->geometry().intersects(kids[j]->geometry()))
          out.push_back(name(kids[i]) + " overlaps " + name(kids[j]));
  }
  for (QWidget* w : dlg->findChildren<QWidget*>()) {
    // Children that are windows of their own, such as popups, have coordinates and room that do
    // not belong to this dialog.
    if (!w->isVisibleTo(dlg) || w->window() != dlg) continue;
    // A scroll box around other controls is no tab stop of its own (Tab would seem lost there).
    if (qobject_cast<QScrollArea*>(w) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
      out.push_back(name(w) + " is a tab stop");
    if (!InScrollArea(w, dlg)) {
      // A control's position is relative to its parent, which may be nested several levels deep,
      // so it is mapped to the dialog before the comparison.
      QRect r(w->mapTo(dlg, QPoint(0, 0)), w->size());
      if (!dlg->rect().contains(r) && w->width() > 0 && w->height() > 0)
        out.push_back(name(w) + " at " + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
                      std::to_string(r.width()) + "x" + std::to_string(r.height()) +
                      " lies outside the dialog");
    }
    // Each branch below either sets the caption and the pixels available for it or moves on to the
    // next widget. The comparison after the chain is shared by all branches that set them.
    QString text;
    int room = 0;
    if (auto* l = qobject_cast<QLabel*>(w)) {
      // The width of one line says nothing about a label that wraps, holds line breaks or is
      // rendered as rich text, so these are not measured.
      if (l->wordWrap() || l->textFormat() == Qt::RichText || l->text().contains('\n') ||
          l->text().startsWith('<'))
        continue;
      text = Shown(l->text());
      // QLabel reports an indent of -1 when none is set; clamping to 0 keeps that from adding a
      // pixel of room.
      room = l->contentsRect().width() - 2 * std::max(0, l->margin()) - std::max(0, l->indent());
    } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
      text = Shown(c->text());
      if (text.trimmed().isEmpty()) continue;
      // The size hint less the text width is what the indicator and its spacing take. With a hint
      // of 120, a text of 90 and a box 110 wide, 30 pixels go to the indicator, 80 remain, and the
      // caption is reported as too long.
      room = c->width() - (c->sizeHint().width() - c->fontMetrics().horizontalAdvance(text));
    } else if (auto* rb = qobject_cast<QRadioButton*>(w)) {
      text = Shown(rb->text());
      if (text.trimmed().isEmpty()) continue;
      room = rb->width() - (rb->sizeHint().width() - rb->fontMetrics().horizontalAdvance(text));
    } else if (auto* b = qobject_cast<QPushButton*>(w)) {
      text = Shown(b->text());
      // With an icon the text no longer has the whole button to itself, so the simple width
      // calculation below would not hold.
      if (text.isEmpty() || !b->icon().isNull()) continue;
      room = b->width() - 4;
    } else if (auto* tb = qobject_cast<QToolButton*>(w)) {
      text = Shown(tb->text());
      // A tool button is measured only if it shows text alone: either its style says so, or it has
      // no icon and its style is not icon-only.
      if (text.isEmpty() || tb->toolButtonStyle() == Qt::ToolButtonIconOnly ||
          (!tb->icon().isNull() && tb->toolButtonStyle() != Qt::ToolButtonTextOnly))
        continue;
      room = tb->width() - 4;
    } else if (auto* table = qobject_cast<QTableView*>(w)) {
      // Headers and the first rows' cells fit their columns.
      QAbstractItemModel* m = table->model();
      if (!m) continue;
      // An item view keeps this margin on both sides of a cell's text. With a style metric of 2 it
      // comes to 2 * (2 + 1) = 6 pixels, so a column of 60 leaves 54 for the text.
      const int margin =
          2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
      for (int c = 0; c < m->columnCount(); ++c) {
        if (table->isColumnHidden(c)) continue;
        int room = table->columnWidth(c) - margin;
        QString head = m->headerData(c, Qt::Horizontal).toString();
        // The section's size hint already contains the header's own margins, so it is compared
        // with the full column width and not with the reduced room.
        if (!table->horizontalHeader()->isHidden() &&
            table->horizontalHeader()->sectionSizeHint(c) > table->columnWidth(c))
          out.push_back(name(w) + " header \"" + head.toStdString() + "\" does not fit its column");
        // Reading stops after 20 rows, which keeps long tables cheap; a wider cell further down is
        // not reported.
        for (int r = 0; r < std::min(m->rowCount(), 20); ++r) {
          QString cell = m->data(m->index(r, c)).toString();
          if (table->fontMetrics().horizontalAdvance(cell) > room)
            out.push_back(
                name(w) + " cell \"" + cell.toStdString() + "\" does not fit its column of " +
                std::to_string(table->columnWidth(c)) + " (needs " +
                std::to_string(table->fontMetrics().horizontalAdvance(cell) + margin) + ")");
        }
      }
      // Table findings have already been added column by column, so the shared comparison below is
      // skipped.
      continue;
    } else if (auto* tree = qobject_cast<QTreeView*>(w)) {
      // Only the headers of a tree are checked, not the texts of its entries.
      if (tree->isHeaderHidden() || !tree->model()) continue;
      for (int c = 0; c < tree->model()->columnCount(); ++c)
        if (!tree->isColumnHidden(c) && tree->header()->sectionSizeHint(c) > tree->columnWidth(c))
          out.push_back(name(w) + " header \"" +
                        tree->model()->headerData(c, Qt::Horizontal).toString().toStdString() +
                        "\" does not fit its column");
      continue;
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
      text = Shown(g->title());
      room = g->width() - 16;
    } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
      // The chosen entry as the closed list shows it.
      if (cb->isEditable() || cb->currentIndex() < 0) continue;
      text = cb->currentText();
      // The style needs a filled option to tell how much of the box remains for the text beside
      // the arrow. initFrom() supplies the widget's current rectangle, font and state.
      QStyleOptionComboBox opt;
      opt.initFrom(cb);
      opt.editable = false;
      opt.frame = cb->hasFrame();
      room = cb->style()
                 ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, cb)
                 .width() -
             2;
      // Picture lists show their pictures; their texts are only the entries' numbers.
      if (!cb->itemIcon(cb->currentIndex()).isNull()) continue;
    } else {
      // Other widgets, such as line edits, spin boxes and plain containers, have no caption
      // measured here; their position was checked above.
      continue;
    }
    if (text.isEmpty()) continue;
    // The widget's own font is used, since it may differ from the dialog's. A text exactly as wide
    // as its room still fits.
    int need = w->fontMetrics().horizontalAdvance(text);
    if (need > room)
      out.push_back(name(w) + " \"" + text.toStdString() + "\" needs " + std::to_string(need) +
                    " pixels, has " + std::to_string(room));
  }
  return out;
}

// Looks at one shown dialog: keeps a picture of it when QD_SWEEP_SHOTS names a folder, notes its
// faults under its title, and closes it.
void LookAt(QWidget* top, const QString& name, int lang, int& seen,
            std::vector<std::string>& faults) {
  // Counting comes first, so pictures are numbered from 1 and several dialogs of one class and
  // language do not overwrite each other.
  ++seen;
  if (const char* shots = getenv("QD_SWEEP_SHOTS"))
    top->grab().save(QString("%1/%2-%3-%4.png").arg(shots).arg(name).arg(lang).arg(seen));
  for (const std::string& f : Faults(top))
    faults.push_back(top->windowTitle().toStdString() + ": " + f);
  // Closing is what lets the test go on: a modal dialog holds its caller in its event loop until
  // it is dismissed. Rejecting takes the cancel path, and it comes last because the picture and
  // the measurements need the dialog while it is shown.
  if (auto* d = qobject_cast<QDialog*>(top)) d->reject();
  else top->close();
}

// One main window for the whole sweep: it installs the shared dialog and the runners of the
// blocks' own dialogs.
class DialogFitSweep : public ::testing::TestWithParam<Sample> {
protected:
  // The application object has to exist before any widget is made. The state scope is opened
  // before the window, and the prompt is created before the window that receives its pointer.
  static void SetUpTestSuite() {
    TestApp();
    state_.emplace();
    dir_ = new TempDir;
    prompt_ = new ScriptedPrompt;
    TStartup s;
    s.ExecutablePath = dir_->File("quandrel40");
    form_ = new TForm1(s, prompt_);
  }
  static void TearDownTestSuite() {
    // Teardown runs backwards: the window goes first because it was given the prompt, and the
    // state scope ends only when the window is gone.
    delete form_;
    delete prompt_;
    delete dir_;
    state_.reset();
  }
  // What the window changes lasts for the suite.
  static inline std::optional<StateScope> state_;
  static TempDir* dir_;
  static ScriptedPrompt* prompt_;
  static TForm1* form_;
};
TempDir* DialogFitSweep::dir_ = nullptr;
ScriptedPrompt* DialogFitSweep::prompt_ = nullptr;
TForm1* DialogFitSweep::form_ = nullptr;

TEST_P(DialogFitSweep, CaptionsFitAndControlsLieInsideTheDialogInEveryLanguage) {
  StateScope state;
  for (uint8_t lang = 0; lang <= 2; ++lang) {
    // The language is set before the object is created, so texts taken during construction follow
    // it too.
    ProgramSettings().CurrentLanguage = lang;
    SCOPED_TRACE("language " + std::to_string(lang));
    std::unique_ptr<TBauteil> item;
    std::unique_ptr<TFP_Element> element;
    // Exactly one of the two pointers gets filled. Elements come from their own registry, a device
    // is handed to a TBTHardware block that then acts as the item, and everything else is a
    // circuit class.
    if (GetParam().element) element = ElementClasses().Create(GetParam().name);
    else if (GetParam().device)
      item = std::make_unique<TBTHardware>(DeviceClasses().Create(GetParam().name));
    else item = CircuitClasses().Create(GetParam().name);
    std::vector<std::string> faults;
    int seen = 0;
    // EditProperties() does not return while a modal dialog is open, so the dialog is inspected
    // from a timer that fires inside the dialog's own event loop.
    QTimer look;
    look.setInterval(1);
    QObject::connect(&look, &QTimer::timeout, [&] {
      QWidget* top = QApplication::activeModalWidget();
      // Until a dialog is up and visible a tick does nothing and the next one tries again. With
      // dialogs stacked, the active modal widget is the topmost, so they are examined and closed
      // from the top down.
      if (!top || !top->isVisible()) return;
      LookAt(top, GetParam().name.c_str(), lang, seen, faults);
    });
    look.start();
    if (element) element->EditProperties();
    else item->EditProperties();
    // The callback refers to local variables, so the timer is stopped before the results are read.
    look.stop();
    for (const std::string& f : faults) ADD_FAILURE() << f;
    // This catches a dialog that comes back again and again after being cancelled: 20 are
    // accepted, 21 are not. A class that opens no dialog at all passes.
    if (seen > 20) ADD_FAILURE() << seen << " dialogs in a row";
  }
}

INSTANTIATE_TEST_SUITE_P(Registered, DialogFitSweep, ::testing::ValuesIn(AllClasses()),
                         RegisteredClassName);

}  // namespace

namespace {

// The main window's own dialogs and windows, opened from their menu items in each language.
class MainDialogsFit : public ::testing::TestWithParam<const char*> {
protected:
  static void SetUpTestSuite() {
    TestApp();
    dir_ = new TempDir;
    prompt_ = new ScriptedPrompt;
  }
  static void TearDownTestSuite() {
    delete prompt_;
    delete dir_;
  }
  static TempDir* dir_;
  static ScriptedPrompt* prompt_;
};
TempDir* MainDialogsFit::dir_ = nullptr;
ScriptedPrompt* MainDialogsFit::prompt_ = nullptr;

TEST_P(MainDialogsFit, CaptionsFitAndControlsLieInsideTheDialogInEveryLanguage) {
  StateScope state;
  for (uint8_t lang = 0; lang <= 2; ++lang) {
    SCOPED_TRACE("language " + std::to_string(lang));
    {
      // Here the language reaches the window through its settings file, not through a variable.
      // The inner block closes the file object before the window is made, and a failed write ends
      // the test instead of checking the wrong language.
      TIniFile ini(dir_->File("SPRACHE.INI"));
      ini.WriteString("Sprache", "Sprache", std::to_string(lang));
      ASSERT_TRUE(ini.UpdateFile());
    }
    TStartup s;
    s.ExecutablePath = dir_->File("quandrel40");
    // Each language gets a fresh window, destroyed at the end of the pass, whereas the prompt and
    // the folder are shared by the suite.
    TForm1 form(s, prompt_);
    form.FormShow();
    form.resize(1100, 750);
    form.show();
    QCoreApplication::processEvents();
    // The test parameter is the object name of the action. Renaming an action in the main window
    // makes this lookup fail.
    QAction* action = form.findChild<QAction*>(GetParam());
    ASSERT_NE(action, nullptr) << GetParam();
    // Windows already visible, the main window among them, are remembered so that the scan below
    // can tell which ones the command opened. The pointers are only compared, never followed.
    std::set<QWidget*> before;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) before.insert(w);
    std::vector<std::string> faults;
    int seen = 0;
    auto look = [&](QWidget* top) { LookAt(top, GetParam(), lang, seen, faults); };
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      QWidget* top = QApplication::activeModalWidget();
      if (top && top->isVisible()) look(top);
    });
    timer.start();
    // For a modal dialog this call returns once the timer has closed it. A window that is not
    // modal lets it return at once and is given its events by the next line.
    action->trigger();
    QCoreApplication::processEvents();
    // The timer ends before the remaining windows are scanned, so no window is examined by both.
    timer.stop();
    // Windows that stay open beside the main window.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && !before.count(w) && !qobject_cast<QMenu*>(w)) look(w);
    for (const std::string& f : faults) ADD_FAILURE() << f;
    // Unlike in the class sweep, a command that opens nothing is a failure here.
    EXPECT_GT(seen, 0) << "no window came up";
    // The prompt outlives the window, so messages gathered in this language are dropped before the
    // next pass.
    prompt_->Errors.clear();
    prompt_->Warnings.clear();
  }
}

INSTANTIATE_TEST_SUITE_P(Commands, MainDialogsFit,
                         ::testing::Values("Info", "Stueckliste", "tb_Config", "tb_ConfigHW",
                                           "tb_Frontplatte", "Compilieren", "InternetUpdate1"));

}  // namespace

namespace {

// The dialogs that rows and windows open on top: format, frame, sync, language, print preview
// and its inscription, in each language (each dialog takes its captions when it is made).
struct Nested {
  const char* name;
  // A function is stored instead of a dialog because the parameter list is built before TestApp()
  // has run, and because each language needs a newly made dialog.
  std::function<std::unique_ptr<QDialog>()> make;
};

class NestedDialogsFit : public ::testing::TestWithParam<Nested> {};

TEST_P(NestedDialogsFit, CaptionsFitAndControlsLieInsideTheDialogInEveryLanguage) {
  TestApp();
  StateScope state;
  for (uint8_t lang = 0; lang <= 2; ++lang) {
    ProgramSettings().CurrentLanguage = lang;
    SCOPED_TRACE("language " + std::to_string(lang));
    std::unique_ptr<QDialog> dlg = GetParam().make();
    // show() returns at once, unlike a modal run, so no timer is needed. The events processed next
    // let the dialog take its final layout before it is measured.
    dlg->show();
    QCoreApplication::processEvents();
    if (const char* shots = getenv("QD_SWEEP_SHOTS"))
      dlg->grab().save(QString("%1/%2-%3.png").arg(shots).arg(GetParam().name).arg(lang));
    for (const std::string& f : Faults(dlg.get())) ADD_FAILURE() << f;
    dlg->reject();
  }
}

// The model is created on first use and kept until the program ends, so it outlives every preview
// dialog made with it; all languages share the same one.
TPreviewDlgModel& PreviewModel() {
  static TPreviewDlgModel model;
  return model;
}

// The names become part of the test names, where only letters, digits and underscores are allowed,
// and also of the picture files.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, NestedDialogsFit,
    ::testing::Values(
        Nested{"Format", [] { return std::unique_ptr<QDialog>(new TFormatDlg); }},
        Nested{"Format_reduced", [] { return std::unique_ptr<QDialog>(new TFormat_Dlg); }},
        Nested{"Frame", [] { return std::unique_ptr<QDialog>(new TFrame_Dlg); }},
        Nested{"Sync", [] { return std::unique_ptr<QDialog>(new TSync_Dlg); }},
        Nested{"Language", [] { return std::unique_ptr<QDialog>(new TDlgSprache); }},
        Nested{"Preview", [] { return std::unique_ptr<QDialog>(new TPreviewDlg(PreviewModel())); }},
        Nested{"Inscription", [] { return std::unique_ptr<QDialog>(new TprTextDlg); }}),
    [](const ::testing::TestParamInfo<Nested>& info) { return std::string(info.param.name); });

}  // namespace

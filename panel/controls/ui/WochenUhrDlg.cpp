/*
 * Shows a modal form for editing switching times over a TWochenUhr_Dlg model, with colours, a hint
 * text and a live clock preview. The form keeps no switching data of its own: editor changes and
 * buttons go to the model, and the list is then rebuilt from the model's lines. A click on a list
 * line runs the other way, from the model into the editors, under a flag that stops those updates
 * from counting as user input. Colours, hint and the run-time check box stay in the widgets until
 * OK writes them to the model.
 */
#include "panel/controls/ui/WochenUhrDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "panel/controls/ClockTime.h"
#include "panel/controls/DLG_WochenSchaltuhr.h"
#include "panel/framework/ui/FP_ElementView.h"
#include "panel/framework/ui/PanelDlg.h"
#include "services/Globals.h"
#include "services/Helpers.h"
#include "services/Props.h"
#include "services/Timer.h"
#include "services/Translate.h"
#include "services/ui/ColorPick.h"

namespace {

QString L(const char* de, const char* en, const char* fr) {
  return ToQString(ByLanguage(de, en, fr));
}

// TColor keeps red in the low byte while a style sheet wants red first, so the bytes are taken
// from the bottom up: 0x0000FF becomes #ff0000. Filling each part with zeros to two digits keeps a
// small byte such as 0x0A from shortening the string.
QString Css(TColor c) {
  return QString("#%1%2%3")
      .arg(c & 0xFF, 2, 16, QChar('0'))
      .arg((c >> 8) & 0xFF, 2, 16, QChar('0'))
      .arg((c >> 16) & 0xFF, 2, 16, QChar('0'));
}

class TWochenUhrForm : public QDialog {
public:
  explicit TWochenUhrForm(TWochenUhr_Dlg& m, QWidget* parent) : QDialog(parent), m_(m) {
    setWindowTitle(ToQString(m.Caption.empty()
                                 ? ByLanguage("Wochenschaltuhr", "Week timer", "Timer semaine")
                                 : m.Caption));
    Qt::WindowFlags flags = windowFlags();
    // The help button is offered just when there is a topic to show; event() turns its use into
    // that topic. The flag is cleared explicitly otherwise, since the default dialog flags may
    // contain it.
    if (m.HelpContext != 0 && !ProgramSettings().StandaloneMode)
      flags |= Qt::WindowContextHelpButtonHint;
    else flags &= ~Qt::WindowContextHelpButtonHint;
    setWindowFlags(flags);

    auto* colours = new QGroupBox(L("Farben", "Colour", "Couleur"), this);
    auto* cg = new QGridLayout(colours);
    sChar_ = new TColorSwatch(colours);
    sBack_ = new TColorSwatch(colours);
    sChar_->setFixedSize(40, 20);
    sBack_->setFixedSize(40, 20);
    cg->addWidget(new QLabel(L("Zeichenfarbe:", "System time:", "Heure syst\xE8me:"), colours), 0,
                  0);
    cg->addWidget(sChar_, 0, 1);
    cg->addWidget(new QLabel(L("Hintergrund:", "Background:", "Fond:"), colours), 1, 0);
    cg->addWidget(sBack_, 1, 1);

    auto* preview = new QGroupBox(L("Vorschau", "Preview", "Pr\xE9-visualisation"), this);
    auto* pv = new QVBoxLayout(preview);
    sPreview_ = new QWidget(preview);
    // Without this the widget would not paint its Window palette colour, which is what ShowPreview
    // changes.
    sPreview_->setAutoFillBackground(true);
    auto* pl = new QVBoxLayout(sPreview_);
    lPreview_ = new QLabel(sPreview_);
    lPreview2_ = new QLabel(sPreview_);
    lPreview_->setObjectName("L_Vorschau");
    lPreview2_->setObjectName("L_Vorschau2");
    pl->addWidget(lPreview_);
    pl->addWidget(lPreview2_);
    pv->addWidget(sPreview_);

    // The French literal is split because a hex escape runs on as long as hex digits follow: the a
    // of "alarme" would become part of \xB4.
    auto* times = new QGroupBox(L("Schaltzeiten", "Alarm time",
                                  "Heure d\xB4"
                                  "alarme"),
                                this);
    auto* tg = new QGridLayout(times);
    tg->addWidget(new QLabel("H   :   M   :   S", times), 0, 0, 1, 3);
    std_ = Spin(times, 23);
    min_ = Spin(times, 59);
    sek_ = Spin(times, 59);
    tg->addWidget(std_, 1, 0);
    tg->addWidget(min_, 1, 1);
    tg->addWidget(sek_, 1, 2);
    tagCombo_ = new QComboBox(times);
    // The position in this list is the model's DayIndex in both directions. A hidden combo still
    // takes part in ReadEditors and ShowEditors.
    for (const std::string& d : m.DayNames()) tagCombo_->addItem(ToQString(d));
    tagCombo_->setVisible(m.TagComboVisible);
    tg->addWidget(tagCombo_, 2, 0, 1, 3);
    rbEin_ = new QRadioButton(L("E&IN", "O&N", "O&N"), times);
    rbAus_ = new QRadioButton(L("A&US", "O&FF", "O&FF"), times);
    rbEin_->setChecked(true);
    tg->addWidget(rbEin_, 3, 0);
    tg->addWidget(rbAus_, 3, 1);
    neu_ = new QPushButton(L("&Neu >>>", "&Add >>>", "&Ajouter >>>"), times);
    delete_ = new QPushButton(L("&L\xF6schen", "&Delete", "&Effacer"), times);
    deleteAll_ = new QPushButton(L("&Alle l\xF6schen", "&Delete all", "&Effacer tout"), times);
    tg->addWidget(neu_, 4, 0, 1, 3);
    tg->addWidget(delete_, 5, 0, 1, 3);
    tg->addWidget(deleteAll_, 6, 0, 1, 3);
    tg->addWidget(new QLabel(L("Schaltfolge", "Sequence", "S\xE9quence"), times), 0, 3);
    list_ = new QListWidget(times);
    list_->setFont(QFont("Courier New"));
    list_->setMinimumWidth(230);
    tg->addWidget(list_, 1, 3, 6, 1);

    auto* hintBox = new QGroupBox(L("Hinweistext", "Hint", "Commentaire"), this);
    auto* hl = new QVBoxLayout(hintBox);
    hint_ = new QLineEdit(ToQString(m.Hint), hintBox);
    hl->addWidget(hint_);
    editable_ = new QCheckBox(L("Eigenschaften zur Laufzeit einstellbar", "&Editable at run-time",
                                "&Modifiable en mode-RUN"),
                              this);
    editable_->setChecked(m.Editable);
    // A hidden box keeps the model's value, so OK then writes back what was there.
    editable_->setVisible(m.ShowEditable);
    auto* ok = new QPushButton(L("&OK", "&OK", "&OK"), this);
    auto* cancel = new QPushButton(L("&Abbrechen", "&Cancel", "&Annuler"), this);
    ok->setDefault(true);

    auto* left = new QVBoxLayout;
    left->addWidget(colours);
    left->addWidget(preview);
    left->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addWidget(times, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(editable_);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(hintBox);
    all->addLayout(buttons);

    sChar_->SetColour(m.CharColor);
    sBack_->SetColour(m.BackColor);
    ShowPreview();
    // The preview is the element's face: its clock runs while the dialog is open.
    ShowClock();
    clock_.OnTimer = [this] { ShowClock(); };
    clock_.SetEnabled(true);
    // No signal is connected yet, so this does not reach EditorChanged and DayIndex has to be set
    // directly.
    tagCombo_->setCurrentIndex(0);
    m.DayIndex = 0;
    ShowList();

    // A picked colour changes the swatch and the preview; the model gets it with OK.
    sChar_->OnMouseUp = [this] {
      sChar_->SetColour(PickColor(sChar_->Colour(), this));
      ShowPreview();
    };
    sBack_->OnMouseUp = [this] {
      sBack_->SetColour(PickColor(sBack_->Colour(), this));
      ShowPreview();
    };
    connect(neu_, &QPushButton::clicked, this, [this] {
      // The editors may never have been copied to the model, for instance when the user accepts
      // the initial 0:00:00, so they are read before the model adds an entry.
      ReadEditors();
      m_.NeuBtn();
      ShowList();
    });
    connect(delete_, &QPushButton::clicked, this, [this] {
      m_.DeleteBtn();
      ShowList();
    });
    connect(deleteAll_, &QPushButton::clicked, this, [this] {
      m_.DeleteAllBtn();
      ShowList();
    });
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
      // The row number must match the index in the model's Lines, which holds because ShowList
      // adds them in order and does not sort.
      m_.ClickLine(list_->row(item));
      ShowEditors();
    });
    for (QSpinBox* s : {std_, min_, sek_})
      connect(s, &QSpinBox::valueChanged, this, [this] { EditorChanged(); });
    connect(tagCombo_, &QComboBox::currentIndexChanged, this, [this] { EditorChanged(); });
    // The two radio buttons share a parent and exclude each other, so a change of either one
    // toggles rbEin_ and one connection is enough.
    connect(rbEin_, &QRadioButton::toggled, this, [this] { EditorChanged(); });
    // Cancel leaves these four fields as they were. Changes to the switching times do not wait for
    // OK: the handlers above have already made them in the model.
    connect(ok, &QPushButton::clicked, this, [this] {
      m_.CharColor = sChar_->Colour();
      m_.BackColor = sBack_->Colour();
      m_.Hint = FromQString(hint_->text());
      m_.Editable = editable_->isChecked();
      accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  }

protected:
  bool event(QEvent* e) override {
    // Qt sends this event when the help button is used. Returning true ends the handling here, so
    // QDialog does not see it.
    if (e->type() == QEvent::EnterWhatsThisMode) {
      ShowHelpTopic(m_.HelpContext);
      return true;
    }
    return QDialog::event(e);
  }

private:
  static QSpinBox* Spin(QWidget* parent, int max) {
    auto* s = new QSpinBox(parent);
    s->setRange(0, max);
    return s;
  }
  // The background goes through the palette and the text colour through a style sheet on each
  // label, so both swatches can be changed independently.
  void ShowPreview() {
    QPalette p = sPreview_->palette();
    p.setColor(QPalette::Window, QColor(Css(sBack_->Colour())));
    sPreview_->setPalette(p);
    QString css = "color: " + Css(sChar_->Colour());
    lPreview_->setStyleSheet(css);
    lPreview2_->setStyleSheet(css);
  }
  void ShowClock() {
    // One reading serves both labels, so date and time belong to the same moment even around
    // midnight.
    TClockNow now = ClockNow();
    lPreview_->setText(ToQString(ClockDateText(now)));
    lPreview2_->setText(ToQString(ClockTimeText(now.Hour, now.Minute, now.Second)));
  }
  void ReadEditors() {
    m_.Hour = std_->value();
    m_.Minute = min_->value();
    m_.Second = sek_->value();
    // An empty combo reports -1, which becomes day 0 so that the model does not get a negative
    // index.
    m_.DayIndex = std::max(0, tagCombo_->currentIndex());
    m_.On = rbEin_->isChecked();
  }
  // Loads the model's entry into the editors. The flag matters because each setter can fire a
  // change signal: with 07:30 in the model and 0:00 on screen, setting the hour would run
  // ReadEditors and overwrite the 30 with the old 0 before it was shown.
  void ShowEditors() {
    updating_ = true;
    std_->setValue(m_.Hour);
    min_->setValue(m_.Minute);
    sek_->setValue(m_.Second);
    tagCombo_->setCurrentIndex(m_.DayIndex);
    (m_.On ? rbEin_ : rbAus_)->setChecked(true);
    updating_ = false;
    ShowButtons();
  }
  // Takes over all editors at once, lets the model react, then rebuilds the list, as the model may
  // have changed its lines.
  void EditorChanged() {
    if (updating_) return;
    ReadEditors();
    m_.EditorChanged();
    ShowList();
  }
  // Rebuilds the list from the model and restores its selection. Selecting a row in code does not
  // emit itemClicked, so ClickLine is not called from here.
  void ShowList() {
    updating_ = true;
    list_->clear();
    for (const std::string& line : m_.Lines) list_->addItem(ToQString(line));
    // A negative ListIndex means no selected line.
    if (m_.ListIndex >= 0) list_->setCurrentRow(m_.ListIndex);
    updating_ = false;
    ShowButtons();
  }
  void ShowButtons() {
    delete_->setEnabled(m_.DeleteEnabled);
    deleteAll_->setEnabled(m_.DeleteAllEnabled);
  }

  // Held by reference and changed while the form is open, so the model must outlive the form.
  TWochenUhr_Dlg& m_;
  TColorSwatch *sChar_, *sBack_;
  QWidget* sPreview_;
  QLabel *lPreview_, *lPreview2_;
  QSpinBox *std_, *min_, *sek_;
  QComboBox* tagCombo_;
  QRadioButton *rbEin_, *rbAus_;
  QPushButton *neu_, *delete_, *deleteAll_;
  QListWidget* list_;
  QLineEdit* hint_;
  QCheckBox* editable_;
  // True while code fills the widgets; EditorChanged returns at once in that time.
  bool updating_ = false;
  TTimer clock_{1000};
};

}  // namespace

// Blocks until the form is closed. Anything but Accepted, such as Escape or the close button,
// counts as mrCancel.
int RunWochenUhrDlg(TWochenUhr_Dlg& model) {
  TWochenUhrForm form(model, QApplication::activeWindow());
  return form.exec() == QDialog::Accepted ? mrOk : mrCancel;
}

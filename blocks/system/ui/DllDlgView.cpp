/*
 * Shows the user-library dialog and keeps its widgets in step with the model it refers to. The
 * constructor builds the widgets, lets the model prepare itself and copies its state into them.
 * After that each button click changes the model first and then calls Show, so the widgets hold no
 * state of their own. Closing passes through done, which tells the model before the modal loop in
 * Run ends.
 */
#include "blocks/system/ui/DllDlgView.h"

#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QWhatsThis>

#include "platform/Cp1252.h"
#include "services/Helpers.h"
#include "services/Props.h"

namespace {
// Model texts are Windows-1252 and Qt's are Unicode, so Q and S convert at this border, one for
// each direction.
QString Q(const std::string& s) { return QString::fromStdString(cp1252::ToUtf8(s)); }
std::string S(const QString& s) { return cp1252::FromUtf8(s.toStdString()); }

// "Text (*.a *.b)|*.a;*.b" as Qt names it: "Text (*.a *.b)".
QString QtFilter(const std::string& filter) {
  size_t bar = filter.find('|');
  return Q(bar == std::string::npos ? filter : filter.substr(0, bar));
}
}  // namespace

TDllDlgView::TDllDlgView(TDLLDlg& model, QWidget* parent) : QDialog(parent), model_(model) {
  setWindowTitle(Q(model.Caption));
  auto* top = new QVBoxLayout(this);

  auto* file = new QGroupBox(Q(model.GroupBox2));
  file->setObjectName("GroupBox2");
  auto* fileRows = new QVBoxLayout(file);
  Label1 = new QLabel;
  Label1->setObjectName("Label1");
  Label1->setWordWrap(true);
  fileRows->addWidget(Label1);
  auto* buttons = new QHBoxLayout;
  Button1 = new QPushButton(Q(model.Button1));
  Button1->setObjectName("Button1");
  DlgBtn = new QPushButton(Q(model.DlgBtn));
  DlgBtn->setObjectName("DlgBtn");
  buttons->addWidget(Button1);
  buttons->addWidget(DlgBtn);
  buttons->addStretch();
  fileRows->addLayout(buttons);
  top->addWidget(file);

  auto* list = new QGroupBox(Q(model.GroupBox1));
  list->setObjectName("GroupBox1");
  auto* listRows = new QVBoxLayout(list);
  Memo1 = new QPlainTextEdit;
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  listRows->addWidget(Memo1);
  top->addWidget(list, 1);

  auto* row = new QHBoxLayout;
  OKBtn = new QPushButton(Q(model.OKBtn));
  CancelBtn = new QPushButton(Q(model.CancelBtn));
  OKBtn->setDefault(true);
  row->addStretch();
  row->addWidget(OKBtn);
  row->addWidget(CancelBtn);
  top->addLayout(row);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  // The title bar's help button opens the block's topic.
  setWindowFlags(windowFlags() | Qt::WindowContextHelpButtonHint);

  ChooseFile = [this] {
    // The start folder is converted as UTF-8, unlike the caption and filter, which go through
    // Windows-1252.
    QFileDialog dlg(this, Q(model_.Caption), QString::fromStdString(model_.InitialFolder()),
                    QtFilter(model_.FileFilter));
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setDefaultSuffix(Q(model_.DefaultExt));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::string();
    return S(dlg.selectedFiles().first());
  };
  connect(Button1, &QPushButton::clicked, this, [this] {
    // ChooseFile is read at the time of the click, so a replacement set after construction takes
    // effect. An empty result means cancelled and leaves the model untouched.
    std::string chosen = ChooseFile ? ChooseFile() : std::string();
    if (chosen.empty()) return;
    model_.FileChosen(chosen);
    Show();
  });
  connect(DlgBtn, &QPushButton::clicked, this, [this] {
    model_.DlgBtnClick();
    Show();
  });
  resize(420, 360);
  // FormShow must run before Show, so that the widgets are filled from the state it leaves in the
  // model.
  model_.FormShow();
  Show();
}

void TDllDlgView::Show() {
  Label1->setText(Q(model_.Label1));
  QStringList lines;
  for (const std::string& line : model_.Memo1) lines << Q(line);
  Memo1->setPlainText(lines.join('\n'));
  // Puts the cursor at the start so that a long list is shown from its first line.
  Memo1->moveCursor(QTextCursor::Start);
  DlgBtn->setEnabled(model_.DlgBtnEnabled);
}

bool TDllDlgView::event(QEvent* event) {
  // Qt sends this event when the title bar's help button is pressed. The mode is left at once, as
  // otherwise the pointer would wait for a click on a widget instead of the topic simply opening.
  if (event->type() == QEvent::EnterWhatsThisMode) {
    QWhatsThis::leaveWhatsThisMode();
    ShowHelpTopic(model_.HelpContext);
    return true;
  }
  return QDialog::event(event);
}

// QDialog's accept and reject both end here, so FormClose runs for OK, Cancel and Escape alike.
void TDllDlgView::done(int result) {
  model_.FormClose();
  QDialog::done(result);
}

int TDllDlgView::Run(TDLLDlg& model) {
  TDllDlgView view(model, QApplication::activeWindow());
  return view.exec() == QDialog::Accepted ? mrOk : mrCancel;
}

/*
 * Lets the user choose a target folder and a program name, runs the builder on them and lists its
 * progress. The constructor builds the widgets and installs callbacks in the builder, through
 * which status, the overwrite question and errors come back to this dialog during CompileProject.
 * Those callbacks hold a pointer to the dialog, so the builder may use them only while it exists.
 * Text crosses between Qt and the rest of the program through Q and S.
 */
#include "app/ui/CompilerDlg.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWhatsThis>

#include "app/StandaloneBuilder.h"
#include "app/RecentFiles.h"
#include "platform/Cp1252.h"
#include "platform/Shell.h"
#include "services/Globals.h"
#include "services/Helpers.h"
#include "services/Translate.h"

namespace {
// The program's strings hold Windows-1252 bytes, which Qt would misread as broken UTF-8, so they
// are converted on the way in and, by S, on the way out.
QString Q(const std::string& s) { return QString::fromStdString(cp1252::ToUtf8(s)); }
std::string S(const QString& s) { return cp1252::FromUtf8(s.toStdString()); }
}  // namespace

TCompiler::TCompiler(StandaloneBuilder& builder, QWidget* parent)
    : QDialog(parent), builder_(builder) {
  setObjectName("COMPILER");
  setWindowTitle("Compiler");
  // The flags are added to the existing ones, so the window stays a dialog; the context help
  // button is what leads to the event handled in event().
  setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint);
  Label5 = new QLabel(this);
  Label5->setObjectName("Label5");
  Label5->setWordWrap(true);
  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  Label1->setWordWrap(true);
  CompilePath = new QLineEdit(this);
  CompilePath->setObjectName("CompilePath");
  SpeedButton1 = new QToolButton(this);
  SpeedButton1->setObjectName("SpeedButton1");
  SpeedButton1->setText("...");
  Label2 = new QLabel(this);
  Label2->setObjectName("Label2");
  FileEdit = new QLineEdit(this);
  FileEdit->setObjectName("FileEdit");
  // The program gets no extension on this platform; the label stays for the layout.
  Label3 = new QLabel(this);
  Label3->setObjectName("Label3");
  Label4 = new QLabel("Status:", this);
  Label4->setObjectName("Label4");
  StatusLines = new QListWidget(this);
  StatusLines->setObjectName("StatusLines");
  CompileBtn = new QPushButton(this);
  CompileBtn->setObjectName("CompileBtn");
  // Enter therefore builds without starting the program.
  CompileBtn->setDefault(true);
  StartBtn = new QPushButton(this);
  StartBtn->setObjectName("StartBtn");
  CancelBtn = new QPushButton(this);
  CancelBtn->setObjectName("CancelBtn");

  auto* column = new QVBoxLayout(this);
  column->addWidget(Label5);
  column->addWidget(Label1);
  auto* pathRow = new QHBoxLayout;
  pathRow->addWidget(CompilePath, 1);
  pathRow->addWidget(SpeedButton1);
  column->addLayout(pathRow);
  column->addWidget(Label2);
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(FileEdit, 1);
  fileRow->addWidget(Label3);
  column->addLayout(fileRow);
  column->addWidget(Label4);
  column->addWidget(StatusLines, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(CompileBtn);
  buttons->addWidget(StartBtn);
  buttons->addStretch();
  buttons->addWidget(CancelBtn);
  column->addLayout(buttons);
  resize(460, 420);

  StartProgram = [](const std::string& exe) { shell::Shell().Open(exe); };
  // A cancelled folder dialog returns an empty string, which SpeedButton1Click takes as no choice.
  ChooseFolder = [this](const std::string& start) {
    return S(QFileDialog::getExistingDirectory(this, windowTitle(), Q(start)));
  };
  connect(CompileBtn, &QPushButton::clicked, this, [this] { CompileProject(false); });
  connect(StartBtn, &QPushButton::clicked, this, [this] { CompileProject(true); });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(SpeedButton1, &QToolButton::clicked, this, &TCompiler::SpeedButton1Click);
  // A changed target brings the dialog to the front.
  connect(CompilePath, &QLineEdit::textChanged, this, [this] { raise(); });
  builder_.OnStatusChanged = [this] { ShowStatus(); };
  // Only an explicit Yes lets the build go on; closing the box counts as No. The texts mark line
  // breaks with a carriage return, which is replaced for Qt after the conversion.
  builder_.AskOverwrite = [this] {
    return QMessageBox::question(
               this, "Compiler",
               Q(ByLanguage("Das Zielerzeichnis existiert schon. Darin enthaltene Dateien werden "
                            "\xFC"
                            "berschrieben.\rM\xF6"
                            "chten Sie das Projekt trotzdem compilieren?",
                            "The destination directory already exists! Existing files will be "
                            "overwritten.\rContinue compilation?",
                            "Le dossier de destination existe d\xE9j\xE0 ! Les fichiers existants "
                            "seront \xE9"
                            "cras\xE9s.\rContinuer la compilation?"))
                   .replace('\r', '\n'),
               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  builder_.ShowError = [this](const std::string& text) {
    QMessageBox::critical(this, ProgramSettings().CurrentLanguage == 2 ? "Compilateur" : "Compiler",
                          Q(text));
  };
  // Comes last because it writes into labels and buttons that must exist by then.
  SetLanguageTexts();
}

// Sets nothing but texts, so it can be run again after a change of language. A hex escape swallows
// every hex digit that follows, so literals are split where the next letter is one of a to f;
// joining the halves would change the character.
void TCompiler::SetLanguageTexts() {
  Label5->setText(Q(ByLanguage(
      "Der Compiler macht aus Ihrem Projekt ein eigenst\xE4ndiges Programm, das auch ohne Quandrel "
      "lauff\xE4hig ist...",
      "The compiler creates an executable file from your project, that can be run without having "
      "Quandrel installed.",
      "Le compilateur cr\xE9\xE9 un fichier ex\xE9"
      "cutable \xE0 partir de votre projet, lequel "
      "pourra \xEAtre lanc\xE9 sans avoir besoin de disposer de Quandrel.")));
  Label1->setText(Q(ByLanguage(
      "Das Projekt wird in diesen Ordner compiliert. Der Ordner wird ggf. anglegt.",
      "The project is compiled to this directory. The directory will be created, if necessary.",
      "Le projet est compil\xE9 dans ce r\xE9pertoire. Le r\xE9pertoire sera cr\xE9\xE9, si "
      "n\xE9"
      "cessaire.")));
  Label2->setText(
      Q(ByLanguage("Name der ausf\xFC"
                   "hrbaren Datei: (ohne Endung)",
                   "Name of executable file. (without extension)",
                   "Nom du fichier ex\xE9"
                   "cutable. (sans extension)")));
  CompileBtn->setText(Q(ByLanguage("&Compilieren", "C&ompile", "C&ompiler")));
  StartBtn->setText(Q(ByLanguage("Compilieren + &Starten", "Compile + &Run",
                                 "Compiler + &Ex\xE9"
                                 "cuter")));
  CancelBtn->setText(Q(ByLanguage("&Schliessen", "&Close", "&Fermer")));
}

void TCompiler::showEvent(QShowEvent* event) {
  // Empties only the list on screen; the builder's own StatusLines are left alone.
  StatusLines->clear();
  QDialog::showEvent(event);
}

bool TCompiler::event(QEvent* event) {
  // The title bar's help button opens the builder's help topic.
  if (event->type() == QEvent::EnterWhatsThisMode) {
    // Help mode is left at once, otherwise the next click would be taken as a question about a
    // widget.
    QWhatsThis::leaveWhatsThisMode();
    ShowHelpTopic(45000);
    return true;
  }
  return QDialog::event(event);
}

// Choosing /work with the default name Compilation_Demo gives /work/compilation_demo/. The path
// field stays as it is when nothing was chosen.
void TCompiler::SpeedButton1Click() {
  std::string chosen = ChooseFolder ? ChooseFolder(S(CompilePath->text())) : std::string();
  if (chosen.empty()) return;
  // The root folder already ends in a slash and must not get a second one.
  if (chosen.back() != '/') chosen += '/';
  CompilePath->setText(Q(chosen + LowerCase1252(DefaultFolderName) + "/"));
}

// Rebuilds the list from all the builder's lines on each change, so it cannot drift from them. The
// repaint is immediate because the build runs inside a button click, and an ordinary update would
// wait until that click has been handled.
void TCompiler::ShowStatus() {
  StatusLines->clear();
  for (const std::string& line : builder_.StatusLines) StatusLines->addItem(Q(line));
  StatusLines->scrollToBottom();
  StatusLines->repaint();
}

// The builder returns the program's path, or an empty string when there is nothing to start. Qt
// keeps override cursors on a stack, so the set and the restore must stay paired; the program is
// started after the normal cursor is back.
void TCompiler::CompileProject(bool start) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::string exe = builder_.CompileProject(S(CompilePath->text()), S(FileEdit->text()));
  QApplication::restoreOverrideCursor();
  if (start && !exe.empty() && StartProgram) StartProgram(exe);
}

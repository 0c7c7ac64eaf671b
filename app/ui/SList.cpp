/*
 * Keeps a parts list as editable text and moves it between a memo, text files and a printer. The
 * memo holds Unicode while the rest of the class works with code page 1252 strings; Lines and
 * SetLines convert between the two, and loading, saving and printing go through them. File choice,
 * printer choice and error messages are function members preset by the constructor, so a caller
 * can replace them without touching the click handlers. The check boxes do not alter the text
 * themselves but call OnRefresh.
 */
#include "app/ui/SList.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWhatsThis>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/ProjectFile.h"
#include "app/ui/ToolIcons.h"
#include "platform/Cp1252.h"
#include "services/Globals.h"
#include "services/Helpers.h"
#include "services/Translate.h"

namespace {
QString Q(const std::string& s) { return QString::fromStdString(cp1252::ToUtf8(s)); }
std::string S(const QString& s) { return cp1252::FromUtf8(s.toStdString()); }
}  // namespace

TSList::TSList(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("SList");
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint |
                 Qt::WindowContextHelpButtonHint);
  auto* panel = new QWidget(this);
  panel->setObjectName("Panel1");
  panel->setFixedHeight(37);
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(1, 1, 1, 1);
  row->setSpacing(0);
  // Each call appends to the row, so the order of the calls below is the order on screen.
  auto button = [&](const char* name, const QIcon& icon) {
    auto* b = new QToolButton(panel);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setFixedSize(32, 32);
    b->setIcon(icon);
    row->addWidget(b);
    return b;
  };
  SB_Load = button("SB_Load", style()->standardIcon(QStyle::SP_DialogOpenButton));
  SB_Save = button("SB_Save", style()->standardIcon(QStyle::SP_DialogSaveButton));
  SB_Print = button("SB_Print", PrintIcon());
  auto* line = new QFrame(panel);
  line->setFrameShape(QFrame::VLine);
  row->addSpacing(8);
  row->addWidget(line);
  row->addSpacing(8);
  auto* checks = new QVBoxLayout;
  checks->setSpacing(0);
  CB_Makros = new QCheckBox(panel);
  CB_Makros->setObjectName("CB_Makros");
  CB_Gruppen = new QCheckBox(panel);
  CB_Gruppen->setObjectName("CB_Gruppen");
  checks->addWidget(CB_Makros);
  checks->addWidget(CB_Gruppen);
  row->addLayout(checks);
  row->addStretch();
  Memo = new QPlainTextEdit(this);
  Memo->setObjectName("Memo");
  QFont mono("Courier New");
  // The hint asks for another typewriter font where Courier New is not installed, which keeps
  // columns aligned.
  mono.setStyleHint(QFont::TypeWriter);
  mono.setPixelSize(13);
  Memo->setFont(mono);
  Memo->setFrameShape(QFrame::NoFrame);
  Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo->setTabChangesFocus(false);
  // The literal is split because a hex escape takes every hex digit that follows: the "c" would be
  // read as part of \xFC. The captions below are split for the same reason.
  Memo->setPlainText(
      Q("St\xFC"
        "ckliste\n\n"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(panel);
  auto* rule = new QFrame(this);
  rule->setFrameShape(QFrame::HLine);
  column->addWidget(rule);
  column->addWidget(Memo, 1);
  resize(335, 398);

  ChooseFile = [this](bool save) {
    QString filter = "Text (*.txt) (*.TXT *.txt)";
    QString name = save ? QFileDialog::getSaveFileName(this, windowTitle(), {}, filter)
                        : QFileDialog::getOpenFileName(this, windowTitle(), {}, filter);
    if (save && !name.isEmpty() && !name.contains('.')) name += ".TXT";
    return S(name);
  };
  ChoosePrinter = [this]() -> QPrinter* {
    // The printer is static so that the returned pointer outlives the call. The next call replaces
    // it, so a caller must neither delete the pointer nor keep it.
    static std::unique_ptr<QPrinter> printer;
    printer = std::make_unique<QPrinter>();
    QPrintDialog dlg(printer.get(), this);
    return dlg.exec() == QDialog::Accepted ? printer.get() : nullptr;
  };
  ShowError = [this](const std::string& text) {
    QMessageBox::critical(this, windowTitle(), Q(text));
  };
  connect(SB_Load, &QToolButton::clicked, this, &TSList::SB_LoadClick);
  connect(SB_Save, &QToolButton::clicked, this, &TSList::SB_SaveClick);
  connect(SB_Print, &QToolButton::clicked, this, &TSList::SB_PrintClick);
  // Qt sends clicked for the user's action but not for setChecked, so setting a box from code does
  // not compose the list again.
  for (QCheckBox* cb : {CB_Makros, CB_Gruppen})
    connect(cb, &QCheckBox::clicked, this, [this] {
      if (OnRefresh) OnRefresh(*this);
    });
  TranslateCaptions();
}

// Can be called again after a change of language; it leaves the memo's text alone. The window
// title set here also heads the file dialogs and error boxes.
void TSList::TranslateCaptions() {
  setWindowTitle(
      Q(ByLanguage("St\xFC"
                   "ckliste",
                   "Components list", "Liste de composants")));
  CB_Makros->setText(Q(ByLanguage("Makros aufschl\xFCsseln", "&Detailed macros",
                                  "&Macros d\xE9taill\xE9"
                                  "es")));
  CB_Gruppen->setText(
      Q(ByLanguage("Gruppen\xFC"
                   "berschriften",
                   "&Group headlines", "&En-t\xEAtes groupes")));
  SB_Load->setToolTip(
      Q(ByLanguage("\xD6"
                   "ffnen",
                   "Open", "Ouvrir")));
  SB_Save->setToolTip(Q(ByLanguage("Speichern", "Save", "Sauvegarder")));
  SB_Print->setToolTip(Q(ByLanguage("Drucken", "Print", "Imprimer")));
}

std::vector<std::string> TSList::Lines() const {
  std::vector<std::string> lines;
  QString text = Memo->toPlainText();
  // Splitting an empty string would give one empty line, so an empty memo is answered with no
  // lines at all.
  if (text.isEmpty()) return lines;
  for (const QString& l : text.split('\n')) lines.push_back(S(l));
  return lines;
}

void TSList::SetLines(const std::vector<std::string>& lines) {
  QStringList list;
  for (const std::string& l : lines) list << Q(l);
  Memo->setPlainText(list.join('\n'));
  // Shows a new list from its top.
  Memo->moveCursor(QTextCursor::Start);
}

void TSList::SB_LoadClick() {
  std::string file = ChooseFile ? ChooseFile(false) : std::string();
  if (file.empty()) return;
  std::vector<uint8_t> bytes;
  std::string error;
  // A file that cannot be read leaves the memo as it was.
  if (!ReadFileBytes(file, bytes, error)) {
    if (ShowError) ShowError(error);
    return;
  }
  std::vector<std::string> lines;
  std::string current;
  // Accepts CR, LF and CR LF as line ends and counts the pair as one: "a\r\nb\rc" gives a, b and
  // c.
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = (char)bytes[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(current);
      current.clear();
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      current += c;
    }
  }
  // Keeps a last line that has no line end; a file that does end with one gets no extra empty
  // line.
  if (!current.empty()) lines.push_back(current);
  SetLines(lines);
}

void TSList::SB_SaveClick() {
  std::string file = ChooseFile ? ChooseFile(true) : std::string();
  if (file.empty()) return;
  std::vector<uint8_t> bytes;
  // The last line gets its CR LF too. Lines "a" and "b" make six bytes and load again as the same
  // two lines.
  for (const std::string& line : Lines()) {
    bytes.insert(bytes.end(), line.begin(), line.end());
    bytes.push_back('\r');
    bytes.push_back('\n');
  }
  std::string error;
  if (!WriteBytesAtomic(file, bytes, error) && ShowError) ShowError(error);
}

std::vector<std::string> TSList::PrintedLines(const std::vector<std::string>& lines) {
  std::vector<std::string> printed{"", "", ""};
  for (const std::string& line : lines) printed.push_back("\t" + line);
  return printed;
}

void TSList::PrintOn(QPrinter& printer) {
  QPainter p;
  if (!p.begin(&printer)) {
    if (ShowError)
      ShowError(
          ByLanguage("Drucken nicht m\xF6glich.", "Printing failed.", "Impression impossible."));
    return;
  }
  int dpi = printer.resolution();
  QFont f = Memo->font();
  // At 600 dpi this gives 85 pixels. The lower bound of 1 keeps the size valid, since Qt accepts
  // no font of zero pixels.
  f.setPixelSize(std::max(1, dpi / 7));
  p.setFont(f);
  // Measured for the printer, because screen metrics would not fit its resolution.
  QFontMetrics fm(p.font(), &printer);
  const int lineHeight = fm.lineSpacing();
  const int tab = fm.horizontalAdvance(' ') * 8;
  const int pageHeight = p.viewport().height();
  int y = 0;
  for (const std::string& line : PrintedLines(Lines())) {
    // Breaks before a line that would cross the lower edge. With a line height of 100 and a page
    // height of 950, nine lines fit: the tenth would end at 1000.
    if (y + lineHeight > pageHeight) {
      printer.newPage();
      y = 0;
    }
    // The framework's text file puts a tab at the next tab stop of eight characters.
    int x = 0;
    std::string rest = line;
    // Only leading tabs become an offset, eight blanks wide each. PrintedLines puts one before
    // every line of text, which makes the left margin.
    while (!rest.empty() && rest[0] == '\t') {
      x += tab;
      rest.erase(0, 1);
    }
    // drawText places the baseline, so the ascent is added to make y the top of the line.
    p.drawText(x, y + fm.ascent(), Q(rest));
    y += lineHeight;
  }
  p.end();
}

void TSList::SB_PrintClick() {
  QPrinter* printer = ChoosePrinter ? ChoosePrinter() : nullptr;
  if (printer) PrintOn(*printer);
}

bool TSList::event(QEvent* event) {
  if (event->type() == QEvent::EnterWhatsThisMode) {
    // Leaves the mode before opening help, so that the window does not wait for a click on a
    // widget.
    QWhatsThis::leaveWhatsThisMode();
    ShowHelpTopic(12000);
    return true;
  }
  return QWidget::event(event);
}

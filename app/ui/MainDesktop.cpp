// The main window as the desktop of the layers below (message boxes, the status line, the
// pointer, text measurement, the printer and the property dialogs) and its questions and file
// dialogs, or the injected prompt's.
#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>

#include "app/ui/Main.h"
#include "panel/framework/ui/FP_ElementView.h"
#include "panel/framework/ui/Frontpl.h"
#include "panel/framework/ui/PreviewDlg.h"
#include "platform/Cp1252.h"
#include "platform/Paths.h"
#include "services/UserMessages.h"
#include "services/ui/DefaultDlg.h"

namespace {

std::string FromQt(const QString& s) { return cp1252::FromUtf8(s.toStdString()); }

// "Text|*.ext|Text|*.ext" to the file dialog's "Text (*.ext);;Text (*.ext)".
QString QtFilter(const QString& filter) {
  QStringList parts = filter.split('|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) out << parts[i] + " (" + parts[i + 1] + ")";
  return out.join(";;");
}

}  // namespace

TPrinterSeam* TForm1::Printer() { return &SharedQtPrinter(); }

TPropDialog* TForm1::SharedPropDialog() { return defaultDlg_; }

std::unique_ptr<TPropDialog> TForm1::FreshPropDialog() { return std::make_unique<TDefault_Dlg>(); }

// Message boxes of the blocks' dialogs (a value that cannot be taken, a question).
bool TForm1::Prompt(const std::string& text, TUserPromptKind kind) {
  QString t = Qt1252(text);
  if (kind == TUserPromptKind::Question)
    return QMessageBox::question(QApplication::activeWindow(), "Quandrel", t,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  QMessageBox::warning(QApplication::activeWindow(), "Quandrel", t);
  return false;
}

// The warning of a missing vendor driver.
void TForm1::Warning(const std::string& title, const std::string& text) {
  if (prompt_) return prompt_->ShowWarning(text);
  QMessageBox::warning(QApplication::activeWindow(), Qt1252(title), Qt1252(text));
}

// Help that cannot be shown says why.
void TForm1::HelpFailure(const std::string& text) { ShowError(text); }

// The front panel's message boxes, while there is a front-panel window to show them for.
int TForm1::Message(const std::string& caption, const std::string& text, TPromptIcon icon,
                    TPromptButtons buttons) {
  if (!panelWindow_) return TDesktop::Message(caption, text, icon, buttons);
  return ShowPanelPrompt(caption, text, icon, buttons);
}

// Device faults on the status line.
void TForm1::Status(const std::string& text) {
  // A device fault stays on the status line, marked, until the user acts or the run stops; the
  // step rate would overwrite it within a second.
  heldStatus_.clear();
  SetStatus(text);
  heldStatus_ = text;
  status_->setStyleSheet("QLabel { color: white; background: #b00000; padding: 0 4px; }");
}

void TForm1::ReleaseStatus() {
  if (heldStatus_.empty()) return;
  heldStatus_.clear();
  status_->setStyleSheet(QString());
}

// The hint box of the front-panel window.
void TForm1::PanelHint(const std::string& text) {
  if (auto* fp = qobject_cast<TFrontplatte*>(panelWindow_.data())) fp->ShowHintAtCursor(text);
}

// Window messages inside a device's busy wait.
void TForm1::ProcessMessages() { QCoreApplication::processEvents(); }

void TForm1::Beep() { QApplication::beep(); }

TScreenPoint TForm1::PointerPosition() {
  QPoint p = QCursor::pos();
  return TScreenPoint{p.x(), p.y()};
}

// The pot puts the pointer back where its drag began; Wayland does not let a program move it.
void TForm1::MovePointer(TScreenPoint p) {
  if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
  QCursor::setPos(p.X, p.Y);
}

void TForm1::ShowPointer(bool visible) {
  if (!visible) QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
  else if (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}

// Elements measure their texts as their views draw them.
bool TForm1::MeasureText(const TFont& font, const std::string& text, TSize& extent) {
  return MeasureOnElementCanvas(font, text, extent);
}

TPromptAnswer TForm1::AskYesNoCancel(const std::string& caption, const std::string& text) {
  if (prompt_) return prompt_->AskYesNoCancel(caption, text);
  auto r = QMessageBox::question(nullptr, Qt1252(caption), Qt1252(text),
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  return r == QMessageBox::Yes  ? TPromptAnswer::Yes
         : r == QMessageBox::No ? TPromptAnswer::No
                                : TPromptAnswer::Cancel;
}

void TForm1::ShowError(const std::string& message) {
  std::string text = InUserLanguage(message);
  if (prompt_) return prompt_->ShowError(text);
  QMessageBox::critical(this, "Quandrel", Qt1252(text));
}

void TForm1::ShowWarning(const std::string& message) {
  std::string text = InUserLanguage(message);
  if (prompt_) return prompt_->ShowWarning(text);
  QMessageBox::warning(this, "Quandrel", Qt1252(text));
}

bool TForm1::ChooseOpenFile(const std::string& title, const std::string& filter,
                            const std::string& folder, std::string& fileName) {
  if (prompt_) return prompt_->ChooseOpenFile(title, filter, folder, fileName);
  QString f = QFileDialog::getOpenFileName(this, Qt1252(title),
                                           QString::fromStdString(paths::ToNative(folder)),
                                           QtFilter(Qt1252(filter)));
  if (f.isEmpty()) return false;
  fileName = FromQt(f);
  return true;
}

bool TForm1::ChooseSaveFile(const std::string& title, const std::string& filter,
                            const std::string& folder, std::string& fileName) {
  if (prompt_) return prompt_->ChooseSaveFile(title, filter, folder, fileName);
  QFileDialog dlg(this, Qt1252(title), QString::fromStdString(paths::ToNative(folder)),
                  QtFilter(Qt1252(filter)));
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setDefaultSuffix("prj");
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
  fileName = FromQt(dlg.selectedFiles().first());
  return true;
}

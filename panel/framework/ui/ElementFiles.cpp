/*
 * Carries out the elements' save-file and clipboard requests with Qt's dialog and clipboard, and
 * converts their file filters to Qt's form.
 */
#include "panel/framework/ui/ElementFiles.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>

#include "panel/framework/ui/FP_ElementView.h"

// Takes pairs of caption and pattern: "Picture|*.JPG" becomes "Picture (*.JPG *.jpg)", so both
// spellings match where file names are case-sensitive. A last part without a partner is dropped.
QString QtFileFilter(const std::string& filter) {
  QStringList parts = ToQString(filter).split('|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString pattern = parts[i + 1];
    QString both = pattern.toLower() == pattern ? pattern : pattern + " " + pattern.toLower();
    out << parts[i] + " (" + both + ")";
  }
  return out.join(";;");
}

int RunSaveFileRequest(TSaveFileRequest& request) {
  QString name = QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(),
                                              QString::fromStdString(request.FileName),
                                              QtFileFilter(request.Filter));
  // Cancelling returns 2 and leaves the request's file name unchanged.
  if (name.isEmpty()) return 2;
  // The default extension is added just to names without a suffix: "plot" with "JPG" becomes
  // "plot.JPG".
  if (!request.DefaultExt.empty() && QFileInfo(name).suffix().isEmpty())
    name += "." + QString::fromStdString(request.DefaultExt);
  request.FileName = name.toStdString();
  return 1;
}

int PutTextOnClipboard(TClipboardText& text) {
  if (QClipboard* cb = QGuiApplication::clipboard()) cb->setText(ToQString(text.Text));
  return 0;
}

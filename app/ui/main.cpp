// The program: the main window comes first, then the front panel; the main window decides when
// the program ends.
#include <QApplication>
#include <memory>

#include <unistd.h>

#include "app/AppStart.h"
#include "app/ui/Main.h"
#include "panel/controls/ui/MediaViews.h"
#include "platform/Paths.h"
#include "services/Helpers.h"
#include "services/ui/EventDispatcher.h"
#include "services/ui/FileDialogFit.h"
#include "services/ui/ScreenFacts.h"

int main(int argc, char** argv) {
  // The browser element's WebEngine shares OpenGL contexts, which must be said before the
  // application exists. Its renderer's sandbox cannot run for root; a root user runs without.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  std::unique_ptr<QApplication> app(MakeApplication(argc, argv));
  FitFileDialogs(*app);
  TFP_BrowserView::Enabled = true;
  ReadScreenFacts();
  // Help is bound before any window exists; without a viewer help calls do nothing.
  LoadHelpBinding();
  QApplication::setApplicationName(kProgramTitle);
  app->setQuitOnLastWindowClosed(false);

  TStartup startup;
  startup.ExecutablePath = QCoreApplication::applicationFilePath().toStdString();
  startup.LocaleName = DesktopLocaleName();
  for (int i = 1; i < argc; ++i) startup.Params.push_back(paths::FromNative(argv[i]));

  TForm1 form(startup);
  QObject::connect(&form, &TForm1::Closed, app.get(),
                   [&] { QCoreApplication::exit(form.ExitCode()); });
  form.FormShow();
  return QApplication::exec();
}

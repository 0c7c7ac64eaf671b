// The program: the main window comes first, then the front panel; the main window decides when
// the program ends.
#include <QApplication>
#include <memory>

#include "app/AppStart.h"
#include "app/ui/Main.h"
#include "platform/Paths.h"
#include "services/Helpers.h"
#include "services/ui/EventDispatcher.h"
#include "services/ui/ScreenFacts.h"

int main(int argc, char** argv) {
  std::unique_ptr<QApplication> app(MakeApplication(argc, argv));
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
  QObject::connect(&form, &TForm1::Closed, app.get(), [&] { QCoreApplication::exit(form.ExitCode()); });
  form.FormShow();
  return QApplication::exec();
}

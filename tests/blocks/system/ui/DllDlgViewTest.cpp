// The user-library form: the model's captions, path and list shown, the import button choosing
// another file, the settings button enabled by what the file exports, the title bar's help, and
// the form's own loading of the file freed when it closes.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QEvent>

#include "blocks/system/ui/DllDlgView.h"
#include "services/Helpers.h"
#include "services/Translate.h"
#include "support/QtApp.h"
#include "support/StateScope.h"

TEST(DllDialogForm, ShowsTheFileAndWhatItExports) {
  TestApp();
  StateScope state;
  ProgramSettings().CurrentLanguage = 1;
  TDLLDlg model;
  model.FileName = QD_USERLIB_PLAIN;
  {
    TDllDlgView view(model);
    EXPECT_EQ(view.windowTitle(), "DLL import");
    EXPECT_EQ(view.Button1->text(), "&Import DLL...");
    EXPECT_EQ(view.Label1->text().toStdString(), QD_USERLIB_PLAIN);
    EXPECT_TRUE(view.Memo1->toPlainText().startsWith("NumInputs = 2\nNumOutputs = 3\nInputName\n"));
    EXPECT_TRUE(view.DlgBtn->isEnabled());

    view.ChooseFile = [] { return std::string(QD_USERLIB_UNDERSCORE); };
    view.Button1->click();
    EXPECT_EQ(model.FileName, QD_USERLIB_UNDERSCORE);
    EXPECT_EQ(view.Memo1->toPlainText(), "NumInputs = 1\nCCalculate");
    EXPECT_FALSE(view.DlgBtn->isEnabled());
    // Nothing chosen: all stays.
    view.ChooseFile = [] { return std::string(); };
    view.Button1->click();
    EXPECT_EQ(model.FileName, QD_USERLIB_UNDERSCORE);

    std::vector<intptr_t> topics;
    SetHelpHandler([&](const std::string&, int command, intptr_t data) -> intptr_t {
      if (command == HH_HELP_CONTEXT) topics.push_back(data);
      return 1;
    });
    QEvent help(QEvent::EnterWhatsThisMode);
    QCoreApplication::sendEvent(&view, &help);
    SetHelpHandler({});
    EXPECT_EQ(topics, std::vector<intptr_t>{18515});

    EXPECT_TRUE(model.Library().Loaded());
    view.OKBtn->click();
    EXPECT_EQ(view.result(), QDialog::Accepted);
    EXPECT_FALSE(model.Library().Loaded());
  }
}

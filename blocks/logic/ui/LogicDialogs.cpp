#include "blocks/logic/ui/LogicDialogs.h"

#include <QApplication>

#include "blocks/logic/ui/HexEditor.h"
#include "blocks/logic/ui/I2CDlg.h"
#include "services/Desktop.h"

void AddLogicDialogs(TDesktop& desktop) {
  desktop.SetDialog<THexEditorModel>(&RunHexEditorDialog);
  // The I2C master's form is made for each showing.
  desktop.SetDialog<TI2CProgramEditor>([](TI2CProgramEditor& editor) {
    TI2CDlgForm form(QApplication::activeWindow());
    return form.ShowModal(editor);
  });
}

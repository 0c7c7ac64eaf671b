/*
 * Ties a dialog to its help topic, where a context of 0 means no topic: no title bar button, and
 * no event is taken.
 */
#include "services/ui/DlgText.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWhatsThis>

#include "services/Globals.h"
#include "services/Helpers.h"

void SetupContextHelp(QDialog* dlg, int context) {
  dlg->setWindowFlag(Qt::WindowContextHelpButtonHint,
                     context != 0 && !ProgramSettings().StandaloneMode);
}

bool HandleContextHelp(QEvent* e, int context) {
  if (context == 0) return false;
  bool request = e->type() == QEvent::EnterWhatsThisMode;
  if (e->type() == QEvent::KeyPress)
    request = static_cast<QKeyEvent*>(e)->key() == Qt::Key_F1 &&
              static_cast<QKeyEvent*>(e)->modifiers() == Qt::NoModifier;
  if (!request) return false;
  // Left before the topic is shown, so the dialog does not stay in the mode with its special
  // cursor.
  if (e->type() == QEvent::EnterWhatsThisMode) QWhatsThis::leaveWhatsThisMode();
  ShowHelpTopic(context);
  e->accept();
  return true;
}

// A label whose text is renamed to a longer one grows so that the text fits.
#include <gtest/gtest.h>

#include "panel/framework/Decorations.h"
#include "support/ScriptedPropDialog.h"
#include "support/ScriptedDesktop.h"

namespace {

// Edits a label through a scripted property dialog and checks its size after each answer. Text
// measuring is scripted as well, at 7 pixels a character, which makes the expected widths exact.
TEST(LabelGrowth, ARenamedLabelGrowsWithItsTextAndNeverShrinks) {
  ProgramSettings().PanelColor = kDefaultPanelColor;
  RunState().DefaultElementPos = {};
  TScriptedDesktop desk;
  desk.OnMeasureText = [](const TFont&, const std::string& t, TSize& extent) {
    extent = TSize{7 * (int)t.size(), 15};
    return true;
  };
  TBeschriftung label;
  EXPECT_EQ(label.Width(), 60);
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  dlg.SetText("Text", "A much longer caption").Ok();
  label.EditProperties();
  // The caption has 21 characters, so the width is 149, up from 60.
  EXPECT_EQ(label.Width(), 7 * 21 + 2);
  EXPECT_EQ(label.Height(), 20);
  dlg.SetText("Text", "Hi").Ok();
  label.EditProperties();
  // "Hi" would need only 7 * 2 + 2 = 16, but the label stays at 149.
  EXPECT_EQ(label.Width(), 7 * 21 + 2);
  // Cancel changes nothing.
  dlg.SetText("Text", std::string(50, 'x')).Cancel();
  label.EditProperties();
  EXPECT_EQ(label.Width(), 7 * 21 + 2);
  label.SetLabelText(std::string(40, 'y'));
  // Setting the text without the dialog grows the label too, to 282.
  EXPECT_EQ(label.Width(), 7 * 40 + 2);
}

}  // namespace

// The switch dialog form: filled from the element, the pages follow the face kind, the preview
// blinks, and OK hands back what the controls show.
#include <gtest/gtest.h>

#include "support/QtApp.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>

#include "panel/controls/ui/ControlViews.h"
#include "panel/controls/ui/SchalterDlg.h"

namespace {

TEST(SchalterDlg, FillsSwitchesPagesAndReturnsTheValues) {
  TestApp();
  RegisterControlViews();
  TSchalter s;
  TSchalterDlgValues v;
  s.FillDialog(v);
  TSchalterDlgForm form;
  form.Load(s, v);
  EXPECT_EQ(form.windowTitle(), "Schalter");
  EXPECT_EQ(form.TypCombo->count(), 4);
  EXPECT_EQ(form.Typ->count(), 11);
  EXPECT_EQ(form.Farbe->count(), 5);
  EXPECT_EQ(form.Typ->currentIndex(), Kippschalter2);
  EXPECT_TRUE(form.PreviewTimer.isActive());  // kind 0 blinks
  EXPECT_TRUE(form.OffRadio->isChecked());
  form.TypCombo->setCurrentIndex(fkGradientButton);
  EXPECT_EQ(form.Pages->currentIndex(), 1);
  EXPECT_FALSE(form.PreviewTimer.isActive());
  form.Text->setText("Go");
  form.OnRadio->setChecked(true);
  EXPECT_EQ(form.PreviewButton, nullptr);
  TSchalterDlgValues out = form.Values();
  EXPECT_EQ(out.FaceKind, fkGradientButton);
  EXPECT_EQ(out.Caption, "Go");
  EXPECT_TRUE(out.DefaultOn);
  s.ApplyDialog(out);
  EXPECT_TRUE(s.Eingeschaltet());
  EXPECT_EQ(s.Button().Caption(), "Go");

  // A push button: "Default" is disabled and stays off.
  TSchalter p;
  p.SetTaster(true);
  TSchalterDlgValues pv;
  p.FillDialog(pv);
  TSchalterDlgForm pf;
  pf.Load(p, pv);
  EXPECT_FALSE(pf.DefaultBox->isEnabled());
  pf.OnRadio->setChecked(true);
  EXPECT_FALSE(pf.Values().DefaultOn);
  // The lamp page: angle list index from the lamp's angle.
  pf.TypCombo->setCurrentIndex(fkPlasticLamp);
  pf.LampAngle->setCurrentIndex(2);
  EXPECT_EQ(pf.Values().LampAngle, 1800);
  bool before = pf.PreviewOn;
  pf.PreviewTick();
  EXPECT_NE(pf.PreviewOn, before);
}

}  // namespace

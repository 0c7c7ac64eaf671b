/*
 * Builds a small modal form with a language list above two buttons and keeps no result beyond the
 * list's current entry.
 */
#include "services/ui/LanguageDlg.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TDlgSprache::TDlgSprache(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Sprache");
  SpracheCombo = new QComboBox(this);
  SpracheCombo->addItems({"Deutsch", "English", "Francaise"});
  Button1 = new QPushButton("&OK", this);
  Button2 = new QPushButton("&Abbrechen", this);
  Button1->setDefault(true);
  // The form changes nothing itself; whoever shows it reads the list, whichever button closed it.
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  // Since this button accepts too, exec() cannot tell the two apart; only Escape or the window's
  // close button gives Rejected.
  connect(Button2, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  auto* main = new QVBoxLayout(this);
  main->addWidget(SpracheCombo);
  main->addLayout(buttons);
}

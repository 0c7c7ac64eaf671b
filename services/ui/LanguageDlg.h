#pragma once
// The language form: a list of the three user-interface languages. It is created with the other
// dialogs at start; no command of the program opens it (the language comes from "SPRACHE.INI").
#include <QDialog>

class QComboBox;
class QPushButton;

class TDlgSprache : public QDialog {
  Q_OBJECT
public:
  explicit TDlgSprache(QWidget* parent = nullptr);

  QComboBox* SpracheCombo;         // "Deutsch", "English", "Francaise"
  QPushButton *Button1, *Button2;  // "&OK", "&Abbrechen": both close with the OK result
};

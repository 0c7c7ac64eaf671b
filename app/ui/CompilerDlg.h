#pragma once
// The builder's dialog: target folder, executable name, a status line per step, Compile and
// Compile + Run.
#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class StandaloneBuilder;

class TCompiler : public QDialog {
  Q_OBJECT
public:
  TCompiler(StandaloneBuilder& builder, QWidget* parent = nullptr);

  // Default folder name ("Compilation_" + project base name) added to a folder chosen by browsing.
  std::string DefaultFolderName;
  // Starts the built program (Compile + Run); the shell by default.
  std::function<void(const std::string& exe)> StartProgram;
  // Chooses the parent folder; empty for none (tests replace it).
  std::function<std::string(const std::string& start)> ChooseFolder;

  StandaloneBuilder& Builder() { return builder_; }
  void SetLanguageTexts();
  // CompileBtn and StartBtn.
  void CompileProject(bool start);

  QLabel *Label5 = nullptr, *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr,
         *Label4 = nullptr;
  QLineEdit *CompilePath = nullptr, *FileEdit = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  QListWidget* StatusLines = nullptr;
  QPushButton *CompileBtn = nullptr, *StartBtn = nullptr, *CancelBtn = nullptr;

protected:
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;

private:
  void SpeedButton1Click();
  void ShowStatus();
  StandaloneBuilder& builder_;
};

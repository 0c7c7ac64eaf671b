#pragma once
// The user-library block's dialog as a model: the library file being chosen, what it exports,
// and its settings button. The widget form (blocks/system/ui) shows it and calls its handlers;
// tests call them directly. The dialog loads the file a second time for itself and frees it when
// it closes.
#include <string>
#include <vector>

#include "blocks/system/UserLibrary.h"

class TDLLDlg {
public:
  TDLLDlg();
  ~TDLLDlg() { FormClose(); }

  // Captions in the current language.
  std::string Caption, GroupBox1, GroupBox2, Button1, DlgBtn, OKBtn, CancelBtn;
  int HelpContext = 18515;
  // The file chooser of Button1.
  std::string FileFilter;
  std::string DefaultExt = "so";

  std::string FileName;            // the path being edited
  qd_extended* ExtUser = nullptr;  // the block's user values
  double* DblUser = nullptr;       // their double copy
  // What the form shows.
  std::string Label1;
  std::vector<std::string> Memo1;
  bool DlgBtnEnabled = false;
  // Set once CConfigure ran: the block keeps what it wrote.
  bool CConfigured = false;

  // Before the form shows, and after every file choice.
  void FormShow() { LoadAndList(); }
  void LoadAndList();
  // The file chooser returned `file`.
  void FileChosen(const std::string& file);
  // The folder the file chooser starts in (native).
  std::string InitialFolder() const;
  void DlgBtnClick();
  void FormClose();

  const TUserLibrary& Library() const { return lib_; }

private:
  TUserLibrary lib_;
};

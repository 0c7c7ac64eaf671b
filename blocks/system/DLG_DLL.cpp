/*
 * Drives the library dialog without any widgets: it fills plain strings and flags for a form to
 * show. A chosen file goes through FileChosen to LoadAndList, which loads it into the dialog's own
 * lib_ and rebuilds the label, the list of exports and the state of the settings button. The
 * settings button then calls into that loaded library with the caller's value arrays. The library
 * stays loaded until FormClose, so the function pointers must not be used after it.
 */
#include "blocks/system/DLG_DLL.h"

#include <utility>

#include "platform/Cp1252.h"
#include "platform/Paths.h"
#include "services/Translate.h"

// The German captions are set first and stay for any language number other than 1 and 2. "&OK" is
// the same in all three languages.
TDLLDlg::TDLLDlg() {
  Caption = "DLL-Import";
  GroupBox2 = "DLL-Datei";
  GroupBox1 = "Importierte Funktionen";
  Button1 = "&DLL importieren...";
  DlgBtn = "&Einstellungen...";
  OKBtn = "&OK";
  CancelBtn = "&Abbrechen";
  if (ProgramSettings().CurrentLanguage == 1) {
    Caption = "DLL import";
    GroupBox2 = "DLL file";
    GroupBox1 = "Imported functions";
    CancelBtn = "&Cancel";
    Button1 = "&Import DLL...";
    DlgBtn = "&Configure...";
  } else if (ProgramSettings().CurrentLanguage == 2) {
    Caption = "Import DLL";
    GroupBox2 = "Fichier DLL";
    // The literal is split because a hex escape takes in every hex digit that follows, and the "e"
    // would become part of "\xE9".
    GroupBox1 =
        "Fonctions import\xE9"
        "es";
    CancelBtn = "&Annuler";
    Button1 = "&Importer DLL...";
    DlgBtn = "&Configurer...";
  }
  // File names are matched in their letter case here: both spellings of the Windows ending.
  FileFilter = std::string(ByLanguage("Bibliotheken", "Shared libraries", "Biblioth\xE8ques")) +
               " (*.so *.so.* *.dll *.DLL)|*.so;*.so.*;*.dll;*.DLL";
}

void TDLLDlg::LoadAndList() {
  Memo1.clear();
  std::string why;
  bool loaded = lib_.Load(FileName, &why);
  Label1 = FileName.empty() ? ByLanguage("Keine DLL-Datei geladen.", "No DLL file loaded.",
                                         "Aucun fichier DLL charg\xE9.")
                            : FileName;
  // An empty file name is the normal state before the first choice, so it gets no error line.
  if (!loaded && !FileName.empty()) {
    std::string line =
        ByLanguage("Bibliothek kann nicht geladen werden", "Library cannot be loaded",
                   "Impossible de charger la biblioth\xE8que");
    if (!why.empty()) line += ": " + cp1252::FromUtf8(why);
    Memo1.push_back(line);
  }
  // Lists a count function only if the library exports it. If the call throws, the line still
  // appears with the count 0.
  auto count = [&](const char* name, TUserLibrary::TCount f) {
    if (!f) return;
    int n = 0;
    try {
      n = TUserLibrary::Count(f);
    } catch (...) {}
    Memo1.push_back(std::string(name) + " = " + std::to_string(n));
  };
  count("NumInputs", lib_.NumInputs);
  count("NumOutputs", lib_.NumOutputs);
  const std::pair<const char*, bool> names[] = {
      {"InputName", lib_.InputName != nullptr},
      {"GetInputName", lib_.GetInputName != nullptr},
      {"OutputName", lib_.OutputName != nullptr},
      {"GetOutputName", lib_.GetOutputName != nullptr},
      {"SimStart", lib_.SimStart != nullptr},
      {"SimStop", lib_.SimStop != nullptr},
      {"CSimStart", lib_.CSimStart != nullptr},
      {"CSimStop", lib_.CSimStop != nullptr},
      {"Calculate", lib_.Calculate != nullptr},
      {"CCalculate", lib_.CCalculate != nullptr},
      {"CalculateEx", lib_.CalculateEx != nullptr},
      {"CCalculateEx", lib_.CCalculateEx != nullptr},
      {"Configure", lib_.Configure != nullptr},
      {"CConfigure", lib_.CConfigure != nullptr},
  };
  // The two count functions are already listed above, so a library that exports only those must
  // not get the "nothing imported" line.
  bool any = lib_.NumInputs || lib_.NumOutputs;
  for (const auto& [name, present] : names)
    if (present) Memo1.push_back(name), any = true;
  DlgBtnEnabled = lib_.Configure || lib_.CConfigure;
  if (!any)
    Memo1.push_back(ByLanguage("Keine Funktionen importiert.", "No functions imported.",
                               "Aucune fonction import\xE9"
                               "e."));
}

void TDLLDlg::FileChosen(const std::string& file) {
  FileName = file;
  LoadAndList();
}

std::string TDLLDlg::InitialFolder() const {
  return FileName.empty() ? std::string() : paths::ToNative(paths::ExtractFilePath(FileName));
}

// Calls each settings function only if it is exported and its value array was supplied; both may
// run. CConfigured is set only after CConfigure has returned. If Configure throws, CConfigure is
// skipped and the flag stays as it was.
void TDLLDlg::DlgBtnClick() {
  try {
    if (lib_.Configure && ExtUser) lib_.Configure(ExtUser);
    if (lib_.CConfigure && DblUser) {
      lib_.CConfigure(DblUser);
      CConfigured = true;
    }
  } catch (...) {
    // The library's own settings failed: nothing more is called.
  }
}

// Also runs from the destructor, so it can be called twice for one dialog and Free must accept
// that.
void TDLLDlg::FormClose() { lib_.Free(); }

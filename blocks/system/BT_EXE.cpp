/*
 * Both blocks watch a trigger input and hand a request to process::Starter() in the step where its
 * level goes from high to low. LastTrigger carries the level from one step to the next, and
 * SimStart clears it. TBTEXE builds the request from its stored fields, which RecordFields lifts
 * from older record layouts to version 6 after reading. TBTEXEPARAM reads its inputs at the edge
 * and keeps nothing but the trigger level.
 */
#include "blocks/system/BT_EXE.h"

#include <cmath>

#include "blocks/BlockDrawing.h"
#include "core/BlockDialog.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "services/Helpers.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
constexpr const char* kTrigger[] = {"|E"};
// Calculate reads these by position: the texts at 0 to 3, the window value at 4, the trigger at 5.
constexpr const char* kParamInputs[] = {"$PRG", "$PAR", "$DIR", "$ACT", "WS", "|E"};

void PaintX(TCanvas& canvas, const TIOBauteil& b) {
  blockdraw::Text(canvas, b.Selected ? clRed : clBlack, 40, blockdraw::CentreX(b.BodyRect) - 10,
                  blockdraw::CentreY(b.BodyRect) - 34, "X");
}

// A stored file found in the data or project folder; a name found nowhere (a program on the
// search path, an address) stays as it was instead of becoming a file in the data folder.
std::string Resolve(const std::string& name) {
  if (name.empty()) return name;
  std::string found = FindDataFile(name);
  // A folder counts as found too, since the block can open one.
  return paths::FileExists(found) || paths::DirectoryExists(found) ? found : name;
}

// Turns an unconnected or empty text into an absent field of the request. TBTEXE does not use it
// for its verb, which goes out as an empty string.
std::optional<std::string> OrNull(std::string s) {
  if (s.empty()) return std::nullopt;
  return s;
}
}  // namespace

// ---- program start ----

const TBlockClass TBTEXE::Row{
    .Name = "TBTEXE",
    .TypeName = {"Programm starten", "Execute",
                 "Ex\xE9"
                 "cuter"},
    .LibraryPage = "diverses.bib",
    .Prefix = {"EXE"},
    .Inputs = 1,
    .InputNames = PinList(kTrigger),
    .HelpContext = 18555,
    .HasProperties = true,
    .Create = &Construct<TBTEXE>,
};

// A new block carries the current version, so the version conditions in Fields() hold for all its
// fields.
TBTEXE::TBTEXE() : TGrundBT(Row) { DataVersion = 6; }

const TFieldTable<TBTEXE>& TBTEXE::Fields() {
  using F = TFieldOf<TBTEXE>;
  using T = TBTEXE;
  // The table is built once, so the filter is a function: its text is translated when it is asked
  // for.
  auto filter = [] { return Translate("Datei") + " (*.*)|*.*"; };
  // Data version 4 keeps only the file (with its parameters), 5 no verb yet.
  auto since = [](int version) {
    // The test looks at DataVersion at the moment of use: a version 5 record passes over Action, a
    // version 4 record has only FileName.
    return [version](const T& b) { return b.DataVersion >= version; };
  };
  static const TFieldTable<TBTEXE> table =
      TFieldTable<TBTEXE>{
          F::String("FileName", &T::FileName).FileRow("Datei", 0, 300, filter, "").Suffix(" [*.*]"),
          // A file row, so a document can be picked as the parameter.
          F::String("Parameters", &T::Parameters)
              .If(since(5))
              .FileRow("Parameter", 0, 300, filter, ""),
          // The combo lists maximised first; the record keeps 0 normal, 1 minimised, 2 maximised.
          F::Integer("WindowMode", &T::WindowMode)
              .If(since(5))
              .ComboRow("Fenster", {"Maximiert", "Normal", "Minimiert"}, {2, 0, 1}, 80),
          F::String("Action", &T::Action)
              .If(since(6))
              .EditComboRow(
                  "Aktion",
                  [] {
                    return std::vector<std::string>{"OPEN", "PRINT", "EXPLORE"};
                  },
                  80),
      }
          .Shown({.Rows = {"FileName", "Parameters", "WindowMode", "Action"}});
  return table;
}

void TBTEXE::RecordFields(TRecordFields& f) {
  TGrundBT::RecordFields(f);
  f.Fields(*this, Fields());
  if (!f.Reading()) return;
  if (DataVersion < 5) {
    // One string: quote, file, quote, blank, parameters.
    WindowMode = 2;
    Parameters.clear();
    // For "C:\a.exe" /x with its quotes the last quote is at p = 9: the file is the 8 characters
    // from index 1, the parameters start at index 11. A single quote at index 0 is no pair and
    // leaves the name whole.
    size_t p = FileName.rfind('"');
    if (p != std::string::npos && p > 0) {
      // If the string ends with the closing quote, p + 2 is past its size and substr would throw;
      // the parameters are then empty.
      Parameters = p + 2 <= FileName.size() ? FileName.substr(p + 2, 255) : std::string();
      FileName = FileName.substr(1, p - 1);
    }
  }
  if (DataVersion < 6) Action.clear();
  // This must follow the split above, as the old combined string is not a file name that could be
  // found.
  FileName = Resolve(FileName);
  DataVersion = 6;
}

void TBTEXE::SimStart() {
  TGrundBT::SimStart();
  // A trigger left high by the last run must not fire when the new run begins low.
  LastTrigger = false;
}

void TBTEXE::Calculate() {
  bool level = GetDigitalInput(0);
  if (LastTrigger && !level) {
    // WindowMode 2, maximised, gives 3. A mode outside 0..2 gives -1, and nothing is started.
    int show = WindowMode == 0 ? 5 : WindowMode == 1 ? 6 : WindowMode == 2 ? 3 : -1;
    if (show >= 0) {
      process::TStartRequest r;
      r.Verb = Action;  // an empty verb, not an absent one
      r.File = FileName;
      r.Parameters = Parameters;
      r.ShowCommand = show;
      process::Starter().Start(r);
    }
  }
  // Stored on each step, so a trigger that stays low starts the program once and not again.
  LastTrigger = level;
}

void TBTEXE::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintX(canvas, *this);
}

std::string TBTEXE::GetHint() {
  std::string hint = TGrundBT::GetHint();
  if (!FileName.empty()) {
    // Either slash ends the folder part: C:\Tools\a.exe shows as a.exe, and a name without a
    // folder is shown whole.
    size_t cut = FileName.find_last_of("\\/");
    hint += "\r" + (cut == std::string::npos ? FileName : FileName.substr(cut + 1));
  }
  return hint;
}

const TBlockFields* TBTEXE::ClassFields() const { return BlockFields<TBTEXE>(); }

// ---- program start from inputs ----

const TBlockClass TBTEXEPARAM::Row{
    .Name = "TBTEXEPARAM",
    .TypeName = {"ShellExecute", "ShellExecute", "ShellExecute"},
    .LibraryPage = "diverses.bib",
    .Prefix = {"EXEC"},
    .Inputs = 6,
    .InputNames = PinList(kParamInputs),
    .HelpContext = 18555,
    .Create = &Construct<TBTEXEPARAM>,
};

TBTEXEPARAM::TBTEXEPARAM() : TGrundBT(Row) {}

void TBTEXEPARAM::SimStart() {
  TGrundBT::SimStart();
  LastTrigger = false;
}

void TBTEXEPARAM::Calculate() {
  bool level = GetDigitalInput(5);
  if (LastTrigger && !level) {
    process::TStartRequest r;
    // The input is passed on as the show command itself, without the mapping TBTEXE applies to its
    // WindowMode. Halves round to even in the default mode, so 2.5 gives 2.
    r.ShowCommand = (int)std::nearbyintl(GetAnalogInput(4));
    r.File = OrNull(GetInputText(0));
    r.Parameters = OrNull(GetInputText(1));
    r.Folder = OrNull(GetInputText(2));
    r.Verb = OrNull(GetInputText(3));
    process::Starter().Start(r);
  }
  LastTrigger = level;
}

void TBTEXEPARAM::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintX(canvas, *this);
}

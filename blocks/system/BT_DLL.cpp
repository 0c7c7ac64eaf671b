/*
 * Runs functions of a user's library as a circuit block. LoadDll loads the file and asks it for
 * pin counts, pin names and initial values; SimStart, Calculate and SimStop then copy the inputs
 * into arrays, call the entry points the library exports and write the results to the outputs. The
 * interface comes in an extended and a double form, and the user values are converted between them
 * around the double calls. Library functions are called through Call, which blocks further calls
 * after an exception until the next load or simulation start.
 */
#include "blocks/system/BT_DLL.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "blocks/system/DLG_DLL.h"
#include "platform/Cp1252.h"
#include "platform/Paths.h"
#include "services/Desktop.h"
#include "services/Helpers.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
constexpr int kDataVersion = 5;

// A stored library found in the data or project folder; one found nowhere keeps its name, so
// a project whose library is missing here resaves unchanged.
std::string Resolve(const std::string& name) {
  if (name.empty()) return name;
  std::string found = FindDataFile(name);
  return paths::FileExists(found) ? found : name;
}

// Cuts at the last dot only: "my.filter.dll" gives "my.filter", and a name without a dot stays
// whole.
std::string FileTitle(const std::string& path) {
  std::string file = paths::ExtractFileName(path);
  size_t dot = file.rfind('.');
  return dot == std::string::npos ? file : file.substr(0, dot);
}
}  // namespace

const TBlockClass TBTDLL::Row{
    .Name = "TBTDLL",
    .TypeName = {"DLL-Import", "DLL import", "Import DLL"},
    .LibraryPage = "diverses.bib",
    .Prefix = {"DLL"},
    .HelpContext = 18515,
    .HasProperties = true,
    .Create = &Construct<TBTDLL>,
};

// The trailing parentheses zero the text buffers, so each text starts out empty. The version set
// here makes a new block save its user values.
TBTDLL::TBTDLL() : TGrundBT(Row), StringBuffers(new char[(size_t)kValues * kTextSize]()) {
  DataVersion = kDataVersion;
}

// Keeps an exception of the library from leaving the block. Nothing is returned, so callers check
// failed_ before they use results. The message appears once per failure, because later calls
// return at the top; block 3 with prefix DLL shows "DLL3: Calculate: ..." in the status.
template <class F>
void TBTDLL::Call(const char* name, F&& call) {
  if (failed_) return;
  std::string what;
  try {
    call();
    return;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {}
  failed_ = true;
  std::string text = Designator() + name + ": " +
                     ByLanguage("Aufruf der Bibliothek fehlgeschlagen", "the library's call failed",
                                "\xE9"
                                "chec de l'appel de la biblioth\xE8que");
  if (!what.empty()) text += " (" + cp1252::FromUtf8(what) + ")";
  Desktop().Status(text);
}

// ---- loading ----

void TBTDLL::LoadDll(const std::string& path) {
  // A newly loaded library starts without the failure of the one before.
  failed_ = false;
  LoadError.clear();
  // Stored before the attempt, so a file that cannot be loaded keeps its name in the block and in
  // the project.
  DllFileName = path;
  std::string why;
  if (!Library.Load(path, &why)) {
    // An empty path means that no library is chosen and is not reported. Either way pins and names
    // stay as they were.
    if (!path.empty()) {
      LoadError =
          std::string(ByLanguage("Bibliothek kann nicht geladen werden", "Library cannot be loaded",
                                 "Impossible de charger la biblioth\xE8que")) +
          ": " + path;
      if (!why.empty()) LoadError += " (" + cp1252::FromUtf8(why) + ")";
      ReportLoadFailure();
    }
    return;
  }
  if (!Library.ExportsAny()) {
    LoadError =
        std::string(ByLanguage("Die Bibliothek bietet keine Funktion der Schnittstelle",
                               "The library exports no function of the interface",
                               "La biblioth\xE8que n'exporte aucune fonction de l'interface")) +
        ": " + path;
    ReportLoadFailure();
  }
  // A count whose call throws stays 0.
  int inputs = 0, outputs = 0;
  Call("NumInputs", [&] { inputs = TUserLibrary::Count(Library.NumInputs); });
  Call("NumOutputs", [&] { outputs = TUserLibrary::Count(Library.NumOutputs); });
  // The names are asked for again also when a count stays.
  if (inputs == InputCount) NameInputs();
  else SetInputCount(inputs);
  if (outputs == OutputCount) NameOutputs();
  else SetOutputCount(outputs);
  if (Library.InitValues)
    Call("InitValues", [&] { Library.InitValues(OutValues.data(), UserValues.data()); });
  if (Library.CInitValues) {
    // The double form starts from what InitValues left, and its result is copied back, so
    // UserValues holds the final state whichever form the library exports.
    UserToDoubles();
    Call("CInitValues", [&] { Library.CInitValues(OutDoubles.data(), UserDoubles.data()); });
    DoublesToUser();
  }
}

std::string TBTDLL::Designator() const {
  return Number > 0 ? DesignatorPrefix.str() + std::to_string(Number) + ": " : std::string();
}

void TBTDLL::ReportLoadFailure() {
  if (!LoadError.empty()) Desktop().Status(Designator() + LoadError);
}

// The standard names come first and stay for pins beyond kValues. If the library exports both
// naming functions, GetInputName runs second and its name wins.
void TBTDLL::NameInputs() {
  TGrundBT::NameInputs();
  if (!Library.InputName && !Library.GetInputName) return;
  const int n = std::min(InputCount, kValues);
  for (int i = 0; i < n; ++i) {
    std::string name;
    if (Library.InputName)
      Call("InputName", [&] { name = TUserLibrary::Name(Library.InputName, i); });
    if (Library.GetInputName)
      Call("GetInputName", [&] { name = TUserLibrary::Name(Library.GetInputName, i); });
    Inputs[(size_t)i].SetName(name);
  }
}

void TBTDLL::NameOutputs() {
  TGrundBT::NameOutputs();
  if (!Library.OutputName && !Library.GetOutputName) return;
  const int n = std::min(OutputCount, kValues);
  for (int i = 0; i < n; ++i) {
    std::string name;
    if (Library.OutputName)
      Call("OutputName", [&] { name = TUserLibrary::Name(Library.OutputName, i); });
    if (Library.GetOutputName)
      Call("GetOutputName", [&] { name = TUserLibrary::Name(Library.GetOutputName, i); });
    // The library counts outputs in the opposite direction to the block: with 3 outputs, its
    // output 0 is pin 2. The WriteOutputs and WriteTextOutputs functions use the same mapping and
    // must change together with this line.
    Outputs[(size_t)(OutputCount - 1 - i)].SetName(name);
  }
}

// ---- values ----

void TBTDLL::UserToDoubles() {
  // UserValues is the lasting copy and UserDoubles a working copy, refreshed before each double
  // call. The way back through DoublesToUser leaves the values with no more than double precision.
  for (int i = 0; i < kValues; ++i)
    UserDoubles[(size_t)i] = (double)LoadExtended(UserValues[(size_t)i]);
}

void TBTDLL::DoublesToUser() {
  for (int i = 0; i < kValues; ++i) StoreExtended(UserValues[(size_t)i], UserDoubles[(size_t)i]);
}

void TBTDLL::ReadInputs(bool texts) {
  // Both arrays are filled, so either form of the interface can follow. Pins beyond kValues are
  // not passed on.
  const int n = std::min(InputCount, kValues);
  for (int i = 0; i < n; ++i) {
    Extended v = GetInputLevel(i);
    StoreExtended(InValues[(size_t)i], v);
    InDoubles[(size_t)i] = (double)v;
  }
  if (texts) {
    // A slot the library pointed elsewhere in the last step gets its buffer back.
    for (int i = 0; i < kValues; ++i) StringSlots[(size_t)i] = Buffer(i);
    for (int i = 0; i < n; ++i) {
      const std::string text = GetInputText(i);
      // One character is reserved for the terminator, which memcpy does not add; longer texts are
      // cut.
      const size_t len = std::min(text.size(), (size_t)kTextSize - 1);
      std::memcpy(Buffer(i), text.data(), len);
      Buffer(i)[len] = '\0';
    }
  }
  // The last user value is reserved for the block's number and overwritten at each call, so the
  // library cannot keep a value of its own there. UserToDoubles has to run after this for the
  // double form to see it.
  StoreExtended(UserValues[kValues - 1], (Extended)Number);
}

void TBTDLL::WriteOutputs(const qd_extended* values) {
  // Limits the loop to the array size, as a block may have more pins than the arrays have values.
  const int n = std::min(OutputCount, kValues);
  for (int i = 0; i < n; ++i) SetAnalogOutput(OutputCount - 1 - i, LoadExtended(values[i]));
}

void TBTDLL::WriteOutputs(const double* values) {
  const int n = std::min(OutputCount, kValues);
  for (int i = 0; i < n; ++i) SetAnalogOutput(OutputCount - 1 - i, values[i]);
}

std::string TBTDLL::SlotText(int i) const {
  // The library may have replaced this pointer. Memory of its own must stay readable until the
  // text has been copied here.
  const char* p = StringSlots[(size_t)i];
  if (!p) return std::string();
  // Within the buffers, never past their end; elsewhere at most a buffer's characters.
  const char* begin = StringBuffers.get();
  const char* end = begin + (size_t)kValues * kTextSize;
  size_t room = (size_t)kTextSize - 1;
  // A pointer 10 bytes before the end of the buffers allows at most 10 characters, even if no
  // terminator follows.
  if (p >= begin && p < end) room = std::min(room, (size_t)(end - p));
  return std::string(p, strnlen(p, room));
}

void TBTDLL::WriteTextOutputs(const qd_extended* values) {
  const int n = std::min(OutputCount, kValues);
  for (int i = 0; i < n; ++i) {
    // Each pin gets both a text and a number from the same step.
    SetOutputText(OutputCount - 1 - i, SlotText(i));
    SetAnalogOutput(OutputCount - 1 - i, LoadExtended(values[i]));
  }
}

void TBTDLL::WriteTextOutputs(const double* values) {
  const int n = std::min(OutputCount, kValues);
  for (int i = 0; i < n; ++i) {
    SetOutputText(OutputCount - 1 - i, SlotText(i));
    SetAnalogOutput(OutputCount - 1 - i, values[i]);
  }
}

// ---- simulation ----

void TBTDLL::SimStart() {
  // A library that threw in the last run gets another chance in this one.
  failed_ = false;
  if (!Library.Loaded()) ReportLoadFailure();
  // ReadInputs(false) leaves the slots alone, so pointers set by the library in an earlier run are
  // put back here.
  for (int i = 0; i < kValues; ++i) StringSlots[(size_t)i] = Buffer(i);
  ReadInputs(false);
  if (Library.SimStart) {
    Call("SimStart",
         [&] { Library.SimStart(InValues.data(), OutValues.data(), UserValues.data()); });
    if (!failed_) WriteOutputs(OutValues.data());
  }
  if (Library.CSimStart) {
    // If both forms are exported, the double one runs second: it sees the user values the first
    // one changed, and its outputs replace the first one's.
    UserToDoubles();
    Call("CSimStart",
         [&] { Library.CSimStart(InDoubles.data(), OutDoubles.data(), UserDoubles.data()); });
    DoublesToUser();
    if (!failed_) WriteOutputs(OutDoubles.data());
  }
}

void TBTDLL::Calculate() {
  // After a failure the outputs keep their last values for the rest of the run.
  if (!Library.Loaded() || failed_) return;
  ReadInputs(true);
  if (Library.Calculate) {
    Call("Calculate",
         [&] { Library.Calculate(InValues.data(), OutValues.data(), UserValues.data()); });
    if (!failed_) WriteOutputs(OutValues.data());
  }
  if (Library.CCalculate) {
    UserToDoubles();
    Call("CCalculate",
         [&] { Library.CCalculate(InDoubles.data(), OutDoubles.data(), UserDoubles.data()); });
    DoublesToUser();
    if (!failed_) WriteOutputs(OutDoubles.data());
  }
  // The Ex forms also receive the text slots, in which the library can write or which it can point
  // elsewhere. They run after the plain forms, so their results stand when several are exported.
  if (Library.CalculateEx) {
    Call("CalculateEx", [&] {
      Library.CalculateEx(InValues.data(), OutValues.data(), UserValues.data(), StringSlots.data());
    });
    if (!failed_) WriteTextOutputs(OutValues.data());
  }
  if (Library.CCalculateEx) {
    UserToDoubles();
    Call("CCalculateEx", [&] {
      Library.CCalculateEx(InDoubles.data(), OutDoubles.data(), UserDoubles.data(),
                           StringSlots.data());
    });
    DoublesToUser();
    if (!failed_) WriteTextOutputs(OutDoubles.data());
  }
}

void TBTDLL::SimStop() {
  if (!Library.Loaded() || failed_) return;
  // The stop functions take no texts, so only the levels are read.
  ReadInputs(false);
  if (Library.SimStop) {
    Call("SimStop", [&] { Library.SimStop(InValues.data(), OutValues.data(), UserValues.data()); });
    if (!failed_) WriteOutputs(OutValues.data());
  }
  if (Library.CSimStop) {
    UserToDoubles();
    Call("CSimStop",
         [&] { Library.CSimStop(InDoubles.data(), OutDoubles.data(), UserDoubles.data()); });
    DoublesToUser();
    if (!failed_) WriteOutputs(OutDoubles.data());
  }
}

// ---- dialog ----

int TBTDLL::EditProperties() {
  TDLLDlg dlg;
  // Stored before the conversion below, so both arrays show the dialog the block's number.
  StoreExtended(UserValues[kValues - 1], (Extended)Number);
  dlg.FileName = DllFileName;
  UserToDoubles();
  // These point into the block's own arrays, so writes to UserValues take effect even without OK.
  // Changes to UserDoubles last only if they are copied back below; otherwise the next
  // UserToDoubles overwrites them.
  dlg.ExtUser = UserValues.data();
  dlg.DblUser = UserDoubles.data();
  int result = Desktop().RunDialog(dlg, mrCancel);
  // The form has closed (and freed its own loading of the file) before the library is loaded
  // again.
  dlg.FormClose();
  if (result == mrOk) {
    // What the library's C settings stored survives the reload (whose initial values would
    // replace it otherwise).
    const std::array<double, kValues> configured = UserDoubles;
    LoadDll(dlg.FileName);
    // Without settings stored through the C form, the initial values from LoadDll stand.
    if (Library.CConfigure && dlg.CConfigured) {
      UserDoubles = configured;
      DoublesToUser();
    }
  }
  return result;
}

// ---- drawing, hint, record ----

void TBTDLL::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  DrawVerticalTitle(canvas, FileTitle(DllFileName), clBlack);
}

std::string TBTDLL::GetHint() {
  std::string hint = TGrundBT::GetHint();
  std::string file = paths::ExtractFileName(DllFileName);
  if (!file.empty()) hint += "\r" + file;
  return hint;
}

void TBTDLL::RecordFields(TRecordFields& f) {
  TGrundBT::RecordFields(f);
  const int version = DataVersion;
  std::string path = DllFileName;
  f.String("DllFileName", path);
  // The library is loaded before the user values are read, because its initial values would
  // otherwise overwrite the stored ones.
  if (f.Reading()) {
    // A listing shows the record without running the library's code.
    if (f.Listing()) DllFileName = path;
    else LoadDll(Resolve(path));
  }
  // Older records, such as version 4, hold no user values; the library's initial ones then remain.
  if (version >= kDataVersion) {
    std::string name;  // built for listings only
    for (int i = 0; i < kValues; ++i) {
      // Loading the value first lets the same Float call serve both writing and reading.
      Extended v = LoadExtended(UserValues[(size_t)i]);
      if (f.Listing()) name = "UserValues[" + std::to_string(i) + "]";
      f.Float(name, v);
      if (f.Reading()) StoreExtended(UserValues[(size_t)i], v);
    }
  }
  if (f.Reading()) {
    UserToDoubles();
    // An older record counts as current once read, so the next save includes the user values.
    DataVersion = kDataVersion;
  }
}

// Names the library as a file the project depends on; with none chosen the list is empty.
std::vector<std::string> TBTDLL::DataFiles() const {
  if (DllFileName.empty()) return {};
  return {DllFileName};
}

// quandrel-cli: circuit and project files without a window. Lists a file's values, re-saves it,
// or runs its circuit for a number of steps and prints every block's outputs. Project files go
// through the program's own project code (HeadlessProject): the front-panel elements are models
// without views, and no display is needed.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/HeadlessProject.h"
#include "app/ProjectFile.h"
#include "core/Iobt.h"
#include "core/Schaltung.h"
#include "panel/framework/Design.h"
#include "platform/Cp1252.h"
#include "services/Globals.h"
#include "services/IniFile.h"
#include "tools/CircuitDump.h"
#include "tools/CliFile.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // unreadable or unwritable file, or a run that failed
constexpr int kExitUsage = 2;

const char* const kUsage =
    "usage: quandrel-cli COMMAND ARGS\n"
    "\n"
    "  dump FILE          list the values of FILE, one per line with its offset\n"
    "  resave IN OUT      read IN and write it to OUT (a temporary file, then a rename)\n"
    "  sim FILE STEPS     prepare the circuit of FILE, run STEPS steps and print one line per\n"
    "                     block: BOARD.DESIGNATOR followed by its output values\n"
    "  --help             this text\n"
    "\n"
    "FILE is a project or macro file (recognised by its header 02 00 00 vv 00), read and\n"
    "written as the program does with its front panels, or a circuit stream as the clipboard\n"
    "holds it. A project is re-saved in the current file version. sim starts a project as the\n"
    "program does, front-panel settings and retained block states included (from the\n"
    "project's \"_Default.set\" file when there is one), and writes no file.\n"
    "Exit status: 0 done, 1 the file could not be read or written or the run failed,\n"
    "2 wrong arguments.\n";

// Messages of the model are Windows-1252.
int Fail(const std::string& message) {
  std::cerr << "quandrel-cli: " << cp1252::ToUtf8(message) << '\n';
  return kExitFailed;
}

int Fail(const std::string& file, const std::string& message) {
  std::cerr << "quandrel-cli: " << file << ": " << cp1252::ToUtf8(message) << '\n';
  return kExitFailed;
}

int Usage(const std::string& message) {
  std::cerr << "quandrel-cli: " << message << "\n\n" << kUsage;
  return kExitUsage;
}

int Dump(HeadlessProject& p, const std::string& path) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadWholeFile(path, bytes, error)) return Fail(path, error);
  bool ok = DumpCircuitFile(bytes, p, std::cout, error);
  std::cout.flush();
  return ok ? kExitOk : Fail(path, error);
}

int Resave(HeadlessProject& p, const std::string& in, const std::string& out) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadWholeFile(in, bytes, error)) return Fail(in, error);
  if (LooksLikeProject(bytes)) {
    // The project file's own name: stored form.
    if (!p.Open(cp1252::FromUtf8(in))) return Fail(p.Error);
    if (!p.Save(cp1252::FromUtf8(out))) return Fail(p.Error);
    return kExitOk;
  }
  std::vector<uint8_t> written;
  try {
    ReadCircuitStream(bytes, p.Board);
    written = WriteCircuitStream(p.Board);
  } catch (const std::exception& e) {
    return Fail(in, e.what());
  }
  if (!WriteFileAtomic(out, written, error)) return Fail(out, error);
  return kExitOk;
}

bool ParseSteps(const char* text, long long& steps) {
  if (!*text) return false;
  char* end = nullptr;
  errno = 0;
  steps = std::strtoll(text, &end, 10);
  return errno == 0 && *end == '\0' && steps >= 0;
}

void PrintBlocks(TPlatine& board) {
  std::vector<TIOBauteil*> blocks;
  board.CollectBlocks(blocks);
  std::string line;
  for (TIOBauteil* b : blocks) {
    const std::string boardName = b->Board ? b->Board->BoardName : board.BoardName;
    line = cp1252::ToUtf8(b->StateSection(boardName));
    for (const TBauteilPin& o : b->Outputs) {
      char buf[64];
      std::snprintf(buf, sizeof buf, " %.10Lg", o.Value);
      line += buf;
    }
    std::cout << line << '\n';
  }
  std::cout.flush();
}

// The start and stop sequences of the program's simulation driver without its windows and
// timers: prepare, front panel in run mode, panel settings or presets, retained states, the
// steps, then the stop without saving anything.
int Run(HeadlessProject& p, const std::string& path, long long steps, bool project) {
  TPlatine& board = p.Board;
  try {
    board.PrepareSimulation();
  } catch (const std::exception& e) {
    return Fail(path, e.what());
  }
  TDesign& design = *p.Project.CurrentDesign;
  design.Deselect(-1);
  design.RestoreZOrder();
  p.Panel.SetRunMode(true);
  board.StepCounter = 0;
  SimRunning = true;
  board.Running = 1;
  if (project && p.Panel.AutoSave)
    p.Panel.LoadDefaultSettings(p.Session.ProjectFile);
  else
    p.Panel.RootDesign->ApplyPreset();
  if (project) {
    TIniFile ini(ProjectSettingsFile(p.Session.ProjectFile));
    board.LoadBlockStates(ini, 0);
  }

  int status = kExitOk;
  try {
    for (long long i = 0; i < steps; ++i) board.SimStep();
    PrintBlocks(board);
  } catch (const std::exception& e) {
    status = Fail(path, e.what());
  }

  SimRunning = false;
  p.Panel.SetRunMode(false);
  board.StopSimulation();
  board.Running = 0;
  return status;
}

int Sim(HeadlessProject& p, const std::string& path, long long steps) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadWholeFile(path, bytes, error)) return Fail(path, error);
  const bool project = LooksLikeProject(bytes);
  if (project) {
    if (!p.Open(cp1252::FromUtf8(path))) return Fail(p.Error);
  } else {
    try {
      ReadCircuitStream(bytes, p.Board);
    } catch (const std::exception& e) {
      return Fail(path, e.what());
    }
  }
  return Run(p, path, steps, project);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage("no command given");
  const std::string& cmd = args[0];
  if (cmd == "--help" || cmd == "-h" || cmd == "help") {
    std::cout << kUsage;
    return kExitOk;
  }
  long long steps = 0;
  if (cmd == "dump") {
    if (args.size() != 2) return Usage("dump takes one file");
  } else if (cmd == "resave") {
    if (args.size() != 3) return Usage("resave takes an input and an output file");
  } else if (cmd == "sim") {
    if (args.size() != 3) return Usage("sim takes a file and a number of steps");
    if (!ParseSteps(args[2].c_str(), steps)) return Usage("STEPS must be a whole number from 0 up");
  } else {
    return Usage("unknown command '" + cmd + "'");
  }
  try {
    // Every class registered, the front-panel model without widgets: no display is needed.
    HeadlessProject project;
    if (cmd == "dump") return Dump(project, args[1]);
    if (cmd == "resave") return Resave(project, args[1], args[2]);
    return Sim(project, args[1], steps);
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}

// quandrel-cli: circuit files without a window. Lists a file's values, re-saves it, or runs its
// circuit for a number of steps and prints every block's outputs.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "core/ClassRegistry.h"
#include "core/Iobt.h"
#include "core/Schaltung.h"
#include "platform/Cp1252.h"
#include "tools/CircuitDump.h"
#include "tools/CliFile.h"
#ifdef QD_WITH_BLOCKS_LOGIC
#include "blocks/logic/LogicClasses.h"
#endif

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // unreadable or unwritable file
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
    "FILE is a circuit stream as the clipboard holds it, or a project or macro file (recognised\n"
    "by its header 02 00 00 vv 00). Blocks with front-panel elements and macros cannot be read\n"
    "without front panels.\n"
    "Exit status: 0 done, 1 the file could not be read or written, 2 wrong arguments.\n";

void RegisterClasses() {
  RegisterCoreClasses();
#ifdef QD_WITH_BLOCKS_LOGIC
  RegisterLogicClasses();
#endif
}

// Messages of the model are Windows-1252.
int Fail(const std::string& file, const std::string& message) {
  std::cerr << "quandrel-cli: " << file << ": " << cp1252::ToUtf8(message) << '\n';
  return kExitFailed;
}

int Usage(const std::string& message) {
  std::cerr << "quandrel-cli: " << message << "\n\n" << kUsage;
  return kExitUsage;
}

int Dump(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadWholeFile(path, bytes, error)) return Fail(path, error);
  bool ok = DumpCircuitFile(bytes, std::cout, error);
  std::cout.flush();
  return ok ? kExitOk : Fail(path, error);
}

int Resave(const std::string& in, const std::string& out) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadWholeFile(in, bytes, error)) return Fail(in, error);
  TPlatine board;
  std::vector<uint8_t> written;
  try {
    CircuitFile file = ReadCircuitFile(bytes, board);
    written = WriteCircuitFile(file, board);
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

int Sim(const std::string& path, long long steps) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadWholeFile(path, bytes, error)) return Fail(path, error);
  TPlatine board;
  try {
    ReadCircuitFile(bytes, board);
  } catch (const std::exception& e) {
    return Fail(path, e.what());
  }
  // As the main window runs it: prepared, marked running, stepped, then stopped.
  board.PrepareSimulation();
  board.Running = 1;
  SimRunning = true;
  for (long long i = 0; i < steps; ++i) board.SimStep();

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
  board.Running = 0;
  SimRunning = false;
  board.StopSimulation();
  return kExitOk;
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
  RegisterClasses();
  try {
    if (cmd == "dump") {
      if (args.size() != 2) return Usage("dump takes one file");
      return Dump(args[1]);
    }
    if (cmd == "resave") {
      if (args.size() != 3) return Usage("resave takes an input and an output file");
      return Resave(args[1], args[2]);
    }
    if (cmd == "sim") {
      long long steps = 0;
      if (args.size() != 3) return Usage("sim takes a file and a number of steps");
      if (!ParseSteps(args[2].c_str(), steps)) return Usage("STEPS must be a whole number from 0 up");
      return Sim(args[1], steps);
    }
  } catch (const std::exception& e) {
    std::cerr << "quandrel-cli: " << cp1252::ToUtf8(e.what()) << '\n';
    return kExitFailed;
  }
  return Usage("unknown command '" + cmd + "'");
}

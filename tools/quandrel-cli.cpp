// quandrel-cli: circuit and project files without a window. Lists a file's values, re-saves it,
// or runs its circuit for a number of steps and prints every block's outputs. Project files go
// through the program's own project code (HeadlessProject): the front-panel elements are models
// without views, and no display is needed.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <QCoreApplication>

#include "app/HeadlessProject.h"
#include "app/ProjectFile.h"
#include "core/Iobt.h"
#include "core/Schaltung.h"
#include "core/SimulationControl.h"
#include "drivers/net/NetPools.h"
#include "drivers/port/PortSimulation.h"
#include "drivers/libraries/UsbModels.h"
#include "hardware/BT_Hardware.h"
#include "hardware/DeviceClass.h"
#include "panel/framework/Design.h"
#include "panel/framework/ElementClasses.h"
#include "core/ClassRegistry.h"
#include "services/Desktop.h"
#include "services/Translate.h"
#include "platform/Cp1252.h"
#include "platform/PortIo.h"
#include "platform/TimeSource.h"
#include "services/Globals.h"
#include "services/Helpers.h"
#include "services/IniFile.h"
#include "app/AppSettings.h"

#include "comm/DRV_Com.h"
#include "comm/dde/DdeBus.h"
#include "platform/DynLib.h"
#include "platform/Paths.h"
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
    "  sim FILE STEPS [--step-time MS [--start-time YYYY-MM-DDTHH:MM:SS]] [--settings DIR]\n"
    "                 [--port-sim FILE] [--port-log FILE]\n"
    "                     prepare the circuit of FILE, run STEPS steps and print one line per\n"
    "                     block: BOARD.DESIGNATOR followed by its output values. The\n"
    "                     designators are the stored ones (the German prefixes, such as\n"
    "                     MAIN.FW1 or MAIN.S1), whatever language the program shows\n"
    "    --step-time MS   run on simulated time instead of the real clock: every step moves\n"
    "                     time on by MS milliseconds (a decimal number above 0 with at most\n"
    "                     four decimals, such as 250, 1 or 0.0625), and the blocks' 50 ms tick\n"
    "                     runs whenever 50 ms of simulated time have passed. The simulated\n"
    "                     performance counter runs at 10 MHz, so every step time moves the\n"
    "                     clock exactly (250 ms steps meet a 500 ms sample time on every\n"
    "                     second step); the results do not depend on the machine's speed and\n"
    "                     random blocks repeat from run to run. A turn of a device's busy\n"
    "                     wait counts as a step\n"
    "    --start-time T   with --step-time: the simulated wall clock starts at the local date\n"
    "                     and time T (such as 2024-01-01T06:59:30), so clocks, alarms and time\n"
    "                     switches see that day and time and move on with the steps; by\n"
    "                     default it starts at 2027-01-15T08:00:00 UTC\n"
    "    --settings DIR   DIR is the program's settings folder: its QUANDREL.INI section\n"
    "                     [SERIAL] maps COM numbers to devices (COM3=/dev/pts/4,\n"
    "                     COM5=/dev/rfcomm0), its section [LPT] the printer devices that\n"
    "                     devices writing bytes to LPT1..LPT3 open (LPT1=/dev/usb/lp0; by\n"
    "                     default /dev/lp0 .. /dev/lp2), its section [USB] the USB modules\n"
    "                     of the devices that talk USB themselves, real or simulated (see\n"
    "                     \"USB modules\" below), its HARDWARE.INI, when there is\n"
    "                     one, sets the devices' settings (COM numbers, addresses) as in a\n"
    "                     standalone program, and its Libraries.ini maps vendor libraries by\n"
    "                     their Windows names to files (section [Libraries], lines such as\n"
    "                     cbw32.dll=/usr/local/lib/libcbw32.so): the devices load these files\n"
    "                     instead of the installed libraries, real or stand-ins; file names in\n"
    "                     any letter case (a folder without QUANDREL.INI but with a folder\n"
    "                     Settings stands for that one). A COM number mapped to sim:MODEL or\n"
    "                     sim:MODEL,KEY=VALUE,... talks to the line simulator, a model of a\n"
    "                     device clocked by the control lines (DTR, RTS, TxD break in; CTS,\n"
    "                     DSR, RI, DCD out). Models: lines (inputs fixed by cts=, dsr=, ri=,\n"
    "                     dcd=, each 0 or 1), loopback (RTS to CTS, DTR to DSR and DCD, break\n"
    "                     to RI), ltc2400 (24-bit converter: a rising RTS loads the 32-bit\n"
    "                     word code=, default 0x2FFFFFFF, every falling DTR shifts the next\n"
    "                     bit onto CTS; busy=1 holds CTS on), kolter (Kolter mini USB module:\n"
    "                     RTS frames a write of bits on DTR clocked by rising breaks, noted as\n"
    "                     W:hhhh/n; a falling DTR outside a write loads in=, or with count=\n"
    "                     the counter's low word, its high word after the write 8000; the\n"
    "                     write 6000 clears the count; CTS shows one bit a rising break,\n"
    "                     least significant first; a byte written on TxD clocks as a rising\n"
    "                     break does), vmodulad (Kolter VModul A/D: as kolter, the write\n"
    "                     names the channel 1..16, the next load reads that channel's a0=..\n"
    "                     a15= (0..65535); usb=1: CTS inverted). Converter boards, each with\n"
    "                     the counts in0=, in1=, ... of its channels: serai812 (SERAI 8-12,\n"
    "                     12 bits, powered by the break state; DTR clocks the control byte in\n"
    "                     on RTS, noted as CMD:hh, then 16 clocks bring count*16 out on CTS),\n"
    "                     serai610 (SERAI 6-10, 10 bits, powered by the break state; ten DTR\n"
    "                     clocks per transfer, the first four take the channel address from\n"
    "                     RTS, noted as ADDR:n, CTS shows the previous address's count; DSR\n"
    "                     on while ready, ready=0: never), serai18 (SERAI 1-8, 8 bits, powered\n"
    "                     by the break state; a rising RTS loads in0=, every falling DTR shows\n"
    "                     the next bit on CTS), ads12 (ADS12, 12 bits, selected while the\n"
    "                     break is off; RTS clocks a command in on DTR, CMD:hh, then a\n"
    "                     reading brings count*16 out on CTS, inverted; frame=1 sets the\n"
    "                     frame's four trailing bits), conrad8 (Conrad 8-channel interface,\n"
    "                     12 bits; DTR clocks the 12-bit command in on RTS from its start bit,\n"
    "                     noted as CMD: and the command text, CTS shows the previous command's\n"
    "                     count inverted; an RTS change while DTR is on ends a transfer).\n"
    "                     With trace=FILE every line action is\n"
    "                     appended to FILE, one a line: DTR1, DTR0, RTS1, RTS0, BRK1, BRK0,\n"
    "                     ST (status read), TX:hex (bytes written) and the model's notes\n"
    "    --port-sim FILE  run the devices on port registers against the register simulator\n"
    "                     described by the INI file FILE (see below) instead of the machine\n"
    "    --port-log FILE  write every port access to FILE, one per line (see below)\n"
    "  classes [--lang N] list every registered class, one a line: class name, kind (block,\n"
    "                     element, device, or item for wires, labels and base classes), type\n"
    "                     name and library page where it has one, separated by tabs; --lang\n"
    "                     chooses the language of the type names (0 German, 1 English,\n"
    "                     2 French)\n"
    "  --help             this text\n"
    "\n"
    "FILE is a project or macro file (recognised by its header 02 00 00 vv 00), read and\n"
    "written as the program does with its front panels, or a circuit stream as the clipboard\n"
    "holds it. A project is re-saved in the current file version. sim starts a project as the\n"
    "program does, front-panel settings and retained block states included (from the\n"
    "project's \"_Default.set\" file when there is one), and writes no file. Once bytes went out\n"
    "on a serial line (after a step or in a turn of a device's busy wait) sim waits for the\n"
    "peer's answer before it goes on: until its bytes stopped coming for 10 ms, or 250 ms when\n"
    "none come (10 ms after two such silences in a row), so every exchange completes however\n"
    "fast the steps run.\n"
    "A FILE whose name ends in .bib (any letter case) is a library page: header, item count and\n"
    "the sample blocks without front-panel elements, read as the library reads it. resave\n"
    "writes it in the current file version and keeps the bytes behind its items (which the\n"
    "library does not read) unchanged; dump lists them as not read; sim runs the samples as\n"
    "blocks taken from the library onto an empty board, each with a new front-panel element.\n"
    "TCP and Modbus TCP devices connect to the host and port their records name (the text\n"
    "devices take the host from HARDWARE.INI, key ADDRESS, when --settings gives one); their\n"
    "servers listen on their ports, on every address of the machine, while the run lasts. After\n"
    "a step that sent something, or while a client is still connecting or waits for an answer,\n"
    "sim waits until nothing more has arrived for 10 ms, at most 250 ms, so an answer of a\n"
    "peer on this or another machine arrives before the next step. Modbus RTU masters are\n"
    "serial devices: their COM number is mapped with --settings as for every serial device.\n"
    "The TCP clients connect at the start, all at once, and the first step comes once each is\n"
    "connected or has failed (at most 20 s, the devices' connect time-out).\n"
    "DDE blocks hold their conversations on the D-Bus session bus, as the program does: the\n"
    "clients link to the servers that are on the bus at the start, the server block offers\n"
    "its items under the name org.quandrel.dde.quandrel-cli. Before the first step and after\n"
    "each one sim waits until every server has answered the clients (at most 3 s).\n"
    "Exit status: 0 done, 1 the file could not be read or written or the run failed,\n"
    "2 wrong arguments.\n";

// The option's value, taken out of the arguments; false when it stands without one.
bool TakeOption(std::vector<std::string>& args, const std::string& name, std::string& value) {
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] != name) continue;
    if (i + 1 >= args.size()) return false;
    value = args[i + 1];
    args.erase(args.begin() + (long)i, args.begin() + (long)i + 2);
    return true;
  }
  return true;
}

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
  // The reason alone, so it does not scroll away behind the whole help.
  std::cerr << "quandrel-cli: " << message << "\n"
            << "Try 'quandrel-cli --help' for the commands and options.\n";
  return kExitUsage;
}

int Dump(HeadlessProject& p, const std::string& path) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadWholeFile(path, bytes, error)) return Fail(path, error);
  bool ok = DumpCircuitFile(bytes, p, std::cout, error, IsLibraryPageName(path));
  std::cout.flush();
  return ok ? kExitOk : Fail(path, error);
}

int Resave(HeadlessProject& p, const std::string& in, const std::string& out) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadWholeFile(in, bytes, error)) return Fail(in, error);
  if (IsLibraryPageName(in)) {
    std::vector<uint8_t> written;
    try {
      written = ResaveLibraryPage(bytes);
    } catch (const std::exception& e) {
      return Fail(in, e.what());
    }
    if (!WriteFileAtomic(out, written, error)) return Fail(out, error);
    return kExitOk;
  }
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

// Milliseconds per step, as nanoseconds: a decimal above 0 with at most four decimals (whole
// 100 ns, so the simulated counter moves exactly), at most a day. Read digit by digit: a binary
// fraction would not be exact.
// A local date and time YYYY-MM-DDTHH:MM:SS as a point of the wall clock; false when the text
// is not one or names no real day.
bool ParseStartTime(const std::string& text, timing::WallTime& start) {
  int y, mo, d, h, mi, sec;
  char tail;
  if (text.size() != 19 || std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h,
                                       &mi, &sec, &tail) != 6)
    return false;
  if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':')
    return false;
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = sec;
  tm.tm_isdst = -1;
  std::tm given = tm;
  time_t t = std::mktime(&tm);
  // mktime moves a 31st of February on to March: such a day does not exist.
  if (t == (time_t)-1 || tm.tm_year != given.tm_year || tm.tm_mon != given.tm_mon ||
      tm.tm_mday != given.tm_mday || tm.tm_min != given.tm_min || tm.tm_sec != given.tm_sec ||
      h > 23)
    return false;
  start = std::chrono::system_clock::from_time_t(t);
  return true;
}

bool ParseStepTime(const std::string& text, std::chrono::nanoseconds& step) {
  constexpr long long kMaxUnits = 86'400'000LL * 10'000;  // a day in 100 ns
  long long units = 0;
  size_t i = 0;
  int decimals = -1;
  bool digits = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '.' && decimals < 0) {
      decimals = 0;
      continue;
    }
    if (c < '0' || c > '9') return false;
    if (decimals >= 0 && ++decimals > 4) return false;
    digits = true;
    units = units * 10 + (c - '0');
    if (units > kMaxUnits) return false;
  }
  if (!digits) return false;
  for (int d = decimals < 0 ? 0 : decimals; d < 4; ++d) units *= 10;
  if (units <= 0 || units > kMaxUnits) return false;
  step = std::chrono::nanoseconds(units * 100);
  return true;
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
      std::snprintf(buf, sizeof buf, " %.10Lg", o.Value.Get());
      line += buf;
    }
    std::cout << line << '\n';
  }
  std::cout.flush();
}

// A stop asked for by a block ends the run after its step; warnings go to the error output.
class CliControl : public SimulationControl {
public:
  CliControl() { previous_ = SetSimulationControl(this); }
  ~CliControl() override { SetSimulationControl(previous_); }
  bool StopRequested = false;
  void RequestStop() override { StopRequested = true; }
  void ReportWarning(const std::string& text) override {
    std::cerr << "quandrel-cli: warning: " << cp1252::ToUtf8(text) << '\n';
  }

private:
  SimulationControl* previous_;
};

// On simulated time a peer on a serial line answers in no simulated time: once bytes went out
// (after a step, or in a turn of a busy wait), wait (real time) until its answer has come, so
// runs against a real peer repeat.
void SettleSerialLines(uint64_t& settled) {
  using namespace std::chrono;
  // A peer that answers gets time for it; one that stayed silent twice in a row is not waited for
  // long (relay cards and the like answer nothing).
  static int silentInARow = 0;
  TCommTraffic& t = CommTraffic();
  if (t.Sent.load() == settled) return;
  settled = t.Sent.load();
  const auto firstByte = silentInARow >= 2 ? milliseconds(10) : milliseconds(250);
  auto start = steady_clock::now();
  uint64_t received = t.Received.load();
  auto lastChange = start;
  bool answered = false;
  for (;;) {
    std::this_thread::sleep_for(microseconds(250));
    auto now = steady_clock::now();
    uint64_t r = t.Received.load();
    if (r != received) {
      received = r;
      lastChange = now;
      answered = true;
    }
    if (answered && now - lastChange >= milliseconds(10)) break;
    if (!answered && now - start >= firstByte) break;
  }
  silentInARow = answered ? 0 : silentInARow + 1;
}

// What the program shows in a box (a recorder's import file that cannot be read, a device whose
// vendor library is missing) is a warning here; a question is answered No. What hardware blocks
// show on the status line (a device that cannot reach its hardware) goes to the error output.
struct CliDesktop : TDesktop {
  bool Prompt(const std::string& text, TUserPromptKind kind) override {
    if (kind == TUserPromptKind::Error)
      std::cerr << "quandrel-cli: warning: " << cp1252::ToUtf8(text) << '\n';
    return false;
  }
  void Warning(const std::string& title, const std::string& text) override {
    std::string line = title + ": " + text;
    std::replace(line.begin(), line.end(), '\r', ' ');
    std::cerr << "quandrel-cli: warning: " << cp1252::ToUtf8(line) << '\n';
  }
  void Status(const std::string& text) override {
    std::cerr << "quandrel-cli: " << cp1252::ToUtf8(text) << '\n';
  }
  // The bus's messages (DDE) and the serial lines' events come in as in the program's loop.
  void ProcessMessages() override {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
  }
  // A turn of a device's busy wait (set while the circuit runs).
  std::function<void()> WaitTurn;
  void BusyWaitTurn() override {
    if (WaitTurn) WaitTurn();
  }
};
CliDesktop& CliDesk() {
  static CliDesktop desktop;
  return desktop;
}

// The start and stop sequences of the program's simulation driver without its windows and
// timers: prepare, front panel in run mode, panel settings or presets, retained states, the
// steps, then the stop without saving anything.
// Without a step time the real clock runs and the tick follows it.
int Run(HeadlessProject& p, const std::string& path, long long steps, bool project,
        std::chrono::nanoseconds stepTime, const std::function<void()>& afterSteps,
        std::optional<timing::WallTime> startTime = std::nullopt) {
  using namespace std::chrono;
  constexpr nanoseconds kTick = milliseconds(50);
  // Longest real wait for the network after a step (an exchange completes well within it).
  constexpr milliseconds kNetSettle = milliseconds(250);
  // Longest wait for the DDE servers' answers (the conversations' call time-out).
  constexpr milliseconds kDdeSettle = milliseconds(3000);
  TPlatine& board = p.Board;
  // A decimal frequency: every step time of whole 100 ns is a whole number of counts.
  constexpr int64_t kSimulatedFrequency = 10'000'000;
  timing::ManualTimeSource manual(kSimulatedFrequency);
  if (startTime) manual.SetWallClock(*startTime);
  std::optional<timing::ScopedTimeSource> simulated;
  if (stepTime.count() > 0) simulated.emplace(manual);
  // A turn of a device's busy wait moves simulated time on as any step does; on either clock it
  // lets a serial peer's answer come in.
  uint64_t settled = CommTraffic().Sent.load();
  struct WaitTurn {
    explicit WaitTurn(std::function<void()> f) { CliDesk().WaitTurn = std::move(f); }
    ~WaitTurn() { CliDesk().WaitTurn = nullptr; }
  } waitTurn([&] {
    if (simulated) manual.Advance(stepTime);
    SettleSerialLines(settled);
    net::Settle(milliseconds(5));
    dde::Settle(kDdeSettle);
  });
  CliControl control;
  try {
    board.PrepareSimulation();
  } catch (const std::exception& e) {
    return Fail(path, e.what());
  }
  TDesign& design = *p.Project.CurrentDesign;
  design.Deselect(-1);
  design.RestoreZOrder();
  p.Panel.SetRunMode(true);
  net::NetRunStarted();
  // The clients started connecting in their start, all at once: the first step sees each one
  // connected or failed, however fast the peer or the machine.
  net::WaitForConnections(net::kConnectTimeout);
  // The DDE clients asked for their items' texts in their start: the answers are in before step 1.
  dde::Settle(kDdeSettle);
  board.StepCounter = 0;
  RunState().SimRunning = true;
  board.Running = 1;
  if (project && p.Panel.AutoSave) p.Panel.LoadDefaultSettings(p.Session.ProjectFile);
  else p.Panel.RootDesign->ApplyPreset();
  if (project) {
    TIniFile ini(ProjectSettingsFileFor(p.Session.ProjectFile, false));
    board.LoadBlockStates(ini, 0);
  }

  // The 50 ms tick as the main window runs it: every 20th tick (once a second of the clock the
  // run is on) the steps since the last one are the step rate.
  RunState().StepRate = 0;
  int rateTicks = 0;
  auto tick = [&] {
    if (++rateTicks >= 20) {
      RunState().StepRate = (int)board.StepCounter;
      board.StepCounter = 0;
      rateTicks = 0;
    }
    board.DisplayTick();
  };
  int status = kExitOk;
  try {
    if (simulated) {
      nanoseconds sinceTick{0};
      for (long long i = 0; i < steps && !control.StopRequested; ++i) {
        manual.Advance(stepTime);
        board.SimStep();
        SettleSerialLines(settled);
        net::Settle(kNetSettle);
        dde::Settle(kDdeSettle);
        for (sinceTick += stepTime; sinceTick >= kTick; sinceTick -= kTick) tick();
      }
    } else {
      timing::TimeSource& clock = timing::Time();
      uint64_t lastTick = clock.TickCount();
      for (long long i = 0; i < steps && !control.StopRequested; ++i) {
        board.SimStep();
        SettleSerialLines(settled);
        net::Settle(kNetSettle);
        dde::Settle(kDdeSettle);
        uint64_t now = clock.TickCount();
        if (now - lastTick >= 50) {
          lastTick = now;
          tick();
        }
      }
    }
    PrintBlocks(board);
  } catch (const std::exception& e) {
    status = Fail(path, e.what());
  }
  afterSteps();

  RunState().SimRunning = false;
  p.Panel.SetRunMode(false);
  board.StopSimulation();
  net::NetRunStopped();
  board.Running = 0;
  return status;
}

// The settings of the folder given with --settings, before the project is read.
void UseSettingsFolder(std::string dir) {
  // A program folder given for its settings folder: its "Settings" inside.
  auto isFile = [](const std::string& f) {
    struct stat st {};
    return ::stat(f.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  };
  std::string inner = paths::FindInFolder(dir, "Settings");
  struct stat st {};
  if (!isFile(paths::FindInFolder(dir, "QUANDREL.INI")) && ::stat(inner.c_str(), &st) == 0 &&
      S_ISDIR(st.st_mode))
    dir = inner;
  SetProgramSettingsFolder(dir);
  TIniFile main(FindProgramSettingsFile(kMainSettingsFile));
  ApplyComPortSettings(main);
  dynlib::SetLibraryMapFile(FindProgramSettingsFile("Settings\\Libraries.ini"));
}

// HARDWARE.INI of that folder, once the project is read.
void ApplyHardwareSettings(TPlatine& board) {
  std::string file = FindProgramSettingsFile("Settings\\HARDWARE.INI");
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  TIniFile ini(file);
  int counter = 1;
  ReadHardwareIni(board, ini, counter);
}

int Sim(HeadlessProject& p, const std::string& path, long long steps,
        std::chrono::nanoseconds stepTime, const std::string& settings, const std::string& portSim,
        const std::string& portLog, std::optional<timing::WallTime> startTime) {
  // Port registers: the simulator of the INI file and the access log.
  PortSimulation ports;
  std::optional<portio::ScopedPortIo> portScope;
  if (!portSim.empty() || !portLog.empty()) {
    std::string error;
    if (!portSim.empty() && !ports.Load(portSim, error)) return Fail(error);
    if (!portLog.empty() && !ports.OpenLog(portLog, error)) return Fail(error);
    ports.StepNumber = [&p] { return (long long)p.Board.StepCounter; };
    portScope.emplace(ports.Io());
  }
  SetDesktop(&CliDesk());
  if (!settings.empty()) UseSettingsFolder(settings);
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadWholeFile(path, bytes, error)) return Fail(path, error);
  const bool page = IsLibraryPageName(path);
  const bool project = !page && LooksLikeProject(bytes);
  if (project) {
    if (!p.Open(cp1252::FromUtf8(path))) return Fail(p.Error);
  } else {
    try {
      // A page's samples run as blocks taken from the library onto an empty board; an empty
      // page leaves the board empty (its stream is the count 0 alone, shorter than any file).
      std::vector<uint8_t> circuit = page ? LibraryPageAsCircuit(bytes) : bytes;
      if (!page || circuit.size() > 2) ReadCircuitStream(circuit, p.Board);
    } catch (const std::exception& e) {
      return Fail(path, e.what());
    }
  }
  if (!settings.empty()) ApplyHardwareSettings(p.Board);
  return Run(
      p, path, steps, project, stepTime, [&] { ports.EndOfSteps(); }, startTime);
}

}  // namespace

void PrintClass(const TClassInfo& c) {
  std::string type = c.TypeName.Get();
  for (char& ch : type)
    if (ch == '\r' || ch == '\n') ch = ' ';
  std::cout << c.Name << '\t' << ClassKindName(c.Kind) << '\t' << cp1252::ToUtf8(type);
  if (c.LibraryPage) std::cout << '\t' << cp1252::ToUtf8(c.LibraryPage);
  std::cout << '\n';
}

// Circuit classes, then element classes, then device classes, each in registration order.
int Classes(int language) {
  if (language >= 0) ProgramSettings().CurrentLanguage = (uint8_t)language;
  for (const TBlockClass* row : CircuitClasses().Rows()) PrintClass(row->Info());
  for (const TElementClass* row : ElementClasses().Rows()) PrintClass(row->Info());
  for (const TDeviceClass* row : DeviceClasses().Rows()) PrintClass(row->Info());
  return kExitOk;
}

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage("no command given");
  const std::string& cmd = args[0];
  if (cmd == "--help" || cmd == "-h" || cmd == "help") {
    std::cout << kUsage << '\n' << PortSimulationHelp() << '\n' << UsbSimulationHelp();
    return kExitOk;
  }
  long long steps = 0;
  std::chrono::nanoseconds stepTime{0};
  std::optional<timing::WallTime> startTime;
  std::string settings, portSim, portLog;
  if (cmd == "sim") {
    for (size_t i = 1; i < args.size(); ++i) {
      if (args[i] != "--settings") continue;
      if (i + 1 >= args.size()) return Usage("--settings needs a folder");
      settings = args[i + 1];
      struct stat st {};
      if (::stat(settings.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return Fail(settings, "no such folder");
      args.erase(args.begin() + (long)i, args.begin() + (long)i + 2);
      break;
    }
    // The option may stand anywhere after the command.
    for (size_t i = 1; i < args.size(); ++i) {
      if (args[i] != "--step-time") continue;
      if (i + 1 >= args.size()) return Usage("--step-time needs a number of milliseconds");
      if (!ParseStepTime(args[i + 1], stepTime))
        return Usage(
            "--step-time MS must be a number of milliseconds above 0 with at most four decimals");
      args.erase(args.begin() + (long)i, args.begin() + (long)i + 2);
      break;
    }
    std::string start;
    if (!TakeOption(args, "--start-time", start))
      return Usage("--start-time needs a date and time");
    if (!start.empty()) {
      timing::WallTime t;
      if (!ParseStartTime(start, t))
        return Usage("--start-time must be a date and time YYYY-MM-DDTHH:MM:SS");
      if (stepTime.count() == 0) return Usage("--start-time needs --step-time");
      startTime = t;
    }
    if (!TakeOption(args, "--port-sim", portSim)) return Usage("--port-sim needs an INI file");
    if (!TakeOption(args, "--port-log", portLog)) return Usage("--port-log needs a file");
  }
  int language = -1;
  if (cmd == "classes") {
    if (args.size() == 3 && args[1] == "--lang" && args[2].size() == 1 && args[2][0] >= '0' &&
        args[2][0] <= '2')
      language = args[2][0] - '0';
    else if (args.size() != 1) return Usage("classes takes only --lang 0, 1 or 2");
  } else if (cmd == "dump") {
    if (args.size() != 2) return Usage("dump takes one file");
  } else if (cmd == "resave") {
    if (args.size() != 3) return Usage("resave takes an input and an output file");
  } else if (cmd == "sim") {
    if (args.size() != 3) return Usage("sim takes a file and a number of steps");
    if (!ParseSteps(args[2].c_str(), steps)) return Usage("STEPS must be a whole number from 0 up");
  } else {
    return Usage("unknown command '" + cmd + "'");
  }
  // The event loop's object without a display: the DDE blocks' bus needs it, and the serial
  // lines' events come through its queue. It exists before the project is read, since a DDE
  // server block offers its items as it is read.
  std::optional<QCoreApplication> app;
  if (cmd == "sim") app.emplace(argc, argv);
  try {
    // Every class registered, the front-panel model without widgets: no display is needed.
    HeadlessProject project;
    if (cmd == "classes") return Classes(language);
    if (cmd == "dump") return Dump(project, args[1]);
    if (cmd == "resave") return Resave(project, args[1], args[2]);
    return Sim(project, args[1], steps, stepTime, settings, portSim, portLog, startTime);
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}

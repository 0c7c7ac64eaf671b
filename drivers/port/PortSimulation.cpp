/*
 * Builds simulated cards from an INI file and logs port accesses under headings for the start, the
 * steps and the stop. Load creates, configures and places one model per section; Io then hands out
 * the simulator, or without a loaded one a logging wrapper round the current back end, so Load
 * belongs before Io. Both back ends report to Log through OnAccess. EndOfSteps goes between the
 * last step and the stop: it writes the screens and switches Log to the stop heading.
 */
#include "drivers/port/PortSimulation.h"

#include "drivers/port/PortModels.h"
#include <fstream>

#include "platform/Cp1252.h"
#include "platform/PortSim.h"
#include "services/IniFile.h"

namespace {
// Differs from the -1 that means no heading yet, so a log whose first access comes after the stop
// still gets its heading.
constexpr long long kStopHeading = -2;
}  // namespace

PortSimulation::PortSimulation() {
  fake_.Name = "Simulator";
  fake_.KeepLog = false;
}

PortSimulation::~PortSimulation() {
  if (log_) std::fclose(log_);
}

// Stops at the first bad section. The loaded mark is set only once all sections have passed, so
// after a failed first load Io still gives the system's ports.
bool PortSimulation::Load(const std::string& iniPath, std::string& error) {
  // The lookup by model name below depends on this.
  RegisterPortModels();
  if (!std::ifstream(iniPath)) {
    error = iniPath + ": the file cannot be read";
    return false;
  }
  TIniFile ini(iniPath);
  if (!ini.LastError().empty()) {
    error = iniPath + ": " + ini.LastError();
    return false;
  }
  std::vector<std::string> sections = ini.Sections();
  if (sections.empty()) {
    error = iniPath + ": no card described (a section with Model= and Base=)";
    return false;
  }
  for (const std::string& section : sections) {
    auto fail = [&](const std::string& what) {
      error = iniPath + ": [" + section + "] " + what;
      return false;
    };
    std::string modelName = ini.ReadString(section, "Model", "");
    if (modelName.empty()) return fail("Model= is missing");
    const portio::PortModelType* type = portio::FindPortModel(modelName);
    if (!type) return fail("unknown model '" + modelName + "'");
    std::string baseText = ini.ReadString(section, "Base", "");
    uint16_t base = 0;
    if (baseText.empty()) return fail("Base= is missing");
    if (!portio::ParseSimAddress(baseText, base))
      return fail("Base=" + baseText + " is no hex address");
    std::shared_ptr<portio::PortModel> model = type->Create();
    for (const auto& [key, value] : ini.ReadSectionValues(section)) {
      std::string k = key, v = value;
      // These two were used above; the model would otherwise be offered them as settings of its
      // own.
      if (cp1252::SameText(k, "Model") || cp1252::SameText(k, "Base")) continue;
      std::string why;
      if (!model->Configure(k, v, why)) return fail(k + "=" + v + ": " + why);
    }
    // Read after Configure, since a Span key can change the size. The 32-bit sum cannot wrap: base
    // FFF0 with 16 registers ends at exactly 0x10000 and is accepted.
    uint32_t end = uint32_t(base) + model->Span();
    if (end > 0x10000) return fail("the card's registers run beyond port FFFF");
    // Ranges exclude their end, so a card of 5 registers at 0300 and another at 0305 are
    // neighbours, not an overlap.
    for (const auto& m : fake_.Models())
      if (base < uint32_t(m.base) + m.model->Span() && m.base < end)
        return fail("its registers overlap another card's");
    // The pointer is taken before the model is moved away in the next statement; it does not own
    // the card.
    named_.emplace_back(section, model.get());
    fake_.Attach(base, std::move(model));
  }
  loaded_ = true;
  // The callback holds this object's address, which the deleted copy operations keep from going
  // stale.
  fake_.OnAccess = [this](const portio::PortAccess& a) { Log(a); };
  return true;
}

bool PortSimulation::OpenLog(const std::string& path, std::string& error) {
  if (log_) std::fclose(log_);
  log_ = std::fopen(path.c_str(), "w");
  if (!log_) {
    error = path + ": the log cannot be written";
    return false;
  }
  // Makes the next access write a heading, even for step 0.
  loggedStep_ = -1;
  return true;
}

void PortSimulation::EndOfSteps() {
  // Without a log nothing is marked as stopped; with one, a second call does nothing.
  if (!log_ || stopped_) return;
  for (const auto& [name, model] : named_) {
    std::vector<std::string> screen = model->Screen();
    if (screen.empty()) continue;
    std::fprintf(log_, "# screen %s: %s\n", name.c_str(), screen[0].c_str());
    for (size_t i = 1; i < screen.size(); ++i)
      std::fprintf(log_, "# screen %s %zu |%s|\n", name.c_str(), i, screen[i].c_str());
  }
  // Set after the screens are written. The stop heading itself appears only when a further access
  // arrives.
  stopped_ = true;
}

// Headings are written on demand, so a step without accesses leaves no trace: accesses in steps 0
// and 5 give "# start" and "# step 5" with nothing between. Without a StepNumber callback
// everything counts as step 0.
void PortSimulation::Log(const portio::PortAccess& a) {
  if (!log_) return;
  long long step = StepNumber ? StepNumber() : 0;
  if (stopped_) {
    if (loggedStep_ != kStopHeading) std::fputs("# stop\n", log_);
    loggedStep_ = kStopHeading;
  } else if (step != loggedStep_) {
    loggedStep_ = step;
    if (step == 0) std::fputs("# start\n", log_);
    else std::fprintf(log_, "# step %lld\n", step);
  }
  std::fputs(portio::FormatAccess(a).c_str(), log_);
  std::fputc('\n', log_);
}

portio::PortIo& PortSimulation::Io() {
  if (loaded_) return fake_;
  if (!logging_) {
    // Wraps the back end that is current at the first call and keeps that wrapper, so later calls
    // do not wrap it again. It serves without an open log too, since Log then returns at once.
    logging_ = std::make_unique<portio::LoggingPortIo>(portio::Current());
    logging_->OnAccess = [this](const portio::PortAccess& a) { Log(a); };
  }
  return *logging_;
}

std::string PortSimulationHelp() {
  RegisterPortModels();
  std::string text =
      "Register simulator (--port-sim FILE.ini): one INI section per simulated card, any name:\n"
      "    [card1]\n"
      "    Model=TPIO32     the model type (below)\n"
      "    Base=0300        its base address in hex, as in HARDWARE.INI ($300 and 0x300 too)\n"
      "    In+0=0x01        the byte a read of register +0 returns (its input lines)\n"
      "  Other numbers are decimal, or hex after 0x or $. A register without In+N reads what was\n"
      "  last written to it, else FF. ReadyAfter=N: a converter's status reads busy for N reads\n"
      "  after each start, then ready (default 0); ReadyAfter=never: it never gets ready.\n"
      "  Ports no card covers read FF; ports a device did not ask for are refused, as on the\n"
      "  machine. Model types:\n";
  // Pads names to a column of 17 characters, so a 6-letter name gets 11 spaces; a longer name
  // still gets one, and the subtraction never goes below zero.
  for (const portio::PortModelType* t : portio::PortModelTypes())
    text += "    " + t->Name + std::string(t->Name.size() < 17 ? 17 - t->Name.size() : 1, ' ') +
            t->Help + "\n";
  text +=
      "Access log (--port-log FILE): one line per port access, \"R 0301 8 78\" (read, address,\n"
      "  width in bits, value, all hex) or \"W 0300 16 8001\"; \"# start\" before the accesses of\n"
      "  the simulation start, \"# step N\" before those of step N (the board's step count: steps\n"
      "  a device's wait runs in between count too), \"# stop\" before those of the stop. Without\n"
      "  --port-sim it logs the machine's own ports.\n"
      "Display models (HD44780) write what they show after the last step, before \"# stop\":\n"
      "  \"# screen SECTION: display on, backlight off\", then \"# screen SECTION N |text|\" for\n"
      "  each line N of the glass (characters outside 20..7E as '.', the full block FF as '#').\n";
  return text;
}

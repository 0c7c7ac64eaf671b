/*
 * Exchanges analogue and digital values with a measuring card through a vendor library. The device
 * object creates one control in its constructor, owns it for its whole life and lends a raw
 * pointer to its ports, whose steps return early when it is null. SimStart sends card number,
 * input range and line directions before the base class starts, and from then on each port
 * transfers its complete set of pins at every step. Library errors become exceptions, which the
 * ports and SimStart let pass to their caller.
 */
#include "drivers/libraries/IO_BMC_PC20.h"

#include <charconv>
#include <stdexcept>

#include "drivers/libraries/VendorLibraries.h"
#include "drivers/libraries/backends/pc20.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
namespace pc = dll::pc20;
constexpr double kPortWait = 0.1;  // ms before every port's exchange

// Turns the library's functions into methods that return values and throw on an error code. It
// keeps a reference to the library object and the instance handle that goes first into every call.
class TLibraryPC20Control : public TPC20Control {
public:
  TLibraryPC20Control(TVendorLibrary& lib, void* instance) : lib_(lib), instance_(instance) {}
  // Every entry has to be present before the control is used, because Check treats an empty result
  // as success and a missing function would go unnoticed.
  bool Complete() const {
    for (size_t i = 0; i < lib_.EntryCount(); ++i)
      if (!lib_.Entry(i)) return false;
    return true;
  }
  void SetCardId(int32_t card) override { Check(lib_.Call(pc::PC20SetCardId, instance_, card)); }
  void SetAnalogInRange(int32_t range) override {
    Check(lib_.Call(pc::PC20SetAnalogInRange, instance_, range));
  }
  void SetDirection(int32_t group, bool output) override {
    Check(lib_.Call(pc::PC20SetDirection, instance_, group, output ? 1 : 0));
  }
  double AnalogIn(int16_t channel) override {
    // The library delivers the reading through the pointer and its error code as the result, so
    // Check runs before the value is returned.
    double v = 0;
    Check(lib_.Call(pc::PC20AnalogIn, instance_, channel, &v));
    return v;
  }
  void AnalogOut(int16_t channel, double value) override {
    Check(lib_.Call(pc::PC20AnalogOut, instance_, channel, value));
  }
  int32_t DigitalIn(int16_t line) override {
    int32_t v = 0;
    Check(lib_.Call(pc::PC20DigitalIn, instance_, line, &v));
    return v;
  }
  void DigitalOut(int16_t line, int32_t value) override {
    Check(lib_.Call(pc::PC20DigitalOut, instance_, line, value));
  }

private:
  // Every call is present (Complete).
  static void Check(std::optional<int32_t> result) {
    // Zero is success; any other code is thrown with its number in the text.
    if (result && *result != 0) throw std::runtime_error("PC20 error " + std::to_string(*result));
  }
  TVendorLibrary& lib_;
  void* instance_;
};

std::string Num(int n) { return std::to_string(n); }
}  // namespace

// Returns null when the library does not load, gives no instance or lacks an entry point, so
// callers have one thing to test.
std::unique_ptr<TPC20Control> CreatePC20Control() {
  TVendorLibrary& lib = VendorLibrary(TVendorLib::PC20);
  if (!lib.Load()) return nullptr;
  void* instance = lib.Call(pc::PC20Create).value_or(nullptr);
  if (!instance) return nullptr;
  auto control = std::make_unique<TLibraryPC20Control>(lib, instance);
  if (!control->Complete()) return nullptr;
  return control;
}

TBMC_PC20_AInPort::TBMC_PC20_AInPort() {
  // The French word is split into two literals because a hex escape takes in every hex digit that
  // follows: joined, the "e" after \xE9 would become part of the escape.
  Name = ByLanguage("Analogeing\xE4nge", "Analogue inputs",
                    "Entr\xE9"
                    "es analogiques");
  std::string prefix = ByLanguage("Analog In", "Analogue In", "Analogique In");
  for (int n = 1; n <= 16; ++n) AddPin(prefix + Num(n), "An" + Num(n), 0, 10.0L, false);
  SetIsInput(true);
}

void TBMC_PC20_AInPort::MachEsJetzt() {
  if (!Karte || !Running) return;
  Delay(kPortWait);
  // The card counts channels from 1, the pins from 0: channel 16 fills Pins[15]. All channels are
  // read, whether their pins are used or not.
  for (int ch = 1; ch <= 16; ++ch) Pins[size_t(ch - 1)]->SetValue(Karte->AnalogIn(int16_t(ch)));
}

TBMC_PC20_AOutPort::TBMC_PC20_AOutPort() {
  Name = ByLanguage("Analogausg\xE4nge", "Analogue outputs", "Sorties analogiques");
  std::string prefix = ByLanguage("Analog Out", "Analogue Out", "Analogique Out");
  for (int n = 1; n <= 2; ++n) AddPin(prefix + Num(n), "AO" + Num(n), 0, 10.0L, false);
  SetIsInput(false);
}

// Both outputs are sent at every step without comparing them to the previous value, so the card
// follows the pins from the first step on.
void TBMC_PC20_AOutPort::MachEsJetzt() {
  if (!Karte || !Running) return;
  Delay(kPortWait);
  for (int ch = 1; ch <= 2; ++ch)
    Karte->AnalogOut(int16_t(ch), double(Pins[size_t(ch - 1)]->GetValue()));
}

// Group g covers eight lines from 8 * g + 1: group 0 is 1..8 and group 2 is 17..24. The same range
// appears in the port's name and in the pin names.
TBMC_PC20_DigitalGroup::TBMC_PC20_DigitalGroup(int group) : Group(group) {
  int first = 8 * group + 1;
  std::string range = Num(first) + ".." + Num(first + 7);
  Name = ByLanguage("Digital ", "Digital ", "Digitale ") + range;
  std::string prefix = ByLanguage("Digital ", "Digital ", "Digitale ");
  for (int n = first; n < first + 8; ++n) AddPin(prefix + Num(n), "D" + Num(n), 0, 5.0L, false);
  SetIsInput(true);
}

void TBMC_PC20_DigitalGroup::MachEsJetzt() {
  if (!Karte || !Running) return;
  Delay(kPortWait);
  for (int i = 0; i < 8; ++i) {
    auto line = int16_t(8 * Group + i + 1);
    TPin& p = *Pins[size_t(i)];
    // The direction applies to the whole group and is looked up for every pin, so it must agree
    // with the one SimStart sent to the card.
    if (IsInput) p.SetBool(Karte->DigitalIn(line) > 0);  // -1 and 0 read low
    else Karte->DigitalOut(line, p.GetBool() ? 1 : 0);
  }
}

const TDeviceClass TBMC_PC20::Row{
    .Name = "TBMC_PC20",
    .TypeName = {"BMC\rPC16/PC20"},
    .LibraryPage = "bmc.bib",
    .Prefix = "PC20-",
    .Label = {"BMC-PC16/PC20"},
    .DeviceName = {"BMC-PC20"},
    .Create = &ConstructDevice<TBMC_PC20>,
    .LibraryGuard = TLibraryGuard::ShowAnyway,
};

TBMC_PC20::TBMC_PC20() : TIOInterface(Row) {
  // A failure while creating the control leaves the device without one, so it can still be
  // constructed and edited; LoadLibrary then returns false.
  try {
    control_ = CreatePC20Control();
  } catch (...) {
    control_.reset();
  }
  AddPort<TBMC_PC20_AInPort>();
  AddPort<TBMC_PC20_AOutPort>();
  // The position in Groups is the group number used by SetDirection and by the dialog rows, so the
  // order matters.
  Groups = {&AddPort<TBMC_PC20_Digital1bis8>(), &AddPort<TBMC_PC20_Digital9bis16>(),
            &AddPort<TBMC_PC20_Digital17bis24>(), &AddPort<TBMC_PC20_Digital25bis32>()};
  // The ports get a plain pointer and must not delete it, since control_ stays the owner.
  for (auto& port : Ports)
    if (auto* p = dynamic_cast<TBMC_PC20Port*>(port.get())) p->Karte = control_.get();
}

bool TBMC_PC20::LoadLibrary() { return control_ != nullptr; }

// The card number is edited in decimal; a text that is no number from 0 to 65535 keeps the one
// set before. A group's direction is stored as "input", its row shows input or output.
const TFieldTable<TBMC_PC20>& TBMC_PC20::Fields() {
  using F = TFieldOf<TBMC_PC20>;
  using T = TBMC_PC20;
  // Builds the direction row of one group. The values {1, 0} tie "Eingang" to true and "Ausgang"
  // to false, in line with the stored meaning "input".
  auto group = [](const char* name, const char* lines, size_t g) {
    return F::Boolean(
               name, [g](const T& d) { return d.Groups[g]->IsInput != 0; },
               [g](T& d, bool input) { d.Groups[g]->SetIsInput(input); })
        .ComboRow("Digital", {"Eingang", "Ausgang"}, {1, 0}, 130)
        .Suffix(lines);
  };
  static const TFieldTable<T> table{
      F::DialogOnly(
          "Card", [](const T& d) { return std::to_string(d.BaseAddress); },
          [](T& d, const std::string& text) {
            unsigned card = 0;
            const char* last = text.data() + text.size();
            auto [end, ec] = std::from_chars(text.data(), last, card);
            // The whole text must be a number: "12x", "-1" and "70000" all leave BaseAddress as it
            // was.
            if (ec == std::errc() && end == last && card <= 0xFFFF) d.BaseAddress = Word(card);
          })
          .TextRow("Ger\xE4t", 4, 50),
      F::Integer("InputRange", &T::InputRange)
          .ComboRow(
              "Bereich",
              [] {
                return std::vector<std::string>{"10 V", " 5 V", " 2 V", " 1 V"};
              },
              130)
          .Suffix(" [Jumper]"),
      group("Group1Input", " [01..08]", 0),
      group("Group2Input", " [09..16]", 1),
      group("Group3Input", " [17..24]", 2),
      group("Group4Input", " [25..32]", 3),
  };
  return table;
}

void TBMC_PC20::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinEditorPorts();
  AddKonfigRow(Fields(), "Card");
  KonfigSheet().AddCaptionProp(Translate("Spannung"));
  AddKonfigRow(Fields(), "InputRange");
  if (RuntimeMode || StandaloneMode) return;  // directions change the pin layout
  KonfigSheet().AddCaptionProp(Translate("Richtung"));
  for (const char* row : {"Group1Input", "Group2Input", "Group3Input", "Group4Input"})
    AddKonfigRow(Fields(), row);
}

const TDriverFields* TBMC_PC20::ClassFields() const { return DriverFields<TBMC_PC20>(); }

void TBMC_PC20::SimStart() {
  // Card number 0 counts as "not set", so nothing is sent and the base class is not started.
  if (BaseAddress == 0 || !control_) return;  // the device does not run
  // These calls throw on an error code, in which case the base start is never reached and the
  // ports do not run with a half-configured card.
  control_->SetCardId(BaseAddress);
  control_->SetAnalogInRange(InputRange);
  // The control wants "output" while the port stores "input", hence the comparison with 0. The
  // directions are set before the first port step can write to a line.
  for (size_t g = 0; g < 4; ++g) control_->SetDirection(int32_t(g), Groups[g]->IsInput == 0);
  TIOInterface::SimStart();
}

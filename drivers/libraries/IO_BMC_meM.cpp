/*
 * Exchanges pin values with BMC modules through a vendor library, one step at a time. A device's
 * constructor tries to make a control and hands its ports a plain pointer to it; when that fails
 * the pointer is null and the ports skip their work. At start the device selects its card before
 * any direction goes out, and in each step a due periodic call comes before the base class's step.
 * Inputs keep their last value when a read fails, and outputs remember the last value the library
 * accepted and send only a different one. On the PIO the mode word decides the directions, and the
 * two halves of port C share one module port, which the high half writes for both.
 */
#include "drivers/libraries/IO_BMC_meM.h"

#include <algorithm>

#include "drivers/libraries/VendorLibraries.h"
#include "drivers/libraries/backends/memad.h"
#include "drivers/libraries/backends/mempio.h"
#include "hardware/HardwareClock.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
// The entry points in table order (drivers/libraries/VendorLibraries.cpp); both controls begin
// with create, free, disable errors, card number and the periodic call.
namespace mx = dll::memx;

// The calls each meM back end makes and frees its instances with.
struct TInstanceCalls {
  // References to the library's entry descriptions, not copies, so one pair of wrapper functions
  // can serve back ends whose create and free calls differ.
  const TEntry<void*()>& Create;
  const TEntry<void(void*)>& Free;
  const TEntry<int32_t(void*, int32_t)>& SetDisableErrors;
};
constexpr TInstanceCalls kMemAD{mx::MEMADCreate, mx::MEMADFree, mx::MEMADSetDisableErrors};
constexpr TInstanceCalls kMemPIO{mx::MEMPIOCreate, mx::MEMPIOFree, mx::MEMPIOSetDisableErrors};

// The comparison in MachEsJetzt is strict: 50 ms elapsed is not yet due, 51 ms is.
constexpr uint32_t kPollInterval = 50;  // ms between the controls' periodic calls
constexpr Extended kMaxVolts = 5.0L;

// The millisecond tick count as the 32-bit counter the modules were timed by (it wraps after 49
// days).
uint32_t Now() { return uint32_t(hwclock::TickCount()); }

std::string Num(int n) { return std::to_string(n); }

// The instance of a back end, freed with it.
class TInstance {
public:
  // Takes over the instance: from here on the destructor frees it, so the caller must not. The
  // library is held by reference and must outlive this object.
  TInstance(TVendorLibrary& lib, void* instance, const TInstanceCalls& calls)
      : lib_(lib), instance_(instance), calls_(calls) {}
  ~TInstance() { lib_.Call(calls_.Free, instance_); }
  TInstance(const TInstance&) = delete;
  TInstance& operator=(const TInstance&) = delete;

protected:
  // Puts the instance in front of the caller's arguments and turns the result into success or
  // failure. Only a result of 0 is success; a call that yields no value compares unequal to 0 and
  // so also answers false.
  template <class E, class... A>
  bool Call(const E& entry, A... args) {
    return lib_.Call(entry, instance_, args...) == 0;
  }
  TVendorLibrary& lib_;
  void* instance_;
  const TInstanceCalls& calls_;
};

// The public base is the interface the ports see, the private one holds the instance. Deleting
// through TmeMADDA works because its destructor is virtual, and it then runs ~TInstance, which
// frees the instance.
class TLibrarymeMAD : public TmeMADDA, TInstance {
public:
  // Static because CreateControl needs the create call before there is an object to ask.
  static constexpr const TInstanceCalls& kCalls = kMemAD;
  TLibrarymeMAD(TVendorLibrary& lib, void* instance) : TInstance(lib, instance, kCalls) {}
  bool SetCardId(int32_t card) override { return Call(mx::MEMADSetCardId, card); }
  bool Poll() override { return Call(mx::MEMADPoll); }
  bool AnalogIn(int32_t channel, float& volts) override {
    // The library fills the caller's variable through its address during the call, so callers use
    // it only after a true answer.
    return Call(mx::MEMADAnalogIn, channel, &volts);
  }
  bool AnalogOut(int32_t channel, float volts) override {
    return Call(mx::MEMADAnalogOut, channel, volts);
  }
  bool DigitalIn(int16_t port, int32_t& bits) override {
    return Call(mx::MEMADDigitalIn, port, &bits);
  }
  bool DigitalOut(int16_t port, int32_t bits) override {
    return Call(mx::MEMADDigitalOut, port, bits);
  }
};

class TLibrarymeMPIO : public TmeMPIO, TInstance {
public:
  static constexpr const TInstanceCalls& kCalls = kMemPIO;
  TLibrarymeMPIO(TVendorLibrary& lib, void* instance) : TInstance(lib, instance, kCalls) {}
  bool SetCardId(int32_t card) override { return Call(mx::MEMPIOSetCardId, card); }
  bool Poll() override { return Call(mx::MEMPIOPoll); }
  bool SetDirection(int32_t group, bool output) override {
    // The flag goes over as a 32-bit integer, because the argument types are deduced from what is
    // passed here.
    return Call(mx::MEMPIOSetDirection, group, int32_t(output ? 1 : 0));
  }
  bool DigitalIn(int16_t port, int32_t& bits) override {
    return Call(mx::MEMPIODigitalIn, port, &bits);
  }
  bool DigitalOut(int16_t port, int32_t bits) override {
    return Call(mx::MEMPIODigitalOut, port, bits);
  }
};

// A control of class C on the library: every call present, an instance made, its errors
// disabled.
template <class I, class C>
std::unique_ptr<I> CreateControl(TVendorLib which) {
  TVendorLibrary& lib = VendorLibrary(which);
  if (!lib.Load()) return nullptr;
  // One missing entry rejects the whole library before an instance exists, so the wrappers need
  // not check their calls one by one.
  for (size_t i = 0; i < lib.EntryCount(); ++i)
    if (!lib.Entry(i)) return nullptr;
  // A create call that gives no value is treated like one that returned null: no control.
  void* instance = lib.Call(C::kCalls.Create).value_or(nullptr);
  if (!instance) return nullptr;
  // The wrapper owns the instance before errors are disabled. If the next call fails, returning
  // nullptr destroys the wrapper, and that frees the instance.
  auto control = std::make_unique<C>(lib, instance);
  if (lib.Call(C::kCalls.SetDisableErrors, instance, 1) != 0) return nullptr;
  return control;
}

// A creation that throws gives no control either.
template <class F>
auto MakeOrNone(F make) -> decltype(make()) {
  // Catching everything lets a device's constructor finish with a null control, so the device can
  // still be created and shown without its driver.
  try {
    return make();
  } catch (...) {
    return nullptr;
  }
}
}  // namespace

std::unique_ptr<TmeMADDA> CreatemeMADDA() {
  return CreateControl<TmeMADDA, TLibrarymeMAD>(TVendorLib::MEMADDA);
}
std::unique_ptr<TmeMADfo> CreatemeMADfo() {
  // The same wrapper class serves both analogue back ends; the library passed in decides which one
  // receives the calls.
  return CreateControl<TmeMADfo, TLibrarymeMAD>(TVendorLib::MEMADFO);
}
std::unique_ptr<TmeMPIO> CreatemeMPIO() {
  return CreateControl<TmeMPIO, TLibrarymeMPIO>(TVendorLib::MEMPIO);
}

// ---- the analogue modules' ports ---------------------------------------------------------------

TBMCMEMADDA_AIN::TBMCMEMADDA_AIN() {
  std::string prefix = ByLanguage("Analog IN", "Analogue IN", "Analogue IN");
  // Pin names and the control's channels both count from 1, while Pins counts from 0: "AI1" is
  // channel 1 and Pins[0].
  for (int n = 1; n <= 16; ++n)
    AddPin(prefix + Num(n), "AI" + Num(n), -kMaxVolts, kMaxVolts, false);
  SetIsInput(true);
}

void TBMCMEMADDA_AIN::MachEsJetzt() {
  if (!Control) return;
  // A record read may have left fewer channels.
  int channels = std::min<int>(16, int(Pins.size()));
  for (int ch = 1; ch <= channels; ++ch) {
    float volts = 0;
    // A failed channel leaves its pin at the previous value and does not stop the channels after
    // it.
    if (Control->AnalogIn(ch, volts)) Pins[size_t(ch - 1)]->SetValue(volts);
  }
}

TBMCMEMADDA_AOUT::TBMCMEMADDA_AOUT() {
  AddPin(ByLanguage("Analog OUT1", "Analogue OUT1", "Analogique OUT1"), "AO1", -kMaxVolts,
         kMaxVolts, false);
  SetIsInput(false);
}

void TBMCMEMADDA_AOUT::SimStart() {
  TAOutPort::SimStart();
  LastSent = -99.0L;  // no value the port sends: the first step sends
}

void TBMCMEMADDA_AOUT::MachEsJetzt() {
  if (!Control || Pins.empty()) return;
  // Limiting comes before the comparison, so a pin going from 6 V to 7 V gives 5 V both times and
  // is sent once.
  Extended v = std::clamp(Pins[0]->GetValue(), -kMaxVolts, kMaxVolts);
  if (v == LastSent) return;
  // Remembered only on success: after a failed call the values still differ and the next step
  // tries again. The full-precision value is kept, not the float, so that an unchanged pin
  // compares equal.
  if (Control->AnalogOut(1, float(v))) LastSent = v;
}

void TmeMDigitalIn::MachEsJetzt() {
  if (!Control) return;
  int32_t bits = 0;
  // The mask keeps the eight lowest bits, enough for the opto inputs, the widest port built on
  // this class.
  if (Control->DigitalIn(1, bits)) SetPinsFromBits32(bits & 0xFF);
}

void TmeMDigitalOut::SimStart() {
  TDOutPort::SimStart();
  LastWritten = 0xFFFF;  // no pattern of the port: the first step writes
}

void TmeMDigitalOut::MachEsJetzt() {
  if (!Control) return;
  Word w = GetPinBits16();
  if (w == LastWritten) return;
  // The outputs are port 2 of the control, the inputs port 1. A refused write leaves LastWritten
  // alone, so the same pattern is offered again in the next step.
  if (Control->DigitalOut(2, w)) LastWritten = w;
}

TBMCMEMADDA_DIN::TBMCMEMADDA_DIN() {
  // The base constructor has already cleared the pins, so these four are the whole port, with DI1
  // as the first.
  for (int n = 1; n <= 4; ++n) AddPin("DIn " + Num(n), "DI" + Num(n), 0, 5.0L, false);
  SetIsInput(true);
}

TBMCMEMADDA_DOUT::TBMCMEMADDA_DOUT() {
  for (int n = 1; n <= 4; ++n) AddPin("DOut " + Num(n), "DO" + Num(n), 0, 5.0L, false);
  SetIsInput(false);
}

TBMCMEMADFO_Relais::TBMCMEMADFO_Relais() {
  Name = ByLanguage("Relais", "Relays", "Relais");
  std::string prefix = ByLanguage("Relais ", "Relay ", "Relais ");
  for (int n = 1; n <= 8; ++n) AddPin(prefix + Num(n), "R" + Num(n), 0, 5.0L, false);
  SetIsInput(false);
}

TBMCMEMADFO_Opto::TBMCMEMADFO_Opto() {
  // The French literal is split because a hex escape takes in every hex digit that follows: the
  // "e" after \xE9 would otherwise become part of the character code.
  Name = ByLanguage("Optoeing\xE4nge", "Opto inputs",
                    "Entr\xE9"
                    "es opto");
  for (int n = 1; n <= 8; ++n) AddPin("Opto IN" + Num(n), "D" + Num(n), 0, 5.0L, false);
  SetIsInput(true);
}

// ---- every meM device --------------------------------------------------------------------------

TBMCmeMDevice::TBMCmeMDevice(const TDeviceClass& row) : TIOInterface(row) {}

bool TBMCmeMDevice::LoadLibrary() { return HasControl(); }

// The card number, edited in hex. It reaches the ports (and the PIO's directions the module)
// once, after every row is set.
const TFieldTable<TBMCmeMDevice>& TBMCmeMDevice::Fields() {
  using F = TFieldOf<TBMCmeMDevice>;
  static const TFieldTable<TBMCmeMDevice> table{
      F::DialogOnly("Card", &TIOInterface::Address,
                    [](TBMCmeMDevice& d, Word v) { d.BaseAddress = v; })
          .HexRow("Ger\xE4t")
          .Suffix(" [hex]"),
  };
  return table;
}

const TDriverFields* TBMCmeMDevice::ClassFields() const { return DriverFields<TBMCmeMDevice>(); }

// The order matters for the PIO: the card must be selected before PropagateBaseAddress sends
// directions, or they would go out while another card number is in force. Starting LastTick here
// puts the first periodic call more than 50 ms into the run.
void TBMCmeMDevice::SimStart() {
  TIOInterface::SimStart();
  if (HasControl()) SelectCard();
  PropagateBaseAddress();  // the PIO's ports take their directions from the mode word
  ResetPins();
  LastTick = Now();
}

void TBMCmeMDevice::MachEsJetzt() {
  // Leaving here skips the periodic call as well as the base class's step, so a PIO with card
  // number 0 does neither.
  if (!HasControl() || !MayStep()) return;
  uint32_t now = Now();
  // Example: LastTick 4294967290 and now 20 sets LastTick to 20, so nothing is due in this step
  // and the next call comes at 71 or later.
  if (now < LastTick) LastTick = now;  // the counter wrapped: the interval starts again
  // After a long pause this makes one call, not one for each missed interval, because LastTick
  // jumps to the present time.
  if (now - LastTick > kPollInterval) {
    Poll();
    LastTick = now;
  }
  TIOInterface::MachEsJetzt();
}

// ---- the analogue modules ----------------------------------------------------------------------

const TDeviceClass TBMCMEMADDA::Row{
    .Name = "TBMCMEMADDA",
    .TypeName = {"BMC\rmeM-ADDA"},
    .LibraryPage = "bmc.bib",
    .Prefix = "meM-ADDA-",
    .Label = {"BMC meM-ADDA"},
    .Create = &ConstructDevice<TBMCMEMADDA>,
    .LibraryGuard = TLibraryGuard::NotShown,
};

TBMCMEMADDA::TBMCMEMADDA() : TBMCMEMADDA(Row) {}

// Takes the row as a parameter so that the USB twin can reuse the ports and the control under its
// own row. The control is made before the ports, which only borrow it; the device stays the owner.
TBMCMEMADDA::TBMCMEMADDA(const TDeviceClass& row) : TBMCmeMDevice(row) {
  control_ = MakeOrNone(&CreatemeMADDA);
  AddPort<TBMCMEMADDA_AIN>().Control = control_.get();
  AddPort<TBMCMEMADDA_AOUT>().Control = control_.get();
  AddPort<TBMCMEMADDA_DIN>().Control = control_.get();
  AddPort<TBMCMEMADDA_DOUT>().Control = control_.get();
  // One analogue output and four digital ones make five.
  OutputCount = 5;
  for (auto& p : Ports) p->KeepsOwnAddress = true;  // the ports keep no card number
  // Card 0 is selected for the time being; SimStart passes the number the user set.
  if (control_) control_->SetCardId(0);
}

TBMCMEMADDA::~TBMCMEMADDA() = default;

// Neither this nor Poll checks control_, so callers must ask HasControl() first, as SimStart and
// MachEsJetzt do.
void TBMCMEMADDA::SelectCard() { control_->SetCardId(BaseAddress); }
void TBMCMEMADDA::Poll() { control_->Poll(); }

const TDeviceClass TBMC_USB_AD12::Row{
    .Name = "TBMC_USB_AD12",
    .TypeName = {"BMC\rUSB-AD12"},
    .LibraryPage = "bmc.bib",
    .Prefix = "USB-AD12-",
    .Label = {"BMC USB-AD12"},
    .Create = &ConstructDevice<TBMC_USB_AD12>,
    .LibraryGuard = TLibraryGuard::NotShown,
};

TBMC_USB_AD12::TBMC_USB_AD12() : TBMCMEMADDA(Row) {}

const TDeviceClass TBMCMEMADFO::Row{
    .Name = "TBMCMEMADFO",
    .TypeName = {"BMC\rmeM-ADfo"},
    .LibraryPage = "bmc.bib",
    .Prefix = "meM-ADfo-",
    .Label = {"BMC meM-ADfo"},
    .DeviceName = {"BMC meM-ADfo"},
    .Create = &ConstructDevice<TBMCMEMADFO>,
    .LibraryGuard = TLibraryGuard::NotShown,
};

TBMCMEMADFO::TBMCMEMADFO() : TBMCmeMDevice(Row) {
  control_ = MakeOrNone(&CreatemeMADfo);
  AddPort<TBMCMEMADFO_Relais>().Control = control_.get();
  AddPort<TBMCMEMADFO_Opto>().Control = control_.get();
  AddPort<TBMCMEMADFO_AIN>().Control = control_.get();
  AddPort<TBMCMEMADFO_AOUT>().Control = control_.get();
  // Eight relays and one analogue output make nine.
  OutputCount = 9;
  for (auto& p : Ports) p->KeepsOwnAddress = true;  // the ports keep no card number
  if (control_) control_->SetCardId(0);
}

TBMCMEMADFO::~TBMCMEMADFO() = default;

void TBMCMEMADFO::SelectCard() { control_->SetCardId(BaseAddress); }
void TBMCMEMADFO::Poll() { control_->Poll(); }

// ---- the 24-line modules ---------------------------------------------------------------------

TMEMPIOPort::TMEMPIOPort(uint8_t modeBit, int32_t dirGroup, int16_t controlPort)
    : ModeBit(modeBit), DirGroup(dirGroup), ControlPort(controlPort) {}

void TMEMPIOPort::SetAsInput() { SetDirection(true); }
void TMEMPIOPort::SetAsOutput() { SetDirection(false); }

// The single place where a direction changes, keeping IsInput, the module and the names in step.
// The module is told only when there is a control and a card number other than 0; the port itself
// changes in any case. The control's flag means output, hence the negation.
void TMEMPIOPort::SetDirection(bool input) {
  SetIsInput(input);
  if (Control && BaseAddress != 0) Control->SetDirection(DirGroup, !input);
  NameByDirection(input);
}

void TMEMPIOPort::SimStart() {
  TIOPort::SimStart();
  LastWritten = Word(~LastWritten);  // never an 8-bit pattern: the first step writes
}

TMEMPIOBytePort::TMEMPIOBytePort(char letter, uint8_t modeBit, int32_t dirGroup,
                                 int16_t controlPort)
    : TMEMPIOPort(modeBit, dirGroup, controlPort), letter_(letter) {
  // For letter 'A' and n = 0 this gives "Port A - Bit 0" with the short name "A0".
  for (int n = 0; n < 8; ++n)
    AddPin(std::string("Port ") + letter + " - Bit " + Num(n), letter + Num(n), 0, 5.0L, false);
}

void TMEMPIOBytePort::NameByDirection(bool input) {
  std::string port = std::string("Port ") + letter_;
  Name = port + (input ? ByLanguage(" als Eingang", " as input",
                                    " en entr\xE9"
                                    "e")
                       : ByLanguage(" als Ausgang", " as output", " en sortie"));
  // Runs over the pins present rather than a fixed eight, so a port with fewer pins is named
  // without reaching past the end.
  for (size_t n = 0; n < Pins.size(); ++n) Pins[n]->ShortName = letter_ + Num(int(n));
}

void TMEMPIOBytePort::MachEsJetzt() {
  if (!Control || BaseAddress == 0) return;
  if (IsInput) {
    int32_t bits = 0;
    if (Control->DigitalIn(ControlPort, bits)) SetPinsFromBits32(bits & 0xFF);
    return;
  }
  Word w = GetPinBits16() & 0xFF;
  // The write happens only for a changed pattern, and LastWritten follows only a successful write,
  // so a failure is retried in the next step.
  if (w != LastWritten && Control->DigitalOut(ControlPort, w)) LastWritten = w;
}

// Both halves use control port 3 but have direction groups of their own, so one can be an input
// while the other is an output.
TMEMPIOPortCHalf::TMEMPIOPortCHalf(bool high, uint8_t modeBit, int32_t dirGroup)
    : TMEMPIOPort(modeBit, dirGroup, 3), high_(high) {
  for (int n = 0; n < 4; ++n) {
    // The pins are numbered by their place in the whole port: the high half's pin 0 is C4.
    int bit = n + (high ? 4 : 0);
    AddPin("Port C - Bit " + Num(bit), "C" + Num(bit), 0, 5.0L, false);
  }
}

void TMEMPIOPortCHalf::NameByDirection(bool input) {
  Name = std::string(
             input ? ByLanguage("Port C als Eingang", "Port C as input",
                                "Port C en entr\xE9"
                                "e")
                   : ByLanguage("Port C als Ausgang", "Port C as output", "Port C en sortie")) +
         (high_ ? " (Bit 4..7)" : " (Bit 0..3)");
  for (size_t n = 0; n < Pins.size(); ++n) Pins[n]->ShortName = "C" + Num(int(n) + (high_ ? 4 : 0));
}

void TMEMPIOPortCL::MachEsJetzt() {
  if (!Control || BaseAddress == 0) return;
  if (IsInput) {
    int32_t bits = 0;
    if (Control->DigitalIn(ControlPort, bits)) SetPinsFromBits32(bits & 0x0F);
  } else {
    // Only stored here. The high half sends it, so this port has to step first for its bits to go
    // out in the same step.
    LowNibble = GetPinBits16() & 0x0F;
  }
}

void TMEMPIOPortCH::MachEsJetzt() {
  if (!Control || BaseAddress == 0) return;
  Word own = 0;
  if (IsInput) {
    int32_t bits = 0;
    // The high half arrives in bits 4..7 and is shifted down to pins 0..3: 0xA5 read from the port
    // sets the pins from 0xA.
    if (Control->DigitalIn(ControlPort, bits)) SetPinsFromBits32((bits >> 4) & 0x0F);
  } else {
    own = Word((GetPinBits16() & 0x0F) << 4);
  }
  // Example: own pins 0xA and low half 0x5 give 0xA0 | 0x05 = 0xA5. This also runs while the high
  // half is an input, since otherwise an output on the low half would never reach the module.
  Word w = own | (Low ? Low->LowNibble : 0);
  if (w != LastWritten && Control->DigitalOut(ControlPort, w)) LastWritten = w;
}

const TDeviceClass TBMCMEMPIO::Row{
    .Name = "TBMCMEMPIO",
    .TypeName = {"BMC\rmeM-PIO"},
    .LibraryPage = "bmc.bib",
    .Prefix = "meM-PIO-",
    .Label = {"BMC meM-PIO"},
    .DeviceName = {"BMC meM-PIO"},
    .Create = &ConstructDevice<TBMCMEMPIO>,
    .LibraryGuard = TLibraryGuard::NotShown,
};

TBMCMEMPIO::TBMCMEMPIO() : TBMCMEMPIO(Row) {}

// The order of the AddPort calls is fixed: Port(i) casts Ports[i] without a check, and the
// direction rows count on 0 = A, 1 = B, 2 = C low, 3 = C high. Unlike the analogue devices, the
// ports are not marked KeepsOwnAddress, because they need the card number to decide whether to
// work.
TBMCMEMPIO::TBMCMEMPIO(const TDeviceClass& row) : TBMCmeMDevice(row) {
  control_ = MakeOrNone(&CreatemeMPIO);
  AddPort<TMEMPIOPortA>();
  AddPort<TMEMPIOPortB>();
  auto& low = AddPort<TMEMPIOPortCL>();
  AddPort<TMEMPIOPortCH>().Low = &low;
  for (int i = 0; i < 4; ++i) Port(i).Control = control_.get();
  // With the default mode word, port A's eight lines and the four of C low are outputs: twelve.
  OutputCount = 12;
  if (control_) control_->SetCardId(0);
}

TBMCMEMPIO::~TBMCMEMPIO() = default;

void TBMCMEMPIO::SelectCard() { control_->SetCardId(BaseAddress); }
void TBMCMEMPIO::Poll() { control_->Poll(); }

void TBMCMEMPIO::PropagateBaseAddress() {
  for (int i = 0; i < 4; ++i) {
    TMEMPIOPort& p = Port(i);
    // The address is set before the direction, because SetDirection tells the module nothing while
    // the port's address is 0. With mode 0x8A, bits 0x02 and 0x08 are set, so B and C high become
    // inputs; 0x10 and 0x01 are clear, so A and C low become outputs.
    p.BaseAddress = BaseAddress;
    if (Mode & p.ModeBit) p.SetAsInput();
    else p.SetAsOutput();
  }
}

// A direction row shows the mode word's bit of its port (set: input). OK makes the mode word
// anew: the mode-set bit and the four direction bits.
const TFieldTable<TBMCMEMPIO>& TBMCMEMPIO::Fields() {
  using F = TFieldOf<TBMCMEMPIO>;
  using T = TBMCMEMPIO;
  // Builds one row per port. The lambdas capture only the port's index and receive the device as
  // an argument, so the one static table serves every device. A set bit shows as item 0,
  // "Eingang".
  auto direction = [](const char* name, const char* caption, int port) {
    return F::DialogOnly(
               name, [port](const T& d) { return d.Mode & d.Port(port).ModeBit ? 0 : 1; },
               [port](T& d, int v) {
                 int directions = 0;
                 // The four bits together give 0x10 | 0x02 | 0x01 | 0x08 = 0x1B, the part of the
                 // old mode word that may survive.
                 for (int i = 0; i < 4; ++i) directions |= d.Port(i).ModeBit;
                 const uint8_t bit = d.Port(port).ModeBit;
                 // Keeps the other ports' bits and replaces this one's; anything but item 1 counts
                 // as input. Example: mode 0x8A with port A set to input gives 0x80 | 0x0A | 0x10
                 // = 0x9A. Bits outside the directions are dropped, and 0x80 is always set.
                 d.Mode = 0x80 | (d.Mode & directions & ~bit) | (v != 1 ? bit : 0);
               })
        .ComboRow(caption, {"Eingang", "Ausgang"}, 100)
        .Verbatim();
  };
  static const TFieldTable<T> table{
      F::Integer("Mode", &T::Mode),  // the 8255-style mode word
      direction("DirectionA", "Port A", 0),   direction("DirectionB", "Port B", 1),
      direction("DirectionCL", "Port CL", 2), direction("DirectionCH", "Port CH", 3),
  };
  return table;
}

void TBMCMEMPIO::getKonfigData() {
  TBMCmeMDevice::getKonfigData();
  // Cleared before the early return below, so no pointer to the rows of an earlier dialog remains.
  std::fill(std::begin(combos_), std::end(combos_), nullptr);
  if (StandaloneMode || RuntimeMode) return;  // directions change the pin layout
  KonfigSheet().AddCaptionProp(Translate("Richtung"));
  static const char* const kRows[] = {"DirectionA", "DirectionB", "DirectionCL", "DirectionCH"};
  for (int i = 0; i < 4; ++i) {
    // The cast relies on these names belonging to the combo rows in Fields(); their order must
    // match the port indices.
    auto& c = static_cast<TComboProp&>(AddKonfigRow(Fields(), kRows[i]));
    c.OnChange = [this](TProp&) { ApplyKonfigDirections(); };
    combos_[i] = &c;
  }
}

// A direction chosen in the open dialog reaches the ports (and the pin editor) at once.
void TBMCMEMPIO::ApplyKonfigDirections() {
  for (int i = 0; i < 4; ++i) {
    // Stops at the first row that is not there, as while the dialog is being built or after its
    // rows were let go.
    if (!combos_[i]) return;
    // Changes the ports only; the mode word stays as it is, and setKonfigData later sets the ports
    // from it again.
    if (combos_[i]->ItemIndex() == 1) Port(i).SetAsOutput();
    else Port(i).SetAsInput();
  }
  SetPinEditorPorts();
}

void TBMCMEMPIO::setKonfigData() {
  // Forgotten before the base class takes over the values, so a change event during that call
  // finds no rows and does nothing.
  std::fill(std::begin(combos_), std::end(combos_), nullptr);
  TBMCmeMDevice::setKonfigData();
  PropagateBaseAddress();  // the ports take their directions from the mode word
}

void TBMCMEMPIO::RecordFields(TRecordFields& f) {
  TBMCmeMDevice::RecordFields(f);
  f.Fields(*this, Fields());
  // Comes after both field tables, when the mode word has been read. Writing a record leaves the
  // ports untouched.
  if (f.Reading()) PropagateBaseAddress();  // the directions of the mode word
}

const TDeviceClass TBMCUSBPIO::Row{
    .Name = "TBMCUSBPIO",
    .TypeName = {"BMC\rUSB-PIO"},
    .LibraryPage = "bmc.bib",
    .Prefix = "USB-PIO-",
    .Label = {"BMC USB-PIO"},
    .DeviceName = {"BMC USB-PIO"},
    .Create = &ConstructDevice<TBMCUSBPIO>,
    .LibraryGuard = TLibraryGuard::NotShown,
};

// Only the row differs; the ports, the mode word and the back-end library are those of the
// meM-PIO.
TBMCUSBPIO::TBMCUSBPIO() : TBMCMEMPIO(Row) {}

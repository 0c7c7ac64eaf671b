/*
 * Connects a circuit block to the device it owns. A block gets its device from a legacy name, from
 * the constructor or from the class name in its record; pin counts and names are then derived from
 * that device. During a run SimStart tells the device which pins are wired, Calculate exchanges
 * values in each step and SimStop ends the run, with exceptions from these calls turned into one
 * stored fault text. The board walk at the end visits the blocks in macros too and gives each a
 * section name, which the INI and fault functions share.
 */
#include "hardware/BT_Hardware.h"
#include "services/Desktop.h"

#include <array>
#include <unordered_map>

#include "core/ClassRegistry.h"
#include "core/MacroBlock.h"
#include "core/Schaltung.h"
#include "services/FieldBinding.h"
#include "hardware/DeviceClass.h"
#include "hardware/Dlg_LCD.h"
#include "hardware/Pin_edit.h"
#include "platform/Cp1252.h"
#include "services/Globals.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {

// The row "TBTHardware" is special: its class "TIOInterface" tells CreateFromName to make a block
// without a device. The other rows name the device class to create at once.
constexpr std::array<TLegacyHardwareRow, 75> kLegacy{{
    {"TBTRelaiskarte", "TRelaiskarte"},
    {"TBTRelaisSeriell", "TSerRelais"},
    {"TBTHardware", "TIOInterface"},
    {"TBTUSBDMM", "THID_DMM"},
    {"TBTCompuLab", "TCompuLab"},
    {"TBTSIOS", "TSios"},
    {"TBTPIO32", "TPIO32"},
    {"TBTELV_Analyzer", "TELVAnalyser"},
    {"TBTLPT", "TLPTInterface"},
    {"TBTChip8255", "T8255Interface"},
    {"TBTCSI7001", "TCSI7001"},
    {"TBTCSI7002", "TCSI7002"},
    {"TBTELVInterface", "TELVInterface"},
    {"TBTCOMD", "TCOM_D"},
    {"TBTMemPIO", "TBMCMEMPIO"},
    {"TBTAD12", "TAD12LC"},
    {"TBTHygroTec", "THygrotecInterface"},
    {"TBTOpto_3", "TOpto3"},
    {"TBTDAC4", "TDAC4"},
    {"TBTADGVT", "TADGVT"},
    {"TBTPCI_Analog", "TPCIAnalogkarte"},
    {"TBTPCI_Digital", "TPCIDigitalkarte"},
    {"TBTPort_W", "TwPort"},
    {"TBTPort_R", "TrPort"},
    {"TBTPort16_R", "TrPort16"},
    {"TBTPort16_W", "TwPort16"},
    {"TBTSartorius", "TSartoriusInterface"},
    {"TBTConrad8", "T8KanalInterface"},
    {"TBTConrad8_API", "T8KanalInterface_API"},
    {"TBTCOM_SendByte", "TComByteSenden"},
    {"TBTCOM_SendText", "TComBytefolgeSenden"},
    {"TBTCOM_SendValue", "TComZahlSenden"},
    {"TBTCOM_ReceiveByte", "TComByteEmpfangen"},
    {"TBTCOM_ReceiveValue", "TComZahlEmpfangen"},
    {"TBTSERAI18", "TSerai18"},
    {"TBTSERAI18API", "TSerai18_API"},
    {"TBTSERAI610", "TSerai610"},
    {"TBTSERAI610API", "TSerai610_API"},
    {"TBTSERAI812", "TSerai812"},
    {"TBTSERAI812API", "TSerai812_API"},
    {"TBTVModul", "TVModul"},
    {"TBTM232", "TM232"},
    {"TBTADS12", "TADS12"},
    {"TBTADS12_API", "TADS12_API"},
    {"TBTADA8", "TADA8"},
    {"TBTADA16_2", "TADA162"},
    {"TBTCounter1", "TCounter1"},
    {"TBTVModulAD", "TVModulAD"},
    {"TBTDAC416", "TDAC416"},
    {"TBTWetter", "TWettersensor"},
    {"TBTVModulUSB", "TVModulUSB"},
    {"TBTxcomUSB", "TxcomUSB"},
    {"TBTVModulADUSB", "TVModulADUSB"},
    {"TBTP500", "TP500"},
    {"TBTHT_Feuchte", "THT_Feuchte"},
    {"TBTHT_Temp16", "THT_Temp16"},
    {"TBTUSB_Counter", "TMini_Counter"},
    {"TBT_USB_DAC", "TMini_DAC"},
    {"TBT_USB_IO", "TMini_IO"},
    {"TBT_USB_Proto", "TMini_Proto"},
    {"TBT_USB_AD", "TMini_AD"},
    {"TBTJoystick", "TJoystick"},
    {"TBTDMM", "TDMMInterface"},
    {"TBTWatchdogRelaiskarte", "TWatchdogRel"},
    {"TBT_USB_Opto4_In", "TOpto4In"},
    {"TBT_USB_Opto4_Out", "TOpto4Out"},
    {"TBTBMC_PC20", "TBMC_PC20"},
    {"TBTSerai812USB", "TSerai812_USB"},
    {"TBTCompuLabUSB", "TCompulab_USB"},
    {"TBTMotech300", "TMotech_LPS305"},
    {"TBTVoltcraft_MXG9810A", "TVoltcraft_MXG9810A"},
    {"TBTVoltcraft_DIGI_35_CPU", "TVoltcraft_Digi35CPU"},
    {"TBTLabJack_U12", "TLabJack_U12"},
    {"TBTIntelligent", "TFT_Intelligent"},
    {"TBTIntelligentExtension", "TFT_IntelligentExtension"},
}};

constexpr int kPrefixChars = 10;
constexpr int kLabelChars = 40;

std::unique_ptr<TBauteil> CreateBlockHook(std::string_view name) {
  return TBTHardware::CreateFromName(name);
}

std::string LegacyHook(std::string_view name) { return LegacyHardwareClass(name); }

// Compares with all three languages, so a default name saved under another program language still
// counts as default. A row without DeviceName is compared by its type name.
bool IsDefaultDeviceName(const TDeviceClass& row, const std::string& name) {
  const TText3& t = row.DeviceName.Empty() ? row.TypeName : row.DeviceName;
  for (int lang = 0; lang < 3; ++lang)
    if (name == t.Get(lang)) return true;
  return false;
}

}  // namespace

std::span<const TLegacyHardwareRow> LegacyHardwareTable() { return kLegacy; }

std::string LegacyHardwareClass(std::string_view blockName) {
  // Asked for every item read from a file: one look-up, the first row of a name as the walk
  // through the table found it.
  static const std::unordered_map<std::string, const char*> byName = [] {
    // Keys are stored in upper case and the look-up converts its argument the same way, which
    // makes the search ignore letter case. try_emplace keeps the first row if a name occurs twice.
    std::unordered_map<std::string, const char*> m;
    for (const TLegacyHardwareRow& r : kLegacy)
      m.try_emplace(cp1252::Upper(r.BlockName), r.DeviceClass);
    return m;
  }();
  auto it = byName.find(cp1252::Upper(blockName));
  return it == byName.end() ? std::string() : std::string(it->second);
}

std::vector<std::string> LegacyBlockNames(std::string_view deviceClass) {
  std::vector<std::string> out;
  // One device class may have several old names, so the whole table is walked. The generic
  // "TBTHardware" is left out because it stands for no single device.
  for (const TLegacyHardwareRow& r : kLegacy)
    if (cp1252::SameText(deviceClass, r.DeviceClass) &&
        std::string_view(r.BlockName) != "TBTHardware")
      out.push_back(r.BlockName);
  return out;
}

// ---- the block ----------------------------------------------------------------------------

const TBlockClass TBTHardware::Row{
    .Name = "TBTHardware",
    .TypeName = {"Hardware"},
    .Prefix = {"HW"},
    .HelpContext = 35500,
    .HasProperties = true,
    .PropertiesOnInsert = true,
    .Create = &Construct<TBTHardware>,
};

TBTHardware::TBTHardware() : TGrundBT(Row) {
  BodyColor1 = 0x909090;
  BodyColor2 = 0xD0D0D0;
}

TBTHardware::TBTHardware(std::unique_ptr<TIOInterface> device) : TBTHardware() {
  TakeDevice(std::move(device));
}

TBTHardware::~TBTHardware() = default;

// Needs a non-null device. The device is settled before its pin counts are read, and the counts
// are set before the naming, because NameInputs and NameOutputs only fill pins the block already
// has.
void TBTHardware::TakeDevice(std::unique_ptr<TIOInterface> device) {
  Device = std::move(device);
  Device->Settle();
  DesignatorPrefix = Device->Praefix().substr(0, kPrefixChars);
  BlockLabel = Device->Beschriftung().substr(0, kLabelChars);
  SetInputCount(Device->OutputCount);
  SetOutputCount(Device->InputPinCount());
  NameInputs();
  NameOutputs();
  HelpContext = Device->HelpContext;
}

// Decides which record layout RecordFields will read: the generic name yields a block without a
// device, so a class name is expected in the stream, while an old name yields a block that already
// has its device and reads no such field.
std::unique_ptr<TBTHardware> TBTHardware::CreateFromName(std::string_view name) {
  std::string cls = LegacyHardwareClass(name);
  if (cls.empty()) throw EClassNotFound(name);
  if (cls == "TIOInterface") return std::make_unique<TBTHardware>();
  std::unique_ptr<TIOInterface> device = DeviceClasses().Create(cls);
  return std::make_unique<TBTHardware>(std::move(device));
}

void TBTHardware::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintPinStates(canvas);
  DrawVerticalTitle(canvas, BlockLabel, RunState().GradientEnabled ? clWhite : clBlack);
}

// The state marker is painted even when ShowPinStates is off; that switch only controls the base
// class's drawing.
void TBTHardware::PaintPinState(TCanvas& canvas, const TBauteilPin& pin, bool isInput, bool high) {
  if (ShowPinStates) TGrundBT::PaintPinState(canvas, pin, isInput, high);
  PaintStateMarker(canvas, pin, isInput, high);
}

void TBTHardware::RecordFields(TRecordFields& f) {
  if (f.Writing() && !Device)
    throw std::logic_error("a hardware block without device cannot be saved");
  TGrundBT::RecordFields(f);
  // The stored label is used as a device name only for records since 40, and not while the library
  // is loading.
  bool labelRead = f.Reading() && f.Since(40) && !RunState().LoadingLibrary;
  if (f.Writing()) {
    std::string cls(Device->ClassName());
    // When reading, an existing device means the block was made from an old name, so neither
    // branch runs and the device record follows directly.
    f.String("DeviceClass", cls);
  } else if (!Device) {
    std::string cls;
    f.String("DeviceClass", cls);
    Device = DeviceClasses().Create(cls);
    DesignatorPrefix = Device->Praefix().substr(0, kPrefixChars);
    BlockLabel = Device->Beschriftung().substr(0, kLabelChars);
    // The stored label is the device's name: a name the user gave comes back (a default name
    // stays in the language of this program).
    if (labelRead && !IsDefaultDeviceName(Device->Class(), Label)) Device->Name = Label;
  }
  f.Group("Device", [&] { Device->RecordFields(f); });
  // Counts and names are derived again once the device record has been read, so the block's pins
  // match the loaded device and not the newly created one.
  if (f.Reading()) {
    Device->Settle();
    SetInputCount(Device->OutputCount);
    SetOutputCount(Device->InputPinCount());
    NameInputs();
    NameOutputs();
    HelpContext = Device->HelpContext;
  }
}

// Runs the dialog in a fixed order: create it, fill it from the device, show it, then either take
// the values over or restore the old ones, and destroy it last. Without a device it answers
// Cancel.
int TBTHardware::EditProperties() {
  if (!Device) return mrCancel;
  TIOInterface& d = *Device;
  d.StandaloneMode = ProgramSettings().StandaloneMode ? 1 : 0;
  d.RuntimeMode = RunState().SimRunning ? 1 : 0;
  d.KonfigDialog = d.CreateKonfigDialog();
  // The pin editor shows the device's ports unless the driver gives others.
  d.SetPinEditorPorts();
  d.getKonfigData();
  // The block's own row follows the device's; it is taken after the device's.
  TRowGroup rows;
  // The block's own option is offered only while the simulation is stopped and the program is not
  // in standalone mode.
  bool options = !RunState().SimRunning && !ProgramSettings().StandaloneMode;
  // The LCD device's own dialog has a check box for it instead of the row.
  auto* lcd = dynamic_cast<TLCDDlg*>(d.KonfigDialog.get());
  if (lcd) {
    lcd->RuntimeEditVisible = options;
    lcd->RuntimeEdit = options && RuntimeEditable;
  } else if (options) {
    rows.Add(d.KonfigSheet(), *this, TIOBauteil::OptionFields(), "RuntimeEditable");
  }
  if (!ProgramSettings().StandaloneMode) d.KonfigDialog->SetHelpContext(d.HelpContext);
  int result = d.ShowKonfigDialog();
  // The dialog still exists here, which both setKonfigData and the reading of lcd->RuntimeEdit
  // rely on. The device is settled before the block copies its pin counts, since the new settings
  // may have changed them.
  if (result == mrOk) {
    d.setKonfigData();
    d.Settle();
    rows.Commit();
    if (lcd && options) RuntimeEditable = lcd->RuntimeEdit;
    SetInputCount(d.OutputCount);
    SetOutputCount(d.InputPinCount());
  } else {
    d.RestoreKonfig();
  }
  // lcd points into this dialog and must not be used after the reset.
  d.KonfigDialog.reset();
  PinPortDlg().ClearHandlers();
  // Names are refreshed after Cancel as well, so they follow the restored configuration.
  NameInputs();
  NameOutputs();
  return result;
}

std::string TBTHardware::GetHint() {
  std::string text = TGrundBT::GetHint();
  // Without a device the address is shown as 0. An address of 0x378 appears in hexadecimal and
  // again as 888.
  Word a = Device ? Device->BaseAddress : 0;
  return text + "\rPort " + HexWord(a) + "h ( " + std::to_string(a) + " )";
}

// Keeps the first fault of a run: once shownFault_ is set, later texts are ignored until SimStart
// clears it. Empty texts are ignored too, so they cannot mark the block as faulty.
void TBTHardware::ShowFault(const std::string& text) {
  if (!shownFault_.empty() || text.empty()) return;
  shownFault_ = text;
  std::string who = DesignatorPrefix + std::to_string(Number);
  if (Device) who += " (" + Device->Name + ")";
  Desktop().Status(who + ": " + text);
}

// One step in fixed order: inputs go to the device, the device works, its values go to the
// outputs. An exception ends the step at that point, so the remaining outputs are not written.
void TBTHardware::Calculate() {
  if (!Device) return;
  TIOInterface& d = *Device;
  if (d.Inert()) return;
  try {
    for (int i = 0; i < InputCount; ++i) {
      d.SetPinValue(i, GetInputLevel(i));
      // A leading '$' in the pin name marks a text pin, which gets its text in addition to the
      // level. front() requires a non-empty name.
      if (Inputs[(size_t)i].Name.front() == '$') d.SetPinString(i, GetInputText(i));
    }
    d.MachEsJetzt();
    int n = OutputCount;
    for (int j = 0; j < n; ++j) {
      // With four outputs, output 0 takes device input 3 and output 3 takes device input 0.
      SetOutputLevel(j, d.GetInputValue(n - 1 - j));
      if (Outputs[(size_t)j].Name.front() == '$') SetOutputText(j, d.GetInputString(n - 1 - j));
    }
  } catch (const std::exception& e) {
    ShowFault(e.what());
  }
  // A fault the device reports without throwing is collected only while none is shown, so an
  // exception caught above takes precedence.
  if (shownFault_.empty()) {
    std::string f = d.TakeFault();
    if (!f.empty()) ShowFault(f);
  }
}

// Clearing the old fault first lets every run report again. The device learns which pins are
// connected before its own SimStart, so it can already use that there; outputs use the same
// reversed index as in Calculate.
void TBTHardware::SimStart() {
  shownFault_.clear();
  if (!Device) return;
  TIOInterface& d = *Device;
  try {
    for (int i = 0; i < InputCount; ++i) d.SetPinUsed(i, Inputs[(size_t)i].Connected != 0);
    int n = OutputCount;
    for (int j = 0; j < n; ++j) d.SetInputUsed(n - 1 - j, Outputs[(size_t)j].Connected != 0);
    d.SimStart();
  } catch (const std::exception& e) {
    ShowFault(e.what());
  }
  // Taken even after an exception, which empties the device's report; ShowFault then ignores the
  // text because the first one stands.
  std::string f = d.TakeFault();
  if (!f.empty()) ShowFault(f);
}

// A fault raised here stays stored until the next start, so HardwareFaults can still return it
// after the run.
void TBTHardware::SimStop() {
  if (!Device) return;
  try {
    Device->SimStop();
  } catch (const std::exception& e) {
    ShowFault(e.what());
  }
}

void TBTHardware::NameInputs() {
  if (!Device) return;
  Device->PrepareInputNaming();
  // Bounded by both counts, so a block and device that differ for a moment never index past
  // either. Names are cut to 10 characters.
  for (int i = 0; i < InputCount && i < Device->OutputCount; ++i)
    Inputs[(size_t)i].Name = Device->GetPinShortName(i).substr(0, 10);
}

void TBTHardware::NameOutputs() {
  if (!Device) return;
  int n = OutputCount;
  int inputs = Device->InputPinCount();
  for (int j = 0; j < n && j < inputs; ++j)
    Outputs[(size_t)j].Name = Device->GetInputShortName(n - 1 - j).substr(0, 10);
}

std::string TBTHardware::GetTypeName() { return Device ? Device->BiboName() : "Hardware"; }
std::string TBTHardware::GetLabel() { return Device ? Device->Name : "Hardware"; }

// The text is kept in the device's Name too, because GetLabel answers from there while a device
// exists.
void TBTHardware::SetLabel(const std::string& text) {
  if (Device) Device->Name = text;
  TGrundBT::SetLabel(text);
  // The label keeps its line breaks.
  Label = text;
}

// A null root installs empty callbacks and so detaches the device and its ports. Otherwise the
// callbacks hold the bare board pointer, so the board must outlive them or be detached first.
void TBTHardware::SetIdleBoard(TPlatine* root) {
  if (!Device) return;
  std::function<void()> step;
  if (root) step = [root] { root->SimStep(); };
  Device->OnIdle = step;
  for (auto& p : Device->Ports) p->OnIdle = step;
}

void TBTHardware::PrepareHardware() {
  if (Device) Device->PrepareHardware();
}

// ---- hardware INI ---------------------------------------------------------------------------

namespace {
// Calls f for each block with a device, depth first. Starting at 1, a root block with prefix REL
// and number 2 gets "1.REL2"; blocks in the first macro start with "2.", those in a macro nested
// there with "3.", and the next root macro with "4.". Sections match between writing and reading
// only if the items keep their order.
template <class F>
void WalkHardware(TPlatine& board, int& counter, F f) {
  for (TBauteil* item : board.Items)
    if (auto* hw = dynamic_cast<TBTHardware*>(item))
      if (hw->Device)
        f(*hw, std::to_string(counter) + "." + hw->DesignatorPrefix + std::to_string(hw->Number));
  // A second pass, so that all blocks of this board are named before a macro raises the shared
  // counter. A macro without an inner board still uses up a number.
  for (TBauteil* item : board.Items) {
    if (item->ItemKind() != TBauteil::TItemKind::Macro) continue;
    auto* macro = static_cast<MacroBlock*>(item);
    ++counter;
    if (TPlatine* inner = macro->InnerBoard()) WalkHardware(*inner, counter, f);
  }
}
}  // namespace

void WriteHardwareIni(TPlatine& board, TIniFile& ini, int& counter) {
  WalkHardware(board, counter, [&](TBTHardware& hw, const std::string& section) {
    hw.Device->WriteIni(ini, section);
  });
}

void ReadHardwareIni(TPlatine& board, TIniFile& ini, int& counter) {
  WalkHardware(board, counter, [&](TBTHardware& hw, const std::string& section) {
    hw.Device->ReadIni(ini, section);
  });
}

// Needs the same starting counter as WriteHardwareIni for its keys to match the INI sections.
std::map<std::string, std::string> HardwareFaults(TPlatine& board, int& counter) {
  std::map<std::string, std::string> faults;
  WalkHardware(board, counter, [&](TBTHardware& hw, const std::string& section) {
    if (!hw.ShownFault().empty()) faults[section] = hw.ShownFault();
  });
  return faults;
}

// Installs the two functions through which other code resolves old names and creates hardware
// blocks; until this has run, the hooks do not lead here.
void RegisterHardwareClasses() {
  HardwareClassHooks& hooks = HardwareHooks();
  hooks.LegacyHardwareClass = &LegacyHook;
  hooks.CreateHardwareBlock = &CreateBlockHook;
}

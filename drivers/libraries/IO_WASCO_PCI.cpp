/*
 * Lets a block read or write one register of a PCI card, one transfer for each falling edge of its
 * clock pin. The board number picked in the dialog becomes BaseAddress; SimStart opens that board
 * and puts the library's handle into the shared table BoardHandles, where the port looks it up by
 * the same number in each step. The access function sets the number and direction of the data
 * pins, and the register index selects the offset. Both are recorded as plain numbers, so the
 * order of the tables here is part of the saved data.
 */
#include "drivers/libraries/IO_WASCO_PCI.h"

#include "drivers/libraries/VendorLibraries.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {

// Size of the block wasco_getBoardInfo fills. Both callers clear a buffer of this size first and
// force its last byte to 0, so that it can be used as a C string.
constexpr size_t kBoardInfoSize = 336;

TVendorLibrary& Lib() { return VendorLibrary(TVendorLib::Wasco); }

// One row of the register list: the text shown in the dialog and the offset handed to the
// library's port calls.
struct TRegister {
  std::string Name;
  Word Offset;
};

// The list is built once, on first use, and holds 129 rows (index 0 to 128). RegisterIndex is a
// position in it and is recorded as such, so a row inserted in the middle would make saved blocks
// point at another register; new rows belong at the end. Several names share an offset, which is
// why the index and not the offset is kept.
const std::vector<TRegister>& Registers() {
  static const std::vector<TRegister> table = [] {
    std::vector<TRegister> t;
    // Pairs names and offsets by position. The offset iterator has no end check, so both lists of
    // a call must have the same length.
    auto add = [&t](std::initializer_list<const char*> names, std::initializer_list<int> offsets) {
      auto o = offsets.begin();
      for (const char* n : names) t.push_back({n, Word(*o++)});
    };
    // Fills index 0 to 14, which puts OPTO_IN_A, the first name of the next group, at 15, the
    // port's default index.
    add({"AD_CON_1", "AD_CON_2", "AD_CON_3", "AD_CON_4", "AD_CON_5", "PIO_PORT_A", "PIO_PORT_B",
         "PIO_PORT_C", "PIO_CTRL", "TIMER_0", "TIMER_1", "TIMER_2", "TIMER_CTRL", "DA_LOW",
         "DA_HIGH"},
        {0, 1, 2, 3, 14, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    add({"OPTO_IN_A", "OPTO_IN_B", "OPTO_OUT_A", "OPTO_OUT_B", "OPTO_INPUT", "OPTO_INT_CTRL",
         "OPT0_INT_RESET", "OPT1_INT_RESET", "OPT2_INT_RESET", "OPT3_INT_RESET", "OPT4_INT_RESET",
         "OPT5_INT_RESET", "OPT6_INT_RESET", "OPT7_INT_RESET", "TIMER_INT_CTRL", "TIMER_INT_RESET"},
        {0, 1, 2, 3, 14, 33, 32, 33, 34, 35, 36, 37, 38, 39, 34, 40});
    // Eight 8255 blocks: PIO1 and PIO2 at 0..7, PIO3 to PIO7 from 12 on.
    int offset = 0;
    for (int pio = 1; pio <= 7; ++pio) {
      // The jump leaves 8 to 11 free: PIO2 ends with its CTRL at 7, PIO3 takes 12 to 15, and PIO7
      // ends at 31.
      if (pio == 3) offset = 12;
      std::string p = "PIO" + std::to_string(pio) + "_";
      for (const char* reg : {"PORT_A", "PORT_B", "PORT_C", "CTRL"})
        t.push_back({p + reg, Word(offset++)});
    }
    t.push_back({"PIO_RESET", 47});
    add({"AD_SWTRIG", "AD_ADDAT", "AD_ADRANGE", "AD_ADCONT", "AD_ADSTAT", "AD_STARTCH", "AD_STOPCH",
         "INTCONT", "RESETINT", "RESETFIFO", "RESETERRORFLAG", "DAOUT1", "DAOUT2", "DAOUT3",
         "DAOUT4"},
        {0, 0, 2, 4, 6, 6, 8, 10, 12, 14, 16, 32, 34, 36, 38});
    // The 16-bit outputs lie two bytes apart: DAOUT1_16 is at 0, DAOUT2_16 at 2 and DAOUT16_16 at
    // 30.
    for (int k = 1; k <= 16; ++k)
      t.push_back({"DAOUT" + std::to_string(k) + "_16", Word(2 * (k - 1))});
    add({"OPTO_IN_A_16", "OPTO_IN_B_16", "OPTO_IN_C_16", "OPTO_IN_D_16", "OPTO_OUT_A_16",
         "OPTO_OUT_B_16", "OPTO_OUT_C_16", "OPTO_OUT_D_16", "TTL_IN_16", "TTL_OUT_16", "TIMER_0_16",
         "TIMER_1_16", "TIMER_2_16", "TIMER_CTRL_16", "INT_CTRL_16", "TIMER_INT_RESET_16",
         "OPTOIN_MASK_16", "OPTOIN_INPUT_16", "OPTOIN_RESET_16"},
        {0, 2, 4, 6, 32, 34, 36, 38, 64, 96, 128, 130, 132, 134, 160, 190, 162, 176, 192});
    add({"TTL_IN_A_32", "TTL_IN_B_32", "TTL_IN_C_32", "TTL_IN_D_32", "TTL_IN_E_32", "TTL_OUT_A_32",
         "TTL_OUT_B_32", "TTL_OUT_C_32", "TTL_OUT_D_32", "TTL_OUT_E_32", "TIMER_0_32", "TIMER_1_32",
         "TIMER_2_32", "TIMER_CTRL_32", "INT_CTRL_32", "TIMER_INT_RESET_32", "DIGIN_MASK_32",
         "DIGIN_INPUT_32", "DIGIN_RESET_32"},
        {64, 68, 72, 76, 80, 96, 100, 104, 108, 112, 128, 132, 136, 140, 160, 188, 164, 176, 192});
    return t;
  }();
  return table;
}
}  // namespace

namespace wasco {
// Indexed by board number and shared by all blocks, so two blocks set to the same board use one
// entry. An entry of 0 keeps the port idle.
std::array<Word, 256> BoardHandles{};

Word HandleOf(Word board) { return board < BoardHandles.size() ? BoardHandles[board] : 0; }

// Position i in the result is board number i, with "Kein" at 0, so the combo box index can be
// stored as BaseAddress without conversion. The first number the library answers with a nonzero
// code ends the list; a later board would not be looked for.
std::vector<std::string> BoardList() {
  std::vector<std::string> list{Translate("Kein")};
  if (!Lib().LibraryLoaded()) return list;
  auto info = Lib().Fn(dll::wasco::wasco_getBoardInfo);
  if (!info) return list;
  // Up to the last board number the handle table holds: a library that never says "no more"
  // does not make the list endless.
  for (int32_t i = 1; i < int32_t(BoardHandles.size()); ++i) {
    char buffer[kBoardInfoSize] = {};
    if (info(i, buffer) != 0) break;
    buffer[kBoardInfoSize - 1] = 0;  // a name that fills the buffer ends at its end
    list.emplace_back(buffer);
  }
  return list;
}

// The position is the access function: 0 to 2 read and 3 to 5 write, each with 8, 16 and 32 bits.
// SetFunction and the switch in MachEsJetzt rely on the same order.
const char* const kFunctionTexts[6] = {"Read Port (BYTE)",  "Read Port (WORD)",
                                       "Read Port (DWORD)", "Write Port (BYTE)",
                                       "Write Port (WORD)", "Write Port (DWORD)"};

const std::vector<std::string>& RegisterNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const TRegister& r : Registers()) n.push_back(r.Name);
    return n;
  }();
  return names;
}
}  // namespace wasco

// ---- the port ----

TWascoFunctionPort::TWascoFunctionPort() {
  Name = "WASCO Port";
  ClearPins();
  RegisterIndex = 15;
  SetFunction(0);
}

// An index outside the table, for instance from a recorded value, yields offset 0 instead of a
// read past its end.
Word TWascoFunctionPort::RegisterOffset(int index) {
  return index >= 0 && size_t(index) < Registers().size() ? Registers()[size_t(index)].Offset : 0;
}

// The clock is added last because SimStart and MachEsJetzt find it as Pins.back(). Function 1, for
// example, gives RB0 to RB15 and then the clock, 17 pins in all. All pins are replaced, so
// references to the old ones must not be kept across this call.
void TWascoFunctionPort::SetFunction(int function) {
  AccessFunction = function;
  ClearPins();
  if (function >= 0 && function <= 5) {
    static constexpr int kBits[6] = {8, 16, 32, 8, 16, 32};
    bool read = function <= 2;
    for (int n = 0; n < kBits[function]; ++n) {
      TPin& p = AddPin((read ? "Read Bit" : "Write Bit") + std::to_string(n),
                       (read ? "RB" : "WB") + std::to_string(n), 0, 5.0L, false);
      p.RawMax = 255;
    }
    SetIsInput(read);
  }
  TPin& clock = AddPin("Clock", "|CLK", 0, 5.0L, false);
  clock.RawMax = 255;
  // Set on the pin itself, because the clock has to take a level from outside even when the port
  // as a whole is an input.
  clock.IsOutput = 1;
}

void TWascoFunctionPort::SimStart() {
  // Stores the opposite of the present level, so the first step with an open board sees a change.
  // A clock that is low at the start therefore triggers one access at once; a high one is just
  // noted.
  LastClock = Pins.empty() ? false : !Pins.back()->GetBool();
  TIOPort::SimStart();
}

// Compares the clock with the level of the last step and acts on the change to low; a rising edge
// merely updates LastClock. Without a library or a handle it returns before touching LastClock.
void TWascoFunctionPort::MachEsJetzt() {
  Word handle = wasco::HandleOf(BaseAddress);
  if (!Lib().LibraryLoaded() || handle == 0 || Pins.empty()) return;
  bool level = Pins.back()->GetBool();
  if (level == LastClock) return;
  if (!level) {
    int32_t offset = RegisterOffset(RegisterIndex);
    switch (AccessFunction) {
      case 0:
        // When the call delivers no value, the pins keep what they showed before.
        if (auto v = Lib().Call(dll::wasco::wasco_inportB, handle, offset))
          SetPinsFromBits16(Word(*v & 0xFF));
        break;
      case 1:
        if (auto v = Lib().Call(dll::wasco::wasco_inportW, handle, offset))
          SetPinsFromBits16(Word(*v));
        break;
      case 2:
        if (auto v = Lib().Call(dll::wasco::wasco_inportD, handle, offset))
          SetPinsFromBits32(int32_t(*v));
        break;
      case 3: Lib().Call(dll::wasco::wasco_outportB, handle, offset, GetPinBits16()); break;
      case 4: Lib().Call(dll::wasco::wasco_outportW, handle, offset, GetPinBits16()); break;
      case 5:
        Lib().Call(dll::wasco::wasco_outportD, handle, offset, uint32_t(GetPinBits32()));
        break;
    }
  }
  LastClock = level;
}

// ---- the card ----

const TDeviceClass TWasco::Row{
    .Name = "TWasco",
    .TypeName = {"WASCO\rPCI PORT"},
    .LibraryPage = "HW_Andere.bib",
    .Prefix = "WSCO-",
    .Label = {"WASCO PCI PORT"},
    .DeviceName = {"WASCO PCI PORT"},
    .HelpContext = 0,
    .Create = &ConstructDevice<TWasco>,
    .DriverFiles = {"Wasco.dll"},
    .LibraryOrder = 3,
    .Library = TVendorLib::Wasco,
    .LibraryGuard = TLibraryGuard::ShowAnyway,
    .LibraryCaption = "Wasco",
};

// The port is created through AddPort and belongs to the interface; FunctionPort is a typed
// pointer to it for the dialog and the recording.
TWasco::TWasco() : TIOInterface(Row) {
  Lib().Load();  // silent when the library is missing
  FunctionPort = &AddPort<TWascoFunctionPort>();
  BaseAddress = 0;
}

// All three rows exchange a combo box index with the block. The function goes through SetFunction
// so that the pins are rebuilt to match; the board and the register are plain numbers and leave
// the pins alone.
const TFieldTable<TWasco>& TWasco::Fields() {
  using F = TFieldOf<TWasco>;
  static const TFieldTable<TWasco> table{
      F::DialogOnly(
          "Board", [](const TWasco& d) { return (int)d.BaseAddress; },
          [](TWasco& d, int v) { d.BaseAddress = Word(v); })
          .ComboRow(
              "Board", [] { return wasco::BoardList(); }, 200)
          .Verbatim(),
      F::DialogOnly(
          "Function", [](const TWasco& d) { return d.FunctionPort->AccessFunction; },
          [](TWasco& d, int v) { d.FunctionPort->SetFunction(v); })
          .ComboRow(
              "Funktion",
              [] {
                return std::vector<std::string>(std::begin(wasco::kFunctionTexts),
                                                std::end(wasco::kFunctionTexts));
              },
              200),
      F::DialogOnly(
          "Register", [](const TWasco& d) { return d.FunctionPort->RegisterIndex; },
          [](TWasco& d, int v) { d.FunctionPort->RegisterIndex = v; })
          .ComboRow(
              "Port", [] { return wasco::RegisterNames(); }, 200)
          .Verbatim(),
  };
  return table;
}

void TWasco::getKonfigData() {
  TIOInterface::getKonfigData();
  Lib().Load();  // the board list asks the library, when there is one
  SetPinEditorPorts();
  AddKonfigRow(Fields(), "Board");
  if (!RuntimeMode && !StandaloneMode) AddKonfigRow(Fields(), "Function");  // changes the pins
  AddKonfigRow(Fields(), "Register");
}

void TWasco::RecordFields(TRecordFields& f) {
  TIOInterface::RecordFields(f);
  // The locals start with the current values, which serves writing. After reading, the function is
  // applied through SetFunction and not by assignment, as otherwise the pins would not fit the
  // access.
  int32_t function = FunctionPort->AccessFunction, reg = FunctionPort->RegisterIndex;
  f.Integer("AccessFunction", function);
  f.Integer("RegisterIndex", reg);
  if (f.Reading()) {
    FunctionPort->SetFunction(function);
    FunctionPort->RegisterIndex = reg;
  }
}

void TWasco::SimStart() {
  TIOInterface::SimStart();
  // Gives the port the board number it needs for HandleOf; this must have happened before the
  // first step.
  PropagateBaseAddress();
  if (!LoadLibraryOrWarn()) return;
  // Board numbers beyond the handle table (possible only through the settings file) open nothing.
  if (BaseAddress >= wasco::BoardHandles.size()) return;
  auto info = Lib().Fn(dll::wasco::wasco_getBoardInfo);
  auto open = Lib().Fn(dll::wasco::wasco_openBoard);
  if (!info || !open) return;
  char buffer[kBoardInfoSize] = {};
  // Opening goes by the text the library returns for this number, so a number it does not know
  // ends here and the handle entry stays as it was.
  if (info(BaseAddress, buffer) != 0) return;
  buffer[kBoardInfoSize - 1] = 0;
  // The library writes the handle straight into the table entry, and from then on the port's steps
  // find it.
  open(&wasco::BoardHandles[BaseAddress], buffer);
}

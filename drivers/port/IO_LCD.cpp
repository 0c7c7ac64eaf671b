/*
 * Turns the selected screen into timed bus operations for a character display. On each step the
 * device hands the backlight state to the control port, lets the ports run, and composes the
 * screen only once the queue is empty. RenderScreen compares the result with ShownLines and queues
 * just the lines that differ; the control port's MachEsJetzt then takes one operation a call.
 * SimStart binds the inserts to the input pins and queues the initialisation, and SimStop works
 * off what is left before it unbinds them.
 */
#include "drivers/port/IO_LCD.h"

#include <chrono>

#include "hardware/Dlg_LCD.h"
#include "platform/TimeSource.h"
#include "services/RecordFields.h"

namespace {
constexpr Word kNoRegistersBelow = 256;
constexpr uint8_t kE = 0x01, kRW = 0x02, kRS = 0x04, kBacklight = 0x08;

constexpr uint8_t kLineAddress[kLcdDisplayTypes][4] = {
    {0, 0, 0, 0},          {0, 0, 0, 0},       {0, 0x40, 0, 0x40}, {0, 0, 0, 0},
    {0, 0, 0, 0},          {0, 0x40, 0, 0x40}, {0, 0x40, 0, 0x40}, {0, 0x40, 0, 0x40},
    {0, 0x40, 0, 0x40},    {0, 0x40, 0, 0x40}, {0, 0x40, 0, 0x40}, {0, 0x40, 0x10, 0x50},
    {0, 0x40, 0x14, 0x54},
};
}  // namespace

// ---- the control port: the bus ----

TLCDControlPort::TLCDControlPort() {
  Name = "LCD control";
  ClearPins();
  // MachEsJetzt reaches the pins by index: 0..7 data, 8 register select, 9 read/write, 10 enable.
  // The order of these calls must match.
  for (int n = 0; n < 8; ++n)
    AddPin("LCD data " + std::to_string(n), "D" + std::to_string(n), 0, 5.0L, false);
  AddPin("LCD register select", "RS", 0, 5.0L, false);
  AddPin("LCD read/write", "R/W", 0, 5.0L, false);
  AddPin("LCD enable/clk", "E", 0, 5.0L, false);
  SetIsInput(true);
  queue_.reserve(1024);
}

// Entries already carried out stay in front of head_ until the queue runs empty; only then does it
// start again at 0, with its capacity kept.
void TLCDControlPort::QueueCommand(uint8_t kind, uint8_t value, int delayMs) {
  if (head_ == queue_.size()) {
    queue_.clear();
    head_ = 0;
  }
  queue_.push_back(TOutputCommand{kind, value, delayMs});
}

// The display takes the bus when E falls, so the data and register select must be queued before
// the pulse.
void TLCDControlPort::PulseEnable() {
  QueueCommand(TOutputCommand::E, 1, 1);
  QueueCommand(TOutputCommand::E, 0, 1);
}

void TLCDControlPort::WriteByte(uint8_t b, int delayMs) {
  QueueCommand(TOutputCommand::Data, b, delayMs);
  PulseEnable();
}

// Register select 0 marks a command, and bit 7 makes it "set address": 0x40 goes out as 0xC0.
void TLCDControlPort::SetAddress(uint8_t address) {
  QueueCommand(TOutputCommand::RS, 0, 0);
  WriteByte(uint8_t(0x80 | (address & 0x7F)), 1);
}

// Register select stays 1 for the whole text, and the entry mode set by InitDisplay moves the
// address on after each character. Sixteen characters make 1 + 16 * 3 = 49 operations.
void TLCDControlPort::WriteText(const std::string& s) {
  QueueCommand(TOutputCommand::RS, 1, 1);
  for (char c : s) WriteByte(uint8_t(c), 0);
}

void TLCDControlPort::InitDisplay() {
  QueueCommand(TOutputCommand::RW, 0, 0);
  QueueCommand(TOutputCommand::RS, 0, 0);
  WriteByte(0x3C, 10);  // function set: 8 bits, two lines, 5x10 dots
  // The function set is repeated so that the controller accepts it whatever state it was in
  // before.
  for (int i = 0; i < 4; ++i) WriteByte(0x3C, 1);
  WriteByte(0x08, 1);  // display off
  WriteByte(0x01, 1);  // clear
  WriteByte(0x06, 1);  // entry mode: increment
  WriteByte(0x0C, 1);  // display on, no cursor
}

void TLCDControlPort::ClearQueue() {
  queue_.clear();
  head_ = 0;
}

void TLCDControlPort::SetControlBit(uint8_t mask, bool set) {
  uint8_t c = In8(2);
  Out8(2, set ? uint8_t(c | mask) : uint8_t(c & ~mask));
}

// Delay keeps the board stepping, so a call can come while an operation still waits; leaving on
// Busy keeps the operations in order.
void TLCDControlPort::MachEsJetzt() {
  if (Busy) return;
  bool registers = BaseAddress >= kNoRegistersBelow;
  if (registers) SetControlBit(kBacklight, Backlight == 0);
  if (head_ == queue_.size()) return;
  // Copied and taken off the queue before the delay, so queueing in the meantime cannot disturb
  // it.
  TOutputCommand cmd = queue_[head_++];
  bool on = cmd.Value != 0;
  switch (cmd.Kind) {
    case TOutputCommand::E:
      // The pins show the level on the display's line; the register bits for E and R/W are the
      // inverse of it.
      if (registers) SetControlBit(kE, !on);
      Pins[10]->SetBool(on);
      break;
    case TOutputCommand::RS:
      if (registers) SetControlBit(kRS, on);
      Pins[8]->SetBool(on);
      break;
    case TOutputCommand::RW:
      if (registers) SetControlBit(kRW, !on);
      Pins[9]->SetBool(on);
      break;
    default:
      for (int n = 0; n < 8; ++n) Pins[(size_t)n]->SetBool((cmd.Value >> n) & 1);
      if (registers) Out8(0, cmd.Value);
      break;
  }
  if (cmd.DelayMs > 0) Delay(Draining ? -cmd.DelayMs : cmd.DelayMs);
}

void TLCDControlPort::SimStart() {
  TDInPort::SimStart();
  ClearQueue();
  InitDisplay();
  // An empty text never equals a padded line, so the first rendering writes every line.
  for (auto& l : ShownLines) l.clear();
}

void TLCDControlPort::RenderScreen(TLCDScreen& screen) {
  ComposeScreen(screen);
  int lines = LcdLines(DisplayType), columns = LcdColumns(DisplayType);
  for (int i = 0; i < lines; ++i) {
    std::string text = screen.Lines[(size_t)i].substr(0, size_t(columns));
    // Padding with blanks erases what a longer text left behind.
    text.resize(size_t(columns), ' ');
    if (text == ShownLines[(size_t)i]) continue;
    if (DisplayType % 128 == 2) {  // 8+8: one line in two halves at 0x00 and 0x40
      SetAddress(TLCD::LineAddress(DisplayType, i + 1));
      WriteText(text.substr(0, 8));
      SetAddress(TLCD::LineAddress(DisplayType, i + 2));
      WriteText(text.substr(8, 8));
    } else {
      SetAddress(TLCD::LineAddress(DisplayType, i + 1));
      WriteText(text);
    }
    // Noted when queued, not when displayed. Whoever drops queued operations must also clear
    // ShownLines, as SimStart does, or the line would not be written again.
    ShownLines[(size_t)i] = text;
  }
}

// ---- the input ports ----

TLCDSelectScreenPort::TLCDSelectScreenPort() {
  Name = "Screen select";
  ClearPins();
  for (int n = 0; n < 8; ++n)
    AddPin("Screen select " + std::to_string(n), "SC" + std::to_string(n), 0, 5.0L, false);
  SetIsInput(false);
}

TLCDAnalogPort::TLCDAnalogPort() {
  Name = "Analogue channels";
  ClearPins();
  for (int n = 0; n < 8; ++n)
    AddPin("Input " + std::to_string(n), "$IN" + std::to_string(n), 0, 5.0L, false);
  AddPin("Backlight", "BL", 0, 5.0L, false);
  SetIsInput(false);
}

// ---- the device ----

const TDeviceClass TLCD::Row{
    .Name = "TLCD",
    .TypeName = {"LCD-Display", "LCD display", "LCD"},
    .LibraryPage = "ports.bib",
    .Prefix = "LCD",
    .DeviceName = {"LCD", "LCD", "LCD"},
    .HelpContext = 18835,
    .Create = &ConstructDevice<TLCD>,
    .LibraryOrder = 3,
};

TLCD::TLCD() : TIOInterface(Row) {
  control_ = &AddPort<TLCDControlPort>();
  select_ = &AddPort<TLCDSelectScreenPort>();
  analog_ = &AddPort<TLCDAnalogPort>();
  for (int n = 0; n < kScreens; ++n) {
    Screens[(size_t)n] = std::make_unique<TLCDScreen>();
    Screens[(size_t)n]->Inserts[0]->Text = "[#" + std::to_string(n) + "]";
  }
  OutputCount = 17;
}

TLCD::~TLCD() = default;

uint8_t TLCD::LineAddress(uint8_t displayType, int line) {
  int t = displayType % 128;
  if (t >= kLcdDisplayTypes || line < 1 || line > 4) return 0;
  return kLineAddress[t][line - 1];
}

// Points each insert at the value and text of its input pin, so composing reads them live.
// Switching off, or a channel out of range, leaves null pointers.
void TLCD::Bind(bool on) {
  for (auto& s : Screens)
    for (auto& in : s->Inserts) {
      bool channel = on && in->Channel >= 0 && in->Channel < kLcdChannels;
      TPin* pin = channel ? analog_->Pins[(size_t)in->Channel].get() : nullptr;
      in->ValueRef = pin ? &pin->Value : nullptr;
      in->TextRef = pin ? &pin->Text : nullptr;
    }
}

void TLCD::MachEsJetzt() {
  for (const auto& p : Ports)
    if (p->Busy) return;
  control_->Backlight = analog_->Pins[8]->GetBool() ? 1 : 0;
  TIOInterface::MachEsJetzt();
  // Waiting for an empty queue keeps two renderings from piling up; changes that come and go
  // meanwhile are not shown. The mask keeps the index within the 256 screens.
  if (control_->QueuedCount() == 0)
    control_->RenderScreen(*Screens[size_t(select_->GetPinBits16() & 0xFF)]);
}

void TLCD::SimStart() {
  Bind(true);
  TIOInterface::SimStart();
}

// With ClearOnStop, the 29 operations of InitDisplay go behind whatever is still queued. At 5 ms
// of sleep each plus 36 ms of their own delays, they alone hold the stop for about 181 ms.
void TLCD::SimStop() {
  if (ClearOnStop) {
    control_->InitDisplay();
    control_->Backlight = 0;
  }
  // The queue is carried out to its end, with its delays, before the port stops; the waits
  // only wait (the board is stopping, its steps do not run any more).
  control_->Draining = true;
  try {
    while (control_->QueuedCount() > 0 && control_->Running) {
      // A wait cut off by the stop can leave Busy set; MachEsJetzt would then take nothing and the
      // loop would not end.
      control_->Busy = 0;
      timing::Time().Sleep(std::chrono::milliseconds(5));
      control_->MachEsJetzt();
    }
  } catch (const std::exception& e) {
    ReportFault(e.what());  // the port went away: the rest of the queue is dropped
  }
  control_->Draining = false;
  control_->ClearQueue();
  TIOInterface::SimStop();
  Bind(false);
}

void TLCD::RecordFields(TRecordFields& f) {
  TIOInterface::RecordFields(f);
  int type = control_->DisplayType;
  f.Integer("DisplayType", type);
  if (f.Reading()) control_->DisplayType = uint8_t(type);
  std::string group;
  for (size_t n = 0; n < Screens.size(); ++n) {
    if (f.Listing()) group = "Screen " + std::to_string(n);
    f.Group(group, [&] { Screens[n]->RecordFields(f); });
  }
  f.Boolean("ClearOnStop", ClearOnStop);
  int reserved = 0;
  f.Integer("Reserved", reserved);
  if (f.Reading()) OutputCount = 17;
}

int TLCD::SetPortAccess() { return GrantRegisters(3); }

std::unique_ptr<TPropDialog> TLCD::CreateKonfigDialog() {
  auto dlg = std::make_unique<TLCDDlg>();
  // The dialog edits copies, so the device's screens stay as they are until setKonfigData copies
  // them back.
  for (size_t n = 0; n < Screens.size(); ++n) dlg->Screens[n]->Assign(*Screens[n]);
  dlg->SetCaption(Name);
  return dlg;
}

void TLCD::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinEditorPorts();
  auto* dlg = dynamic_cast<TLCDDlg*>(KonfigDialog.get());
  if (!dlg) return;
  if (BaseAddress == 0) dlg->PortButtonClick(TLCDDlg::NoneBtn);
  else if (BaseAddress == 0x278) dlg->PortButtonClick(TLCDDlg::LPT2Btn);
  else if (BaseAddress == 0x378) dlg->PortButtonClick(TLCDDlg::LPT1Btn);
  else {
    dlg->PortButtonClick(TLCDDlg::AndereBtn);
    // Up to 0xFFF the first character is dropped, as for 0x300; a larger address such as 0x1300
    // needs it.
    dlg->PortEdit = HexWord(BaseAddress).substr(1);
    if (BaseAddress > 0xFFF) dlg->PortEdit = HexWord(BaseAddress);
  }
  dlg->TypeIndex = control_->DisplayType;
  dlg->DisplayType = control_->DisplayType;
  dlg->ScreenIndex = EditScreen;
  dlg->ClearOnStop = ClearOnStop;
}

void TLCD::setKonfigData() {
  TIOInterface::setKonfigData();
  auto* dlg = dynamic_cast<TLCDDlg*>(KonfigDialog.get());
  if (!dlg) return;
  BaseAddress = HexToWord(dlg->PortEdit);
  for (size_t n = 0; n < Screens.size(); ++n) Screens[n]->Assign(*dlg->Screens[n]);
  // The clamp turns an index of -1 into type 0 and keeps the type within the table.
  control_->DisplayType = uint8_t(std::clamp(dlg->TypeIndex, 0, kLcdDisplayTypes - 1));
  EditScreen = std::clamp(dlg->ScreenIndex, 0, kScreens - 1);
  ClearOnStop = dlg->ClearOnStop;
}

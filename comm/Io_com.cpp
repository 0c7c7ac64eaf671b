/*
 * Carries eight kinds of serial transfer through one device whose mode decides which port object
 * it owns. When sending, the device compares the clock pin with LastClock in each step and, on a
 * fall from high to low, puts the prefix, the port's data and the suffix on the shared TCate in
 * that order. When receiving, SetPinValue catches the falling clock and arms the port, and later
 * steps poll the TCate until a byte or a sync sequence completes the reception and BSY drops.
 * SetComMode has to run before a port's own settings are read or edited, because it replaces the
 * port. The parsed forms of frame and sync texts are kept beside the texts and must be renewed
 * after a change.
 */
#include "comm/Io_com.h"

#include <algorithm>

#include "comm/DLG_Byte.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {

constexpr Extended kValueRange = 1e99L;
// Characters of a formatted number that are sent.
constexpr size_t kValueChars = 30;
// The reception buffer holds the last this many bytes while no sync arrives.
constexpr size_t kSyncWindow = 250;

// Pin 0 gives the lowest bit: with only pins 0 and 2 above 2.5 the result is 1 + 4 = 5. Exactly
// 2.5 counts as low. The port must still have its eight bit pins, so a port that called ClearPins
// cannot use this.
uint8_t ByteOfBits(TIOPort& port) {
  uint8_t b = 0;
  for (int i = 0; i < 8; ++i)
    if (port.Pins[(size_t)i]->GetValue() > 2.5L) b |= uint8_t(1u << i);
  return b;
}

// A port without a TCate and an empty text both send nothing. The length is passed explicitly, so
// zero bytes inside the text go out too.
void SendText(TCate* comm, const std::string& text) {
  if (comm && !text.empty()) comm->SendBytes(text.data(), (int)text.size());
}

// Holds the place of one integer in the record: zero is offered for writing, and a value that was
// read is dropped.
void ReservedInteger(TRecordFields& f) {
  int32_t reserved = 0;
  f.Integer("Reserved", reserved);
}

}  // namespace

// Call this after the data pins are added. The device looks for the clock at index 8 behind eight
// bits, or at index 1 behind a single value.
void AddSendClockPin(TIOPort& port) {
  port.AddPin(ByLanguage("Senden bei neg. Flanke", "Send at neg. edge", "Envoyer sur front desc."),
              "|SND", 0, 5.0L, false);
}

// ---- send ports ------------------------------------------------------------------------------

TComByteOutPort::TComByteOutPort() {
  Name = ByLanguage("Byte senden", "Send byte", "Envoyer octet");
  AddSendClockPin(*this);
  SetIsInput(false);
}

void TComByteOutPort::MachEsJetzt() {
  uint8_t b = ByteOfBits(*this);
  if (Comm) Comm->SendBytes(&b, 1);
}

void TComByteOutPort::RecordFields(TRecordFields& f) {
  TSerialDOutPort::RecordFields(f);
  ReservedInteger(f);
}

TComBytefolgeOutPort::TComBytefolgeOutPort() {
  Name = ByLanguage("Bytefolge senden", "Send sequence", "Envoyer s\xE9quence");
  // The base constructor named these pins DO0 to DO7; only the short names change, the order of
  // the bits stays.
  for (int i = 0; i < 8; ++i) Pins[(size_t)i]->ShortName = "DS" + std::to_string(i);
  AddSendClockPin(*this);
  SetIsInput(false);
  // Input pattern 255 reads index 256, so kRows must be at least 257.
  Sequences.assign(TByte_Dlg::kRows, std::string());
  Sequences[0] = " Definition";
}

// Pattern 5 sends Sequences[6], as index 0 is the heading. The text is parsed at each send, so an
// edited sequence counts from the next clock edge. A sequence that parses to nothing sends no
// data, though the device still sends its frame.
void TComBytefolgeOutPort::MachEsJetzt() {
  std::string bytes = ParseByteSequence(Sequences[(size_t)ByteOfBits(*this) + 1]);
  SendText(Comm, bytes);
}

void TComBytefolgeOutPort::RecordFields(TRecordFields& f) {
  TSerialDOutPort::RecordFields(f);
  ReservedInteger(f);
  std::string name;
  // Starts at 1 because the heading is not part of the record.
  for (size_t i = 1; i < Sequences.size(); ++i) {
    // The name is filled in for listings alone; otherwise it stays empty and an entry is known by
    // its position, so the order and number of strings must not change.
    if (f.Listing()) name = "Sequence " + std::to_string(i - 1);
    f.String(name, Sequences[i]);
  }
}

TComZahlOutPort::TComZahlOutPort() {
  Name = ByLanguage("Zahlenwert senden", "Send value", "Envoyer valeur");
  // Removes the eight inherited bit pins, which makes the value pin 0 and the clock pin 1.
  ClearPins();
  AddPin(ByLanguage("Zahlenwert", "Value", "Valeur"), "Z", -kValueRange, kValueRange, false);
  AddSendClockPin(*this);
  SetIsInput(false);
}

void TComZahlOutPort::MachEsJetzt() {
  std::string text = Format.FormatValue((double)Pins[0]->GetValue());
  // The cut comes after formatting and drops the end: 35 characters become the first 30. Prefix
  // and suffix are sent by the device and do not count.
  if (text.size() > kValueChars) text.resize(kValueChars);
  SendText(Comm, text);
}

// The three legacy fields pass through in both layouts, ahead of the marker that tells the layouts
// apart. They have to stay in this place for either kind of record to be readable.
void TComZahlOutPort::RecordFields(TRecordFields& f) {
  TSerialDOutPort::RecordFields(f);
  ReservedInteger(f);
  f.RawByte("LegacyOptions", LegacyOptions);
  f.Integer("LegacyFloatDigits", LegacyFloatDigits);
  f.Integer("LegacyFixedDigits", LegacyFixedDigits);
  // 255 marks a format record; older records hold the decimals here instead.
  int32_t marker = 255;
  // When writing, the marker is still 255, so a format record always follows. When reading, the
  // stored number replaces it: a 3 here means an older record with three decimals.
  f.Integer("FormatMarker", marker);
  if (marker == 255) {
    f.Part("Format", [&] {
      if (f.Writing()) Format.SaveToStream(f.Writer());
      else Format.LoadFromStream(f.Reader());
    });
  } else if (f.Reading()) {
    LegacyDecimals = marker;
    // Starts from a fresh format, so that nothing from the previous one survives in members the
    // older record does not set.
    Format = TFormat();
    // The options are decoded before the digits, because the Float option decides which of the two
    // legacy digit counts applies.
    Format.Options = TFormatOptions::FromByte(LegacyOptions);
    Format.Digits =
        Format.Options.Has(TFormatOption::Float) ? LegacyFloatDigits : LegacyFixedDigits;
    Format.Decimals = LegacyDecimals;
  }
}

TComStringOutPort::TComStringOutPort() {
  Name = ByLanguage("String senden", "Send string", "Envoyer string");
  // The text is taken from the Text of pin 0, not from its numeric value; the clock follows as pin
  // 1.
  ClearPins();
  AddPin("String", "$", -kValueRange, kValueRange, false);
  AddSendClockPin(*this);
  SetIsInput(false);
}

// The whole text goes out: a longer text is not cut at some buffer size.
void TComStringOutPort::MachEsJetzt() { SendText(Comm, Pins[0]->Text); }

// Has no clock pin: the device passes each step on, and the lines follow the two levels.
TComControlPort::TComControlPort() {
  Name = "RTS / DTR";
  ClearPins();
  AddPin("RTS", "RTS", 0, 5.0L, false);
  AddPin("DTR", "DTR", 0, 5.0L, false);
  SetIsInput(false);
}

void TComControlPort::MachEsJetzt() {
  if (!Comm) return;
  Comm->SetRTS(Pins[0]->GetValue() > 2.5L);
  Comm->SetDTR(Pins[1]->GetValue() > 2.5L);
}

// ---- receive ports ---------------------------------------------------------------------------

void TComInPort::SimStart() {
  TSerialDInPort::SimStart();
  // A reception left waiting by an earlier run is dropped. Zeroing all pins takes BSY low as well,
  // which matches the disarmed state.
  Armed = false;
  for (auto& p : Pins) p->SetValue(0);
  ClearReception();
}

// A trigger during a running reception changes nothing, so bytes already collected are kept.
// Otherwise BSY rises and the collection starts empty.
void TComInPort::Trigger() {
  if (Armed) return;
  Armed = true;
  SetBusy(true);
  ClearReception();
}

TComByteInPort::TComByteInPort() {
  Name = ByLanguage("Byte empfangen", "Receive byte", "Recevoir octet");
  // BSY must remain the last pin, since BusyPin() takes the highest index; here that is 8, behind
  // the eight bits.
  AddPin(ByLanguage("BSY - Warten auf Byte", "BSY - Wait for data",
                    "BSY - Attente donn\xE9"
                    "es"),
         "BSY", 0, 5.0L, false);
  SetIsInput(true);
}

void TComByteInPort::MachEsJetzt() {
  // With nothing waiting the port stays armed and BSY stays high, and the next step tries again.
  if (!Armed || !Comm || Comm->PendingInput() <= 0) return;
  uint8_t b = 0;
  // A failed read also leaves the port armed.
  if (Comm->ReceiveBytes(&b, 1) != 1) return;
  // A received 5 sets bits 0 and 2 and clears the others.
  for (int i = 0; i < 8; ++i) Pins[(size_t)i]->SetBool(b & (1u << i));
  // One trigger takes one byte. Further bytes stay in the input and serve the next triggers,
  // because arming this port does not discard waiting input.
  SetBusy(false);
  Armed = false;
}

void TComByteInPort::RecordFields(TRecordFields& f) {
  TSerialDInPort::RecordFields(f);
  ReservedInteger(f);
}

// Needed after each change of SyncString, because the reception compares with SyncBytes only.
void TComSyncInPort::ParseSync() { SyncBytes = ParseByteSequence(SyncString); }

void TComSyncInPort::MachEsJetzt() {
  if (!Comm || Comm->Port() == NoPort) return;
  // Takes all waiting bytes in one step, but stops as soon as the sync has disarmed the port. What
  // follows the sync is left in the input for the next trigger.
  while (Armed && Comm->PendingInput() > 0) {
    char c = 0;
    if (Comm->ReceiveBytes(&c, 1) != 1) break;
    Buffer.push_back(c);
    // The search runs after each byte, so a match can only lie at the very end of the buffer.
    // Cutting the sync's length off the end therefore leaves the text: "12.5" and a one-byte sync
    // make 5 bytes, of which the first 4 remain. With an empty sync the reception never completes.
    if (!SyncBytes.empty() && Buffer.find(SyncBytes) != std::string::npos) {
      std::string text =
          Buffer.substr(0, Buffer.size() - std::min(Buffer.size(), SyncBytes.size()));
      Complete(text);
      Armed = false;
      Buffer.clear();
    } else if (Buffer.size() > kSyncWindow) {
      // The 251st byte pushes out the oldest one, so a text too long for the window arrives
      // without its beginning.
      Buffer.erase(0, 1);
    }
  }
  // BSY falls after Complete has stored the result, so whoever sees BSY low finds the new value in
  // place.
  if (!Armed) SetBusy(false);
}

void TComSyncInPort::RecordFields(TRecordFields& f) {
  TSerialDInPort::RecordFields(f);
  ReservedInteger(f);
  f.String("SyncString", SyncString);
  // SyncBytes is not stored and has to be derived from the text just read.
  if (f.Reading()) ParseSync();
}

TComZahlInPort::TComZahlInPort() {
  Name = ByLanguage("Zahlenwert empfangen", "Receive value", "Valeur re\xE7ue");
  ClearPins();
  AddPin(ByLanguage("Zahlenwert", "Value", "Value"), "Z", -kValueRange, kValueRange, false);
  AddPin(ByLanguage("BSY - Warten auf Zahl", "BSY - Wait for data",
                    "BSY - Attente donn\xE9"
                    "es"),
         "BSY", 0, 5.0L, false);
  SetIsInput(true);
  // Makes the default sync usable before a record or the dialog supplies another.
  ParseSync();
}

void TComZahlInPort::Complete(const std::string& text) { Pins[0]->SetValue(TextToFloat(text)); }

TComStringInPort::TComStringInPort() {
  Name = ByLanguage("String empfangen", "Receive String", "String re\xE7ue");
  ClearPins();
  AddPin("String", "$", -kValueRange, kValueRange, false);
  AddPin(ByLanguage("BSY - Warten auf Zahl", "BSY - Wait for data",
                    "BSY - Attente donn\xE9"
                    "es"),
         "BSY", 0, 5.0L, false);
  SetIsInput(true);
  ParseSync();
}

// The base start zeroes numeric values only; without the clear, the text of the previous run would
// still show.
void TComStringInPort::SimStart() {
  TComSyncInPort::SimStart();
  Pins[0]->Text.clear();
}

void TComStringInPort::Complete(const std::string& text) { Pins[0]->Text = text; }

// ---- the device ------------------------------------------------------------------------------

TComInterface::TComInterface(const TDeviceClass& row, int mode) : TSerialInterface(row) {
  Name = ByLanguage("serielle Schnittstelle", "Serial interface", "Interface s\xE9rie");
  SetComMode(cmReceiveByte);
  SelectCom(0);
  PrefixText.clear();
  SuffixText.clear();
  // The real mode is set after the texts were cleared, because SetComMode gives three of the
  // sending modes their "13 10" suffix, which a later clear would remove.
  SetComMode(mode);
}

// Call this after either text changes: sending uses only the parsed bytes and their counts.
void TComInterface::ParseFrameTexts() {
  PrefixCount = ParseByteSequence(PrefixText, PrefixBytes);
  SuffixCount = ParseByteSequence(SuffixText, SuffixBytes);
}

void TComInterface::SetComMode(int mode) {
  // Out-of-range modes are moved to the nearest valid one: 9 becomes 7 and -1 becomes 0.
  Mode = (uint8_t)std::clamp(mode, 0, 7);
  // The old port goes before the new one is added, because ModePort() takes the first entry.
  // References to the old port or its pins must not be used afterwards.
  ClearSubPorts();
  switch (Mode) {
    case cmSendByte: AddPort<TComByteOutPort>(); break;
    case cmSendSequence: AddPort<TComBytefolgeOutPort>(); break;
    case cmSendValue: AddPort<TComZahlOutPort>(); break;
    case cmReceiveByte: AddPort<TComByteInPort>(); break;
    case cmReceiveValue: AddPort<TComZahlInPort>(); break;
    case cmControl: AddPort<TComControlPort>(); break;
    case cmSendString: AddPort<TComStringOutPort>(); break;
    default: AddPort<TComStringInPort>(); break;
  }
  // Modes without a rule here keep the suffix text they had, and the prefix text is kept in all
  // modes.
  if (Mode == cmSendByte) SuffixText.clear();
  if (Mode == cmSendSequence || Mode == cmSendValue || Mode == cmSendString) SuffixText = "13 10";
  ParseFrameTexts();
  RebuildPinList();
  if (IsReceiveMode(Mode)) OutputCount = 1;
}

// Forgetting the last level means that a clock which starts low is no falling edge. The input is
// purged after the base start, which opens the port, so that older bytes are not taken for new
// data.
void TComInterface::SimStart() {
  LastClock = false;
  TriggerFired = false;
  TSerialInterface::SimStart();
  CommOf().PurgeInput();
}

void TComInterface::PrepareInputNaming() {
  if (IsReceiveMode(Mode)) OutputCount = 1;
}

// In receiving modes index 0 is the clock and is handled here; all other pins and modes go to the
// base class. Going from 5 to 0 arms the port, going from 0 to 5 only updates LastClock.
void TComInterface::SetPinValue(int index, Extended x) {
  if (!IsReceiveMode(Mode) || index != 0) {
    TSerialInterface::SetPinValue(index, x);
    return;
  }
  bool level = x > 2.5L;
  if (level == LastClock) return;
  LastClock = level;
  // The cast holds because SetComMode creates a TComInPort descendant for each receiving mode.
  auto& port = static_cast<TComInPort&>(ModePort());
  // A falling edge during a running reception is remembered as a level but does not restart it.
  if (!level && !port.Armed) {
    TriggerFired = true;
    Trigger();
  }
}

std::string TComInterface::GetPinShortName(int index) {
  if (IsReceiveMode(Mode) && index == 0) return "|CK";
  return TSerialInterface::GetPinShortName(index);
}

// Returns null for an index outside the port's pins. The pin belongs to the port, so the pointer
// is good only until the mode changes.
TPin* TComInterface::ReceiveChannel(int index) {
  TIOPort& port = ModePort();
  if (index < 0 || (size_t)index >= port.Pins.size()) return nullptr;
  return port.Pins[(size_t)index].get();
}

// An index without a channel reads as 0 instead of reaching into the port; the text and stamp
// getters below follow the same rule.
Extended TComInterface::GetInputValue(int index) {
  if (!IsReceiveMode(Mode)) return TSerialInterface::GetInputValue(index);
  return ReceiveChannel(index) ? ModePort().GetInputValue(index) : 0;
}

std::string TComInterface::GetInputString(int index) {
  if (!IsReceiveMode(Mode)) return TSerialInterface::GetInputString(index);
  return ReceiveChannel(index) ? ModePort().GetInputString(index) : std::string();
}

int64_t TComInterface::GetInputStamp(int index) {
  if (!IsReceiveMode(Mode)) return TSerialInterface::GetInputStamp(index);
  return ReceiveChannel(index) ? ModePort().GetInputStamp(index) : 0;
}

std::string TComInterface::GetInputShortName(int index) {
  if (!IsReceiveMode(Mode)) return TSerialInterface::GetInputShortName(index);
  TPin* p = ReceiveChannel(index);
  return p ? p->ShortName : "Pin nicht vorhanden!";
}

std::string TComInterface::GetInputName(int index) {
  if (!IsReceiveMode(Mode)) return TSerialInterface::GetInputName(index);
  TPin* p = ReceiveChannel(index);
  return p ? p->Name : "Pin nicht vorhanden!";
}

void TComInterface::SetInputUsed(int index, bool used) {
  if (!IsReceiveMode(Mode)) {
    TSerialInterface::SetInputUsed(index, used);
    return;
  }
  if (TPin* p = ReceiveChannel(index)) p->Used = used;
}

// An empty prefix or suffix has count 0 and is skipped.
void TComInterface::Send(const uint8_t* bytes, int count) {
  if (count > 0) CommOf().SendBytes(bytes, count);
}

void TComInterface::MachEsJetzt() {
  // COM number 0 means no port is chosen: nothing is sent or read, and LastClock stays as it was.
  if (ComNumber < 1) return;
  ReportHangUp(CommOf());
  TIOPort& port = ModePort();
  switch (Mode) {
    case cmSendByte:
    case cmSendSequence:
    case cmSendValue:
    case cmSendString: {
      // The clock sits behind the data pins, at 8 for bit patterns and at 1 for a single value or
      // text.
      int clock = (Mode == cmSendByte || Mode == cmSendSequence) ? 8 : 1;
      bool level = port.Pins[(size_t)clock]->GetValue() > 2.5L;
      // Frame and data leave within the same step, so the three parts follow each other in this
      // order.
      if (LastClock && !level) {
        Send(PrefixBytes.data(), PrefixCount);
        port.MachEsJetzt();
        Send(SuffixBytes.data(), SuffixCount);
      }
      // Stored in each step, so one falling edge sends once however long the clock stays low.
      LastClock = level;
      break;
    }
    case cmControl: port.MachEsJetzt(); break;
    default:
      if (TriggerFired) TriggerFired = false;  // reading starts in the next step
      else port.MachEsJetzt();
      break;
  }
}

void TComInterface::getKonfigData() {
  TSerialInterface::getKonfigData();
  SetPinEditorPorts();
  // The control mode shows the COM choice from the base class but no line settings or options.
  if (Mode == cmControl) return;
  TPropSheet& sheet = KonfigSheet();
  sheet.AddCaptionProp(Translate("Parameter"));
  AddLineSettingRows();
  sheet.AddCaptionProp(Translate("Optionen"));
  switch (Mode) {
    case cmSendSequence: {
      auto& port = static_cast<TComBytefolgeOutPort&>(ModePort());
      TByte_Dlg& dlg = Byte_Dlg();
      // The dialog works on copies, with the texts in column 1 and row 0 left alone.
      // SequencesEdited tells setKonfigData that the grid holds this device's sequences.
      for (int r = 1; r < TByte_Dlg::kRows; ++r) dlg.Grid[1][(size_t)r] = port.Sequences[(size_t)r];
      SequencesEdited = true;
      sheet.AddDialogProp(Translate("Abfolgen"), SequenceDialogResult, dlg);
      break;
    }
    case cmSendValue:
      sheet.AddFormatProp(Translate("Format"), static_cast<TComZahlOutPort&>(ModePort()).Format);
      break;
    case cmReceiveValue:
    case cmReceiveString:
      sheet.AddSyncProp(Translate("Trennzeichen"),
                        static_cast<TComSyncInPort&>(ModePort()).SyncString);
      break;
    default: break;
  }
  if (Mode == cmSendByte || Mode == cmSendSequence || Mode == cmSendValue || Mode == cmSendString)
    sheet.AddFrameProp(Translate("Rahmen"), PrefixText, SuffixText);
}

void TComInterface::setKonfigData() {
  // The base class comes first because it may move the device to another COM number; CommOf()
  // below then returns the newly chosen object.
  TSerialInterface::setKonfigData();
  // Without the flag, a call with no preceding getKonfigData would overwrite the sequences with
  // whatever the grid holds.
  if (Mode == cmSendSequence && SequencesEdited) {
    auto& port = static_cast<TComBytefolgeOutPort&>(ModePort());
    TByte_Dlg& dlg = Byte_Dlg();
    for (int r = 1; r < TByte_Dlg::kRows; ++r) port.Sequences[(size_t)r] = dlg.Grid[1][(size_t)r];
    SequencesEdited = false;
  }
  TCate& c = CommOf();
  c.DuvorERO = false;
  c.Multimeter = true;
  if (IsReceiveMode(Mode)) OutputCount = 1;
  if (Mode == cmReceiveValue || Mode == cmReceiveString)
    static_cast<TComSyncInPort&>(ModePort()).ParseSync();
  ParseFrameTexts();
}

void TComInterface::RecordFields(TRecordFields& f) {
  int32_t mode = Mode;
  f.Integer("Mode", mode, TRange::Check(0, 7));
  // The port of the stored mode must exist before further fields are read. The suffix set here is
  // provisional, as the stored texts replace it below.
  if (f.Reading()) SetComMode(mode);
  TSerialInterface::RecordFields(f);
  TCate& c = CommOf();
  int32_t com = ComNumber;
  int32_t baud = (int)c.BaudRate(), parity = (int)c.Parity(), data = (int)c.Databits(),
          stop = (int)c.Stopbits();
  f.Integer("COM", com);
  // The limits match the choice lists: 0 to 14 covers fifteen rates, and a stored 20 becomes 14.
  f.Integer("BaudRate", baud, TRange::Clamp(0, 14));
  f.Integer("Parity", parity, TRange::Clamp(0, 4));
  f.Integer("Databits", data, TRange::Clamp(0, 4));
  f.Integer("Stopbits", stop, TRange::Clamp(0, 2));
  f.String("PrefixText", PrefixText);
  f.String("SuffixText", SuffixText);
  if (f.Reading()) {
    // SelectCom carries the old port's line settings to the new one, so the stored settings have
    // to be applied after it.
    SelectCom(com);
    // Fetched anew because c still refers to the previous number's object, which may be gone once
    // its last device has left.
    TCate& shared = CommOf();
    shared.SetBaudRate((TBaudRate)baud);
    shared.SetParity((TParity)parity);
    shared.SetDatabits((TDataBits)data);
    shared.SetStopbits((TStopBits)stop);
    ParseFrameTexts();
    if (IsReceiveMode(Mode)) OutputCount = 1;
    PropagateBaseAddress();  // the stored COM number reaches the ports at once
  }
}

// ---- the eight classes -----------------------------------------------------------------------

#define QD_COM_ROW(cls, order, prefix, de, en, fr, lde, len, lfr)                         \
  const TDeviceClass cls::Row{                                                            \
      .Name = #cls,                                                                       \
      .TypeName = {"COM\r" de, "COM\r" en, "COM\r" fr},                                   \
      .LibraryPage = "com.bib",                                                           \
      .Prefix = prefix,                                                                   \
      .Label = {lde, len, lfr},                                                           \
      .DeviceName = {"serielle Schnittstelle", "Serial interface", "Interface s\xE9rie"}, \
      .HelpContext = 41000,                                                               \
      .Create = &ConstructDevice<cls>,                                                    \
      .LibraryOrder = order,                                                              \
  };

// The number is the place in the library, not the mode: sending a string is mode 6 but stands
// fourth.
QD_COM_ROW(TComByteSenden, 1, "CBS", "Byte senden", "Send byte", "Envoyer octet", "Byte senden",
           "Send byte", "Envoyer octet")
QD_COM_ROW(TComBytefolgeSenden, 2, "CTS", "Bytefolge senden", "Send sequence",
           "Envoyer s\xE9quence", "Bytefolge senden", "Send sequence", "Envoyer s\xE9quence")
QD_COM_ROW(TComZahlSenden, 3, "CVS", "Zahl senden", "Send value", "Envoyer valeur", "COM", "COM",
           "COM")
QD_COM_ROW(TComByteEmpfangen, 5, "CRB", "Byte empfangen", "Receive byte", "Recevoir octet",
           "Byte empfangen", "Receive byte", "Recevoir octet")
QD_COM_ROW(TComZahlEmpfangen, 6, "CRV", "Zahl empfangen", "Receive value", "Recevoir valeur", "COM",
           "COM", "COM")
QD_COM_ROW(TComControl, 8, "OCTR", "RTS / DTR", "RTS / DTR", "RTS / DTR", "OCTR", "OCTR", "OCTR")
QD_COM_ROW(TComStringSenden, 4, "$CS", "String senden", "Send string", "Envoyer string", "COM",
           "COM", "COM")
QD_COM_ROW(TComStringEmpfangen, 7, "$CR", "String empfangen", "Receive string", "Recevoir string",
           "COM", "COM", "COM")
#undef QD_COM_ROW

TComByteSenden::TComByteSenden() : TComInterface(Row, cmSendByte) {}
TComBytefolgeSenden::TComBytefolgeSenden() : TComInterface(Row, cmSendSequence) {}
TComZahlSenden::TComZahlSenden() : TComInterface(Row, cmSendValue) {}
TComByteEmpfangen::TComByteEmpfangen() : TComInterface(Row, cmReceiveByte) {}
TComZahlEmpfangen::TComZahlEmpfangen() : TComInterface(Row, cmReceiveValue) {}
TComControl::TComControl() : TComInterface(Row, cmControl) {}
TComStringSenden::TComStringSenden() : TComInterface(Row, cmSendString) {}
TComStringEmpfangen::TComStringEmpfangen() : TComInterface(Row, cmReceiveString) {}

std::span<const TDeviceClass* const> ComBlockTable() {
  // Element i is the class of mode i, so a new entry must keep to the numbering of TComMode. The
  // array is static because the returned span only points at it.
  static const TDeviceClass* const rows[] = {&TComByteSenden::Row,    &TComBytefolgeSenden::Row,
                                             &TComZahlSenden::Row,    &TComByteEmpfangen::Row,
                                             &TComZahlEmpfangen::Row, &TComControl::Row,
                                             &TComStringSenden::Row,  &TComStringEmpfangen::Row};
  return rows;
}

void RegisterComBlocks(TDeviceClassRegistry& registry) { registry.Register(ComBlockTable()); }

#pragma once
// Blocks that send and receive on a COM port without a device driver.
//
// One device class does all of it in eight modes; a thin class per mode fixes the mode and gives
// the block its designator, caption and label:
//   0 a byte from eight logic inputs      4 a number ended by a sync sequence
//   1 one of 256 byte sequences            5 the RTS and DTR lines
//   2 a formatted number                   6 a text
//   3 one byte onto eight logic outputs    7 a text ended by a sync sequence
// Sending happens on the falling edge of the "|SND" input, framed by the prefix and suffix
// sequences. Receiving is armed by the falling edge of the "|CK" input (block input 0, which has
// no channel of its own) and reported by the "BSY" output; the bytes are read from the next step
// on. Everything runs on the GUI thread through the device's shared port object.
#include <string>
#include <vector>

#include "comm/Io_srial.h"
#include "services/Formats.h"
#include "services/Helpers.h"

class TByte_Dlg;

enum TComMode : uint8_t {
  cmSendByte = 0,
  cmSendSequence = 1,
  cmSendValue = 2,
  cmReceiveByte = 3,
  cmReceiveValue = 4,
  cmControl = 5,
  cmSendString = 6,
  cmReceiveString = 7,
};
inline bool IsReceiveMode(int mode) {
  return mode == cmReceiveByte || mode == cmReceiveValue || mode == cmReceiveString;
}

// ---- ports ---------------------------------------------------------------------------------

// Adds the send clock channel "|SND" (an output of the device).
void AddSendClockPin(TIOPort& port);

class TComByteOutPort : public TSerialDOutPort {
public:
  TComByteOutPort();
  void MachEsJetzt() override;
  void RecordFields(TRecordFields& f) override;
};

class TComBytefolgeOutPort : public TSerialDOutPort {
public:
  TComBytefolgeOutPort();
  // [0] the grid heading, [1 + n] the sequence sent for input pattern n.
  std::vector<std::string> Sequences;
  void MachEsJetzt() override;
  void RecordFields(TRecordFields& f) override;
};

class TComZahlOutPort : public TSerialDOutPort {
public:
  TComZahlOutPort();
  TFormat Format;
  // Only records of old layouts use these.
  uint8_t LegacyOptions = 1;
  int32_t LegacyFloatDigits = 5, LegacyFixedDigits = 5, LegacyDecimals = 3;
  void MachEsJetzt() override;
  void RecordFields(TRecordFields& f) override;
};

class TComStringOutPort : public TSerialDOutPort {
public:
  TComStringOutPort();
  void MachEsJetzt() override;
};

class TComControlPort : public TSerialDOutPort {
public:
  TComControlPort();
  void MachEsJetzt() override;
};

// A receiving port: armed by the clock, BSY high until the reception completes.
class TComInPort : public TSerialDInPort {
public:
  bool Armed = false;
  void SimStart() override;
  void Trigger() override;

protected:
  // Index of the "BSY" channel.
  int BusyPin() const { return PinCount() - 1; }
  void SetBusy(bool on) { Pins[(size_t)BusyPin()]->SetBool(on); }
  virtual void ClearReception() {}
};

class TComByteInPort : public TComInPort {
public:
  TComByteInPort();
  void MachEsJetzt() override;
  void RecordFields(TRecordFields& f) override;
};

// Collects bytes until the sync sequence arrives (number and text reception).
class TComSyncInPort : public TComInPort {
public:
  std::string SyncString = "13";  // byte notation
  std::string SyncBytes;          // its parse
  std::string Buffer;             // bytes of the reception in progress (at most 255)
  void ParseSync();
  void MachEsJetzt() override;
  void RecordFields(TRecordFields& f) override;

protected:
  void ClearReception() override { Buffer.clear(); }
  // The text received before the sync.
  virtual void Complete(const std::string& text) = 0;
};

class TComZahlInPort : public TComSyncInPort {
public:
  TComZahlInPort();

protected:
  void Complete(const std::string& text) override;
};

class TComStringInPort : public TComSyncInPort {
public:
  TComStringInPort();
  void SimStart() override;

protected:
  void Complete(const std::string& text) override;
};

// ---- the device ----------------------------------------------------------------------------

class TComInterface : public TSerialInterface {
public:
  TComInterface(const TDeviceClass& row, int mode);

  uint8_t Mode = cmReceiveByte;
  TByteBuffer PrefixBytes{}, SuffixBytes{};
  int PrefixCount = 0, SuffixCount = 0;
  bool LastClock = false;
  bool TriggerFired = false;
  bool SequencesEdited = false;
  std::string PrefixText, SuffixText;
  int SequenceDialogResult = 0;

  // Replaces the port by the one of `mode` and sets the suffix the mode starts with.
  void SetComMode(int mode);
  // Parses PrefixText and SuffixText again.
  void ParseFrameTexts();

  void SimStart() override;
  void SetPinValue(int index, Extended x) override;
  std::string GetPinShortName(int index) override;
  void MachEsJetzt() override;
  void getKonfigData() override;
  void setKonfigData() override;
  void RecordFields(TRecordFields& f) override;
  void PrepareInputNaming() override;
  // Receiving modes: the device's inputs are the receive port's channels, whatever OutputCount
  // says (it is 1 there for the clock, which has no channel).
  Extended GetInputValue(int index) override;
  std::string GetInputString(int index) override;
  int64_t GetInputStamp(int index) override;
  std::string GetInputShortName(int index) override;
  std::string GetInputName(int index) override;
  void SetInputUsed(int index, bool used) override;

  TIOPort& ModePort() { return *Ports.at(0); }

private:
  TPin* ReceiveChannel(int index);
  void Send(const uint8_t* bytes, int count);
};

class TComByteSenden : public TComInterface {
public:
  static const TDeviceClass Row;
  TComByteSenden();
};
class TComBytefolgeSenden : public TComInterface {
public:
  static const TDeviceClass Row;
  TComBytefolgeSenden();
};
class TComZahlSenden : public TComInterface {
public:
  static const TDeviceClass Row;
  TComZahlSenden();
};
class TComByteEmpfangen : public TComInterface {
public:
  static const TDeviceClass Row;
  TComByteEmpfangen();
};
class TComZahlEmpfangen : public TComInterface {
public:
  static const TDeviceClass Row;
  TComZahlEmpfangen();
};
class TComControl : public TComInterface {
public:
  static const TDeviceClass Row;
  TComControl();
  // The lines keep what the block sets: no line-setting defaults.
  void InitComm() override {}
};
class TComStringSenden : public TComInterface {
public:
  static const TDeviceClass Row;
  TComStringSenden();
};
class TComStringEmpfangen : public TComInterface {
public:
  static const TDeviceClass Row;
  TComStringEmpfangen();
};

// The eight classes, in mode order.
std::span<const TDeviceClass* const> ComBlockTable();
void RegisterComBlocks(TDeviceClassRegistry& registry);

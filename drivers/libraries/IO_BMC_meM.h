#pragma once
// The BMC meM modules and their USB twins, each through a control on a back-end library a user
// provides: meM-ADDA and USB-AD12 on "memadda.dll" and meM-ADfo on "memadfo.dll"
// (drivers/libraries/backends/memad.h), meM-PIO and USB-PIO on "mempio.dll" (backends/mempio.h).
// A device owns its control from construction to destruction, selects the module by its card
// number (the base address word, edited in hex) at every start, lets the control do its
// periodic work every 50 ms of a run and exchanges its ports' values in every step. Without a
// control the dialog only warns and the device does nothing.
#include <cstdint>
#include <memory>

#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"

class TComboProp;

// ---- the controls ----------------------------------------------------------------------------
// A call that fails answers false; the device reports nothing (the control's errors are off).

// The control of the analogue modules; the meM-ADfo's control has the same members.
class TmeMADDA {
public:
  virtual ~TmeMADDA() = default;
  virtual bool SetCardId(int32_t card) = 0;
  virtual bool Poll() = 0;
  virtual bool AnalogIn(int32_t channel, float& volts) = 0;
  virtual bool AnalogOut(int32_t channel, float volts) = 0;
  virtual bool DigitalIn(int16_t port, int32_t& bits) = 0;
  virtual bool DigitalOut(int16_t port, int32_t bits) = 0;
};
using TmeMADfo = TmeMADDA;

// The control of the 24-line modules. Direction groups: 1 port A, 2 port B, 3 and 4 the low
// and high half of port C.
class TmeMPIO {
public:
  virtual ~TmeMPIO() = default;
  virtual bool SetCardId(int32_t card) = 0;
  virtual bool Poll() = 0;
  virtual bool SetDirection(int32_t group, bool output) = 0;
  virtual bool DigitalIn(int16_t port, int32_t& bits) = 0;
  virtual bool DigitalOut(int16_t port, int32_t bits) = 0;
};

// A control on its back-end library, its errors disabled; nil when the library or one of its
// calls is missing, or the back end refuses to make it.
std::unique_ptr<TmeMADDA> CreatemeMADDA();
std::unique_ptr<TmeMADfo> CreatemeMADfo();
std::unique_ptr<TmeMPIO> CreatemeMPIO();

// ---- the analogue modules' ports ---------------------------------------------------------------

// "Analog IN1".."Analog IN16" / "AI1".., -5..5 V: every channel read in every step.
class TBMCMEMADDA_AIN : public TAInPort {
public:
  TBMCMEMADDA_AIN();
  void MachEsJetzt() override;
  TmeMADDA* Control = nullptr;
};
// "Analog OUT1" / "AO1", -5..5 V: sent (limited to the range) when it changed.
class TBMCMEMADDA_AOUT : public TAOutPort {
public:
  TBMCMEMADDA_AOUT();
  void SimStart() override;
  void MachEsJetzt() override;
  TmeMADDA* Control = nullptr;
  Extended LastSent = -99.0L;
};

// The digital input port of the analogue modules: `lines` bits of the control's port 1.
class TmeMDigitalIn : public TDInPort {
public:
  void MachEsJetzt() override;
  TmeMADDA* Control = nullptr;

protected:
  TmeMDigitalIn() { ClearPins(); }  // the module's lines come from the subclass
};
// The digital outputs of the analogue modules: the control's port 2, written on change.
class TmeMDigitalOut : public TDOutPort {
public:
  void SimStart() override;
  void MachEsJetzt() override;
  TmeMADDA* Control = nullptr;
  Word LastWritten = 0xFFFF;

protected:
  TmeMDigitalOut() { ClearPins(); }
};

class TBMCMEMADDA_DIN : public TmeMDigitalIn {
public:
  TBMCMEMADDA_DIN();
};
class TBMCMEMADDA_DOUT : public TmeMDigitalOut {
public:
  TBMCMEMADDA_DOUT();
};
class TBMCMEMADFO_Relais : public TmeMDigitalOut {
public:
  TBMCMEMADFO_Relais();
};
class TBMCMEMADFO_Opto : public TmeMDigitalIn {
public:
  TBMCMEMADFO_Opto();
};
class TBMCMEMADFO_AIN : public TBMCMEMADDA_AIN {};
class TBMCMEMADFO_AOUT : public TBMCMEMADDA_AOUT {};

// ---- the devices -----------------------------------------------------------------------------

// What every meM device does alike: the card number row, the missing-driver warning, the 50 ms
// rhythm of the control's periodic call.
class TBMCmeMDevice : public TIOInterface {
public:
  explicit TBMCmeMDevice(const TDeviceClass& row);
  static const TFieldTable<TBMCmeMDevice>& Fields();
  const TDriverFields* ClassFields() const override;
  // The library is there when the back end made the device's control.
  bool LoadLibrary() override;
  void SimStart() override;
  void MachEsJetzt() override;

  uint32_t LastTick = 0;  // the 32-bit tick count of the last periodic call

protected:
  virtual bool HasControl() const = 0;
  virtual void SelectCard() = 0;
  virtual void Poll() = 0;
  // False while the device must not step (the PIO without a card number).
  virtual bool MayStep() const { return true; }
};

// meM-ADDA: 16 analogue inputs, one analogue output, four digital inputs and outputs.
class TBMCMEMADDA : public TBMCmeMDevice {
public:
  static const TDeviceClass Row;
  TBMCMEMADDA();
  ~TBMCMEMADDA() override;
  TmeMADDA* Control() const { return control_.get(); }

protected:
  explicit TBMCMEMADDA(const TDeviceClass& row);
  bool HasControl() const override { return control_ != nullptr; }
  void SelectCard() override;
  void Poll() override;

private:
  std::unique_ptr<TmeMADDA> control_;
};

// USB-AD12: the meM-ADDA's USB twin.
class TBMC_USB_AD12 : public TBMCMEMADDA {
public:
  static const TDeviceClass Row;
  TBMC_USB_AD12();
};

// meM-ADfo: eight relays, eight opto inputs, 16 analogue inputs and one analogue output.
class TBMCMEMADFO : public TBMCmeMDevice {
public:
  static const TDeviceClass Row;
  TBMCMEMADFO();
  ~TBMCMEMADFO() override;
  TmeMADfo* Control() const { return control_.get(); }

protected:
  bool HasControl() const override { return control_ != nullptr; }
  void SelectCard() override;
  void Poll() override;

private:
  std::unique_ptr<TmeMADfo> control_;
};

// ---- the 24-line modules ------------------------------------------------------------------

// A port of the meM-PIO: its direction comes from its bit of the device's mode word.
class TMEMPIOPort : public TIOPort {
public:
  virtual void SetAsInput();
  virtual void SetAsOutput();
  void SimStart() override;
  TmeMPIO* Control = nullptr;
  Word LastWritten = 0;
  const uint8_t ModeBit;      // set in the mode word: the port is an input
  const int32_t DirGroup;     // the control's direction group
  const int16_t ControlPort;  // the control's port number

protected:
  TMEMPIOPort(uint8_t modeBit, int32_t dirGroup, int16_t controlPort);
  // The port name and the pins' short names for the direction.
  virtual void NameByDirection(bool input) = 0;

private:
  void SetDirection(bool input);
};

// Port A or B: eight lines.
class TMEMPIOBytePort : public TMEMPIOPort {
public:
  void MachEsJetzt() override;

protected:
  TMEMPIOBytePort(char letter, uint8_t modeBit, int32_t dirGroup, int16_t controlPort);
  void NameByDirection(bool input) override;

private:
  char letter_;
};
class TMEMPIOPortA : public TMEMPIOBytePort {
public:
  TMEMPIOPortA() : TMEMPIOBytePort('A', 0x10, 1, 1) {}
};
class TMEMPIOPortB : public TMEMPIOBytePort {
public:
  TMEMPIOPortB() : TMEMPIOBytePort('B', 0x02, 2, 2) {}
};

// A half of port C.
class TMEMPIOPortCHalf : public TMEMPIOPort {
protected:
  TMEMPIOPortCHalf(bool high, uint8_t modeBit, int32_t dirGroup);
  void NameByDirection(bool input) override;
  bool high_;
};
// Lines C0..C3: read as input; as output it only keeps its bits for the high half to write.
class TMEMPIOPortCL : public TMEMPIOPortCHalf {
public:
  TMEMPIOPortCL() : TMEMPIOPortCHalf(false, 0x01, 3) {}
  void MachEsJetzt() override;
  Word LowNibble = 0;  // its last output bits
};
// Lines C4..C7: writes the whole of port C once a step, its own output bits (none while it is
// an input) with the low half's.
class TMEMPIOPortCH : public TMEMPIOPortCHalf {
public:
  TMEMPIOPortCH() : TMEMPIOPortCHalf(true, 0x08, 4) {}
  void MachEsJetzt() override;
  TMEMPIOPortCL* Low = nullptr;
};

// meM-PIO: 24 lines in four direction groups, set by an 8255-style mode word.
class TBMCMEMPIO : public TBMCmeMDevice {
public:
  static const TDeviceClass Row;
  static constexpr int kDefaultMode = 0x8A;  // A output, B input, C low output, C high input
  TBMCMEMPIO();
  ~TBMCMEMPIO() override;
  static const TFieldTable<TBMCMEMPIO>& Fields();
  void getKonfigData() override;
  void setKonfigData() override;
  void RecordFields(TRecordFields& f) override;
  // Every port takes the card number and its direction from the mode word.
  void PropagateBaseAddress() override;
  TmeMPIO* Control() const { return control_.get(); }
  TMEMPIOPort& Port(int i) const { return static_cast<TMEMPIOPort&>(*Ports[(size_t)i]); }

  int Mode = kDefaultMode;

protected:
  explicit TBMCMEMPIO(const TDeviceClass& row);
  bool HasControl() const override { return control_ != nullptr; }
  bool MayStep() const override { return BaseAddress != 0; }
  void SelectCard() override;
  void Poll() override;

private:
  void ApplyKonfigDirections();
  std::unique_ptr<TmeMPIO> control_;
  TComboProp* combos_[4] = {};  // while the dialog shows them
};

// USB-PIO: the meM-PIO's USB twin.
class TBMCUSBPIO : public TBMCMEMPIO {
public:
  static const TDeviceClass Row;
  TBMCUSBPIO();
};

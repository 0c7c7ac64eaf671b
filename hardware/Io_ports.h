#pragma once
// The hardware model: a device (`TIOInterface`) owns ports (`TIOPort`) that own channels (`TPin`).
//
// Writing a device driver
// -----------------------
// A driver is a `TIOInterface` subclass described by one `TDeviceClass` row (hardware/DeviceClass.h:
// class name = file key, prefix, texts in three languages, help context, factory). Its constructor
// builds its ports and nothing else:
//
//   TMyDevice::TMyDevice() : TIOInterface(Row) {
//     AddPort<TDOutPort>();                      // or a port class of its own
//     AddPort<TMyInPort>();
//   }
//
// The base keeps the rest in step (`Settle`, run before the device is next used): the ports
// take the device's address (plus their `AddressOffset`; a port with an address of its own sets
// `KeepsOwnAddress`) after construction and when OK changed it (a record read keeps the
// addresses it holds), and the flat pin list the block sees is rebuilt after construction,
// after a read, after OK and whenever a port's channel list changes. A block input count the
// driver sets itself (`OutputCount`) stays.
//
// and overrides only what its device does differently:
//   - `MachEsJetzt` of its ports (or of the device): one step of device I/O; wait only through
//     `Delay`, which keeps the circuit stepping;
//   - its fields declared once (services/FieldBinding.h): a static `Fields()` table with its
//     dialog layout (`.Shown({{"Address", Section("Optionen"), ...}})`), handed to the bases by
//     `ClassFields()` (`return DriverFields<TMyDevice>();`): the base records the table after
//     its own fields and adds the layout's rows to the dialog after its own. A dialog with more
//     than rows (change handlers, rows of a port) keeps a `getKonfigData` (base first) that adds
//     them with `AddKonfigRow(Fields(), "Name")`; the pin editor shows every port unless it
//     calls `SetPinEditorPorts(...)`. The base `setKonfigData` checks those rows after OK and
//     sets them in row order; Cancel sets nothing. A driver overrides `setKonfigData` (base
//     first) only for what follows the values;
//   - `SetPortAccess` (register drivers: `NT40().GrantPortRange` of their register block);
//   - `RecordFields` when its record is more than its table (call the base first; test
//     `ReadVersion` for fields of later layouts; apply what was read when `f.Reading()`);
//   - `UpdateInfo`, `WriteIni` / `ReadIni` when its Part gives other lines or keys.
// Everything else is done here once: the record with its versioned names, the configuration
// snapshot that Cancel restores (so no driver writes its own undo), the flattening of channels
// into the block's pin list, the routing of block pins to port channels, used flags, the
// busy wait, start and stop with the port-I/O permission service, and faults (`ReportFault`:
// the hardware block shows the text once per run on the status line, D44).
//
// Devices are registered by their rows in `DeviceClasses()` (hardware/DeviceClass.h); the
// hardware block creates them from the class name stored in its record.
//
// Everything here runs on the GUI thread.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "services/FieldBinding.h"
#include "services/Helpers.h"  // HexToWord
#include "services/ValueStream.h"
#include "services/Globals.h"

class TPropDialog;
class TPropSheet;
class TIniFile;
class TRecordFields;
struct TDeviceClass;
class TIOPort;
class TIOInterface;

// What a port's or a device's `ClassFields()` hands its bases (DriverFields<C>()): the class's
// field table, and the class whose getKonfigData it inherits (the table's rows follow that one's).
struct TDriverFields {
  const TClassFields<TIOPort>& Table;
  std::type_index DialogAfter;
};

using Word = uint16_t;

// ---- utilities of every driver ------------------------------------------------------------

// HexToWord (address texts) is in services/Helpers.h.
// x rounded to `digits` significant digits (1..11; other digits, or x = 0, give x).
Extended RoundSignificant(int digits, Extended x);
// Folds one byte into a CRC-16 with the reflected polynomial $A001 (Modbus RTU starts at $FFFF).
void Crc16Update(uint8_t data, Word& crc);
// Warning that the vendor's driver is missing, titled `caption`.
void ShowDriverMissing(const std::string& caption);
// The text ShowDriverMissing shows in the current language.
std::string DriverMissingText();
// ShowDriverMissing shows its warning (title, text) on the desktop (services/Desktop.h).
// A device's own message box (title, text, OK only), shown the same way.
void ShowDeviceMessage(const std::string& caption, const std::string& text);

// Four-digit upper-case hex ("0378").
std::string HexWord(Word value);

// ---- globals -----------------------------------------------------------------------------

// "Board #0" .. "Board #127", built by the first device configuration.
const std::vector<std::string>& BoardNames();
bool BoardNamesBuilt();
// Busy waits let pending window messages run through the desktop (`Desktop().ProcessMessages()`)
// and give it a turn in each round (`Desktop().BusyWaitTurn()`, also while window messages are
// off), where simulated time moves on.

// ---- one channel -------------------------------------------------------------------------

class TPin {
public:
  TPin() = default;

  int Version = 1;
  std::string Name;       // long name, shown in the pin editor ("Bit 0")
  std::string ShortName;  // drawn on the block ("DO0"); "$" string channel, "|" edge, "/" low
  std::string Text;       // value of a "$" channel
  int PortIndex = 0;      // flattened copies: the owning port's index in the device
  int PinIndex = 0;       // flattened copies: the channel's index in its port
  Extended RangeMin = 0, RangeMax = 0;
  bool RangeEditable = false;
  Extended Value = 0;
  // Driver-private: last value, logic state and text sent to the device; never touched here.
  Extended LastValue = 0;
  uint8_t LastState = 0;
  std::string LastText;
  Word RawMin = 0, RawMax = 0;
  Extended Factor = 1.0L, Offset = 0;
  uint8_t IsOutput = 0;  // 1: the device outputs it (a block input feeds it)
  std::array<uint8_t, 3> Options{};
  std::array<int32_t, 11> Settings{};
  std::vector<Extended> History;  // newest first
  int HistoryLength = 0;          // 3: GetValue is the median of the last three writes
  bool Used = false;              // its block pin is wired
  int64_t Stamp = 0;              // counter reading of the last SetValue / SetRaw

  // Copies the description and configuration (not the value, text, indexes, history, used flag,
  // stamp or the driver-private fields).
  void Assign(const TPin& source);
  Extended Resolution() const { return (RangeMax - RangeMin) / ((Extended)RawMax - RawMin); }
  Word GetRaw() const;
  void SetRaw(Word raw);
  void SetValue(Extended x);
  Extended GetValue() const;
  void SetBool(bool b) { SetValue(b ? 5.0L : 0.0L); }
  bool GetBool() const { return GetValue() > 2.5L; }
  int64_t GetRounded() const;

  // The pin record. Reading with `full` false reads the stored names and drops them.
  void RecordFields(TRecordFields& f, bool full = true);
  void Write(TStream& stream, TWriter& writer);
  void Read(TStream& stream, TReader& reader, bool full);
};

// Splits a stored name field at the first "^": name part and layout version (0 without "^").
// A version that is no decimal integer is a read error.
void SplitVersionedName(const std::string& field, std::string& name, int& version);
// The name as it is stored: every "^" made a blank (in `name` itself), then "^" + version.
std::string VersionedName(std::string& name, int version);

// ---- a port: a group of channels -----------------------------------------------------------

class TIOPort {
public:
  TIOPort();
  virtual ~TIOPort();
  TIOPort(const TIOPort&) = delete;
  TIOPort& operator=(const TIOPort&) = delete;

  uint8_t IsInput = 0;         // set through SetIsInput
  uint8_t StandaloneMode = 0;  // set by the block before the dialog is built
  uint8_t RuntimeMode = 0;     // the same: the simulation runs
  std::vector<std::string> Info;
  std::vector<std::unique_ptr<TPin>> Pins;
  Word BaseAddress = 0;  // port base, COM number, device index...; 0 = none
  std::string Name;
  uint8_t Running = 0;           // between SimStart and SimStop
  uint8_t Busy = 0;              // inside Delay
  std::function<void()> OnIdle;  // the board's step while the simulation runs
  uint8_t NoMessages = 0;        // Delay does not let window messages run
  int StreamVersion = 1;         // layout version written after "^"; drivers raise it
  int ReadVersion = 0;           // layout version of the last record read
  int64_t IntervalMark = 0;
  int UsedPinCount = 0;
  // Where the port sits from its device's address (a register block's later registers).
  Word AddressOffset = 0;
  // The port's address is its own (a channel or counter number): the device leaves it alone.
  bool KeepsOwnAddress = false;

  // ---- the virtual operations, in the order of the model ----
  virtual int PinCount() const;
  virtual void MachEsJetzt();
  // Unguarded: the index must be valid (checked in debug builds, ignored otherwise).
  virtual void SetPinValue(int index, Extended x);
  virtual void SetPinString(int index, const std::string& text);
  virtual Extended GetPinValue(int index);
  // Guarded: 0, empty or stamp 0 outside the list.
  virtual Extended GetInputValue(int index);
  virtual std::string GetInputString(int index);
  virtual int64_t GetInputStamp(int index);
  virtual void ResetPins();
  virtual void setKonfigData();
  virtual void getKonfigData();
  // The record as a field list (services/RecordFields.h): written, read, listed by the dump and
  // taken as the configuration snapshot. Drivers override this (base first) for fields of their
  // own; writeToStream and readFromStream run it.
  virtual void RecordFields(TRecordFields& f);
  void writeToStream(TStream& stream, TWriter& writer);
  void readFromStream(TStream& stream, TReader& reader);
  virtual void ClearPins();
  virtual void SimStart();
  virtual void SimStop();
  virtual void PrepareHardware();
  virtual void UpdateInfo();
  virtual void Trigger();
  virtual int SetPortAccess();
  virtual void SetPinUsed(int index, bool used);
  virtual void SetInputUsed(int index, bool used);
  // Devices whose name is the user's choice (a meter, a connection) take the stored name when a
  // record is read; every other port keeps the name its constructor gave.
  virtual bool ReadsStoredName() const { return false; }
  // The class's own fields (services/FieldBinding.h): its static `Fields()` table, laid out by
  // `.Shown({...})`. The base whose RecordFields the class inherits records them at its end; a
  // device's dialog shows their rows after the rows of the base whose getKonfigData it inherits,
  // and the base `setKonfigData` sets them. Base: none. The levels are those of the class named in
  // DriverFields: a class below that writes its own RecordFields or getKonfigData names itself in
  // its own ClassFields.
  //   const TDriverFields* TMyDevice::ClassFields() const { return DriverFields<TMyDevice>(); }
  virtual const TDriverFields* ClassFields() const { return nullptr; }

  // ---- the rest ----
  void SetIsInput(bool value);
  // Appends a channel (value 0, stamped; raw range 0..255; direction not set) and returns it.
  TPin& AddPin(const std::string& name, const std::string& shortName, Extended rangeMin,
               Extended rangeMax, bool rangeEditable);
  int CountUsedPins();
  // Busy wait of |ms| milliseconds. ms > 0 keeps the circuit stepping (OnIdle) and lets window
  // messages run; ms < 0 only waits. Returns at once when the port is not running, and ends
  // when the simulation stops.
  void Delay(double ms);
  void SetPinsFromBits16(Word bits);
  void SetPinsFromBits32(int32_t bits);
  Word GetPinBits16() const;
  int32_t GetPinBits32() const;
  // True (and the mark moved to now) when more than ms milliseconds passed since the mark.
  bool IntervalElapsed(uint32_t ms);

  // ---- register ports (BaseAddress is a port address) ----
  // Addresses below this mean "no card set": register ports then touch nothing.
  static constexpr Word kNoAddressBelow = 255;
  bool HasAddress() const { return BaseAddress >= kNoAddressBelow; }
  // One access at BaseAddress + offset (refused, EPortIoError, outside the granted ports).
  uint8_t In8(Word offset) const;
  void Out8(Word offset, uint8_t value) const;
  uint16_t In16(Word offset) const;
  void Out16(Word offset, uint16_t value) const;

protected:
  // The end of the RecordFields of class `level`: records the class fields of a class below it
  // that inherits that RecordFields. A base that writes its own RecordFields ends with it.
  void RecordClassFields(std::type_index level, TRecordFields& f);
  // The channel at a flattened or port index; nil outside (a debug build stops there).
  TPin* PinAt(int index) const;
  // The channel list changed: the device rebuilds its flat list before it is next used.
  void ChannelsChanged();

private:
  friend class TIOInterface;
  TIOInterface* device_ = nullptr;  // the device that added the port (AddPort)
};

// ---- the standard ports --------------------------------------------------------------------

// Eight digital outputs "Bit 0".."Bit 7" / "DO0".."DO7", 0..5.0.
class TDOutPort : public TIOPort {
public:
  TDOutPort();
};
// Eight digital inputs "Bit 0".."Bit 7" / "DI0".."DI7".
class TDInPort : public TIOPort {
public:
  TDInPort();
};
// Analogue outputs and inputs; the driver adds the channels.
class TAOutPort : public TIOPort {
public:
  TAOutPort();
};
class TAInPort : public TIOPort {
public:
  TAInPort();
};

// ---- a device ------------------------------------------------------------------------------

class TIOInterface : public TIOPort {
public:
  // A device of the given class row (hardware/DeviceClass.h): its name, texts and help context
  // come from the row.
  explicit TIOInterface(const TDeviceClass& row);
  // The bare interface (the block made from "TBTHardware" names it before its record is read).
  TIOInterface();
  ~TIOInterface() override;

  const TDeviceClass& Class() const { return *class_; }
  // The class name: the key of the device in the hardware block's record.
  std::string_view ClassName() const;

  std::vector<std::unique_ptr<TIOPort>> Ports;
  int OutputCount = 8;  // flattened entries the device outputs = block inputs
  int HelpContext = 35500;
  // The configuration dialog while it exists (made by CreateKonfigDialog, freed by the block).
  std::unique_ptr<TPropDialog> KonfigDialog;

  // ---- TIOPort ----
  int PinCount() const override;
  void MachEsJetzt() override;
  void SetPinValue(int index, Extended x) override;
  void SetPinString(int index, const std::string& text) override;
  Extended GetPinValue(int index) override;
  Extended GetInputValue(int index) override;
  std::string GetInputString(int index) override;
  int64_t GetInputStamp(int index) override;
  void ResetPins() override;
  void setKonfigData() override;
  void getKonfigData() override;
  void RecordFields(TRecordFields& f) override;
  void SimStart() override;
  void SimStop() override;
  void UpdateInfo() override;
  void Trigger() override;
  void SetPinUsed(int index, bool used) override;
  void SetInputUsed(int index, bool used) override;

  // ---- added by the device ----
  virtual std::string GetInputName(int index);
  virtual std::string GetPinName(int index);
  virtual std::string GetInputShortName(int index);
  virtual std::string GetPinShortName(int index);
  virtual void RebuildPinList();
  // Shows the dialog; Cancel restores the configuration (RestoreKonfig). While the library is
  // missing, the row's `LibraryGuard` decides (hardware/DeviceClass.h); a dialog not shown
  // restores the configuration too.
  virtual int ShowKonfigDialog();
  virtual std::unique_ptr<TPropDialog> CreateKonfigDialog();
  virtual void RestoreKonfig();
  virtual void PropagateBaseAddress();
  virtual void ClearSubPorts();
  virtual void WriteIni(TIniFile& ini, const std::string& section);
  virtual void ReadIni(TIniFile& ini, const std::string& section);
  // Before the block names its inputs: a device whose input count depends on its mode (the COM
  // blocks' receiving modes) sets OutputCount here.
  virtual void PrepareInputNaming() {}
  virtual std::string Praefix();
  virtual std::string BiboName();
  virtual std::string Beschriftung();

  int InputPinCount();

  // Appends a new port of class P (constructed with `args`) to Ports and returns it.
  template <class P, class... A>
  P& AddPort(A&&... args) {
    auto port = std::make_unique<P>(std::forward<A>(args)...);
    P& ref = *port;
    ref.device_ = this;
    Ports.push_back(std::move(port));
    addressStale_ = pinsStale_ = true;
    return ref;
  }
  // The same for a port made elsewhere (a factory's).
  template <class P>
  P& AddPort(std::unique_ptr<P> port) {
    P& ref = *port;
    ref.device_ = this;
    Ports.push_back(std::move(port));
    addressStale_ = pinsStale_ = true;
    return ref;
  }

  // Hands the address to the ports and rebuilds the flat pin list where either is out of date
  // (see above). Every use of the device runs it first; a driver never needs to.
  void Settle();

  // ---- what drivers use in their dialog ----
  // The rows of the open configuration dialog.
  TPropSheet& KonfigSheet();
  // Adds the dialog row of field `name` of the driver's table to the open dialog (`D` is the
  // driver's class). After OK the base `setKonfigData` checks every such row, then calls the
  // setters in row order; Cancel (RestoreKonfig) drops them. The row returned may get an
  // OnChange handler.
  template <class D>
  TProp& AddKonfigRow(const TFieldTable<D>& table, std::string_view name) {
    return konfigRows_.Add(KonfigSheet(), static_cast<D&>(*this), table, name);
  }
  // The same for a combo whose entries the driver lists when the dialog opens (the devices
  // found, shown as they stand).
  template <class D>
  TProp& AddKonfigRow(const TFieldTable<D>& table, std::string_view name,
                      std::vector<std::string> items) {
    return konfigRows_.For(static_cast<D&>(*this), table)
        .Add(KonfigSheet(), name, std::move(items));
  }
  // The row of a field of a part of the device (one of its ports), set with the device's rows.
  template <class P>
  TProp& AddKonfigRow(P& part, const TFieldTable<P>& table, std::string_view name) {
    return konfigRows_.Add(KonfigSheet(), part, table, name);
  }
  // The address every port of the device takes (the setter of address fields).
  Word Address() const { return BaseAddress; }
  void SetAddress(Word address) {
    BaseAddress = address;
    PropagateBaseAddress();
  }
  // The address row of a register driver: a hex row (four digits, 50 pixels) captioned
  // Translate(key) + suffix, bound to the device's address; after OK the base `setKonfigData`
  // sets it with the other rows and hands it to the ports. `key` and `suffix` are literals.
  void AddAddressRow(const char* key = "Basisadresse", const char* suffix = " [hex]");
  // The table of a register driver whose dialog is the address row alone (the row AddAddressRow
  // makes by default), for its ClassFields: `DriverFields<TMyCard, &TIOInterface::AddressFields>()`.
  static const TFieldTable<TIOInterface>& AddressFields();
  // SetPortAccess of a register driver: BaseAddress .. BaseAddress + lastOffset. A device
  // without an address asks for nothing (it touches no port, so it has nothing to be refused).
  int GrantRegisters(Word lastOffset);
  // The field "Address" of a driver D's table: the device's address, set on every port. The
  // record keeps it in the port's own fields; give it the driver's row:
  //   AddressField<TLPTInterface>().HexRow("Adresse").Suffix(" [LPT]")
  template <class D>
  static TField<D> AddressField() {
    return TFieldOf<D>::DialogOnly("Address", &TIOInterface::Address, &TIOInterface::SetAddress);
  }
  // ---- the vendor library (the row's `Library`, `LibraryGuard` and `LibraryCaption`) ----
  // Loads the device's library, again after a failed load: whether it is there. Base: the row's
  // library, true for a row without one. A device whose library follows its configuration (a
  // card type) or that runs on a control of its own overrides this; the row's guard then
  // follows it.
  virtual bool LoadLibrary();
  // LoadLibrary, and the driver-missing warning when it fails, captioned with the row's
  // `LibraryCaption` (else the device's name) or with `caption`. A driver calls it where its
  // device announces a missing library besides the dialog (at start); the dialog's guard is
  // the base's (ShowKonfigDialog).
  bool LoadLibraryOrWarn();
  bool LoadLibraryOrWarn(const std::string& caption);

  // The pin editor of the pin dialog shows these ports (all of the device's when empty).
  void SetPinEditorPorts(std::vector<TIOPort*> ports = {});
  bool HasKonfigSnapshot() const { return konfigSnapshot_ != nullptr; }

  // ---- faults (D44) ----
  // Records a fault for the block to show on the status line; the first one of a run counts.
  void ReportFault(const std::string& text);
  // The recorded fault, cleared; empty when none.
  std::string TakeFault();
  bool HasFault() const { return !fault_.empty(); }
  // The device cannot reach its hardware in this run (its ports could not be enabled): the
  // hardware block does not step it. Cleared at every start.
  bool Inert() const { return inert_; }
  void SetInert(const std::string& reason);
  // The port-I/O back end that served the device's ports at its last start, or why none did
  // (empty when it asked for no ports).
  const std::string& PortAccessText() const { return accessText_; }

protected:
  // The end of the getKonfigData of class `level`: adds the rows of the class fields of a class
  // below it that inherits that getKonfigData. A base that writes its own getKonfigData ends
  // with it.
  void AddClassRows(std::type_index level);
  // Adds the line naming the port-I/O back end to Info (when the device asked for ports).
  void AddPortAccessInfo();

private:
  void TakeSnapshot();
  friend class TIOPort;
  bool addressStale_ = true;   // the ports have not taken the device's address since it changed
  bool pinsStale_ = true;      // the flat pin list does not follow the ports' channels
  bool addressCheck_ = false;  // after OK: the ports take the address if the dialog changed it
  Word konfigAddress_ = 0;     // the address when the dialog opened
  int computedOutputs_ = 8;    // OutputCount as the last rebuild counted it (the default before)
  const TDeviceClass* class_;
  TRowGroup konfigRows_;  // the rows of AddKonfigRow while the dialog is open
  // The binding of the address row, made for its caption.
  std::unique_ptr<TFieldTable<TIOInterface>> addressRow_;
  std::unique_ptr<TMemoryStream> konfigSnapshot_;
  std::string fault_;
  bool inert_ = false;
  std::string accessText_;
};

// The class fields of port or device class C (its static `Fields()`, or the table function
// `Table`), for its override of TIOPort::ClassFields.
template <class C, auto Table = nullptr>
const TDriverFields* DriverFields() {
  static const TDriverFields fields{
      kClassFieldsOf<C, TIOPort, Table>,
      typeid(typename fieldbinding::MemberOf<decltype(&C::getKonfigData)>::Class)};
  return &fields;
}

/*
 * Gives a circuit clocked access to a single register. The device keeps the clock for itself and
 * passes data inputs on to the pins; a falling clock edge only marks an access as pending. The
 * next device step clears the mark and runs the data port once, which reads or writes all its bits
 * together. OutputCount must be raised to the block's input count after construction, loading and
 * configuration, or the clock input would not be counted.
 */
#include "drivers/port/Io_rport.h"

#include "services/RecordFields.h"
#include "services/Translate.h"

// ---- the data port ----

TRawDataPort::TRawDataPort(bool write, int bits, const char* frenchBit)
    : write_(write), bits_(bits) {
  Name = ByLanguage("Daten", "Data",
                    "Donn\xE9"
                    "es");
  ClearPins();
  for (int n = 0; n < bits; ++n)
    AddPin(ByLanguage("Bit ", "Bit ", frenchBit) + std::to_string(n), "D" + std::to_string(n), 0,
           5.0L, false);
  SetIsInput(!write);
}

void TRawDataPort::MachEsJetzt() {
  if (!HasAddress()) return;
  if (write_) {
    if (bits_ == 16) Out16(0, GetPinBits16());
    else Out8(0, uint8_t(GetPinBits16() & 0xFF));
  } else {
    // An 8-bit read fills the low eight bits, which match the eight pins made for that width.
    SetPinsFromBits16(bits_ == 16 ? In16(0) : In8(0));
  }
}

// ---- the devices ----

TRawPortBase::TRawPortBase(const TDeviceClass& row, bool write, int bits)
    : TIOInterface(row), write_(write), bits_(bits) {}

void TRawPortBase::SetPinValue(int index, Extended x) {
  if (index == ClockIndex()) {
    // Levels above 2.5 count as high, and only a change of level is acted on, so a steady clock
    // triggers nothing.
    bool high = x > 2.5L;
    if (high != (ClockHigh != 0)) {
      ClockHigh = high;
      // The access waits for the device step, so data inputs set after the clock but before that
      // step are still written. Several falling edges before one step give one access.
      if (!high) AccessPending = 1;  // a falling edge
    }
    return;
  }
  // A reading device ignores every index but the clock; an 8-bit writer takes 0..7 as data and 8
  // as the clock.
  if (write_ && index >= 0 && index < bits_) TIOInterface::SetPinValue(index, x);
}

std::string TRawPortBase::GetPinShortName(int index) {
  if (index == ClockIndex()) return "|CK";
  if (!write_) return std::string();
  return TIOInterface::GetPinShortName(index);
}

void TRawPortBase::MachEsJetzt() {
  if (!AccessPending) return;
  AccessPending = 0;
  // Calls the data port directly, so the register is touched only when an edge is pending.
  Ports[0]->MachEsJetzt();
}

void TRawPortBase::SimStart() {
  // Starting from low means a clock that is already low makes no edge, and an access left over
  // from the last run is dropped.
  ClockHigh = 0;
  AccessPending = 0;
  TIOInterface::SimStart();
}

void TRawPortBase::RecordFields(TRecordFields& f) {
  TIOInterface::RecordFields(f);
  // Set after the base class has loaded its fields, so a loaded count cannot replace it.
  if (f.Reading()) OutputCount = BlockInputs();
}

namespace {
const TFieldTable<TIOInterface>& RawPortFields() {
  static const TFieldTable<TIOInterface> table{
      TIOInterface::AddressField<TIOInterface>().HexRow("Adresse").Suffix(" [hex]")};
  return table;
}
}  // namespace

const TDriverFields* TRawPortBase::ClassFields() const {
  return DriverFields<TRawPortBase, &RawPortFields>();
}

void TRawPortBase::setKonfigData() {
  TIOInterface::setKonfigData();
  // As after loading, the base class goes first and the clock is counted in again.
  OutputCount = BlockInputs();
}

int TRawPortBase::SetPortAccess() { return GrantRegisters(bits_ == 16 ? 1 : 0); }

const TDeviceClass TrPort::Row{
    .Name = "TrPort",
    .TypeName = {"Port-READ", "Port-READ", "Port-Lecture"},
    .LibraryPage = "ports.bib",
    .Prefix = "RPort8-",
    .DeviceName = {"8-Bit-Register (read)", "Port read (8 bit)", "Lecture port (8 bits)"},
    .HelpContext = 42000,
    .Create = &ConstructDevice<TrPort>,
    .LibraryOrder = 4,
};
const TDeviceClass TwPort::Row{
    .Name = "TwPort",
    .TypeName = {"Port-WRITE", "Port-WRITE", "Port-Ecriture"},
    .LibraryPage = "ports.bib",
    .Prefix = "WPort8-",
    .DeviceName = {"8-Bit-Register (write)", "Port write (8 bit)", "Ecriture port (8 bits)"},
    .HelpContext = 42000,
    .Create = &ConstructDevice<TwPort>,
    .LibraryOrder = 5,
};
const TDeviceClass TrPort16::Row{
    .Name = "TrPort16",
    .TypeName = {"Port-READ\r(16)", "Port-READ\r(16)", "Port-Lecture\r(16)"},
    .LibraryPage = "ports.bib",
    .Prefix = "RPort16-",
    .Label = {"Port-READ (16)", "Port-READ (16)", "Port-Lecture (16)"},
    .DeviceName = {"16-Bit-Register (read)", "Port read (16 bit)", "Lecture Port (16 bits)"},
    .HelpContext = 42000,
    .Create = &ConstructDevice<TrPort16>,
    .LibraryOrder = 6,
};
const TDeviceClass TwPort16::Row{
    .Name = "TwPort16",
    .TypeName = {"Port-WRITE\r(16)", "Port-WRITE\r(16)", "Port-Ecriture\r(16)"},
    .LibraryPage = "ports.bib",
    .Prefix = "WPort16-",
    .Label = {"Port-WRITE (16)", "Port-WRITE (16)", "Port-Ecriture (16)"},
    .DeviceName = {"16-Bit-Register (write)", "Port write (16 bit)", "Ecriture port (16 bits)"},
    .HelpContext = 42000,
    .Create = &ConstructDevice<TwPort16>,
    .LibraryOrder = 7,
};

namespace {
template <class D>
void Build(D& d, bool write, int bits, const char* frenchBit) {
  d.template AddPort<TRawDataPort>(write, bits, frenchBit);
  // A 16-bit writer gets 17 inputs, D0..D15 and the clock at index 16; a reader gets 1.
  d.OutputCount = d.BlockInputs();
}
}  // namespace

// Device and data port each keep their own direction and width, so both calls in these
// constructors must pass the same values.
TrPort::TrPort() : TRawPortBase(Row, false, 8) { Build(*this, false, 8, "Bit "); }
TwPort::TwPort() : TRawPortBase(Row, true, 8) { Build(*this, true, 8, "Bit "); }
TrPort16::TrPort16() : TRawPortBase(Row, false, 16) { Build(*this, false, 16, "Bits "); }
TwPort16::TwPort16() : TRawPortBase(Row, true, 16) { Build(*this, true, 16, "Bit "); }

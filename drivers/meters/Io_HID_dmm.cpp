/*
 * Runs a USB multimeter by joining the HID base, which finds and opens the device, with a parser
 * chosen by the meter's name. The parser holds its own copy of the handle, so each opening,
 * closing or change of parser has to be passed on to it. SimStart opens the device, primes the
 * parser and restarts its timer; after that, polling happens only when MachEsJetzt services the
 * timer.
 */
#include "drivers/meters/Io_HID_dmm.h"

#include <algorithm>

#include "drivers/meters/MeterChoice.h"
#include "hardware/DeviceClass.h"
#include "hardware/HardwareClock.h"
#include "platform/Hid.h"
#include "platform/TimeSource.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
// The numbers are HID parser types, separate from the serial meter types: VC920 is 1 here, while
// the serial table gives "VC 920" 21.
const TMeterName kNames[] = {
    {"Multimeter M-3890D USB", 0},
    {"VC920 (@USB via Voltcraft 121598)", 1},
    {"VC960 (@USB via Voltcraft 121598)", 1},
    {"VC820 (@USB via Voltcraft 121598)", 2},
    {"VC840 (@USB via Voltcraft 121598)", 2},
    {"VC940 (@USB via Voltcraft 121598)", 1},
    {"VC1008", 3},
};
}  // namespace

std::span<const TMeterName> HidMeterNames() { return kNames; }

// ---- the port ----

void THIDDMMInPort::SetHandle(int handle) {
  THIDPort::SetHandle(handle);
  // Without this the parser would go on reading through the old handle.
  if (Parser) Parser->Handle = handle;
}

// ---- the device ----

const TDeviceClass THID_DMM::Row{
    .Name = "THID_DMM",
    .TypeName = {"Multimeter\r(USB)", "Multimeter\r(USB)", "Multim\xE8tre\r(USB)"},
    .LibraryPage = "dmm.bib",
    .Prefix = "DMM",
    .Label = {"DMM"},
    .DeviceName = {"Multimeter M-3890D USB"},
    .HelpContext = 36000,
    .Create = &ConstructDevice<THID_DMM>,
};

THID_DMM::THID_DMM() : TMeterDevice(Row) { AddMeterPort("Multimeter M-3890D USB"); }

THID_DMM::~THID_DMM() {
  if (!Ports.empty() && InPort().Parser) InPort().Parser->Timer.SetEnabled(false);
}

// A type for which no parser can be made falls back to type 0, the M-3890D.
std::unique_ptr<THIDMultimeter> THID_DMM::CreateMeterParser(int type) {
  auto p = CreateHidMeterParser(type);
  return p ? std::move(p) : CreateHidMeterParser(0);
}

int THID_DMM::DeviceTypeOfName(const std::string& name) { return MeterTypeOfName(kNames, name, 0); }

void THID_DMM::FillDeviceNames(std::vector<std::string>& list) { ListMeterNames(kNames, list); }

void THID_DMM::PropagateBaseAddress() {
  THIDInterface::PropagateBaseAddress();
  if (!Ports.empty() && InPort().Parser) Parser().Handle = Handle;
}

void THID_DMM::getKonfigData() {
  TIOInterface::getKonfigData();
  EnumerateHidDevices(Devices, 0, 0);
  DriverNames.clear();
  for (auto& d : Devices) DriverNames.push_back(d->DisplayName);
  KonfigDialog->SetCaption("DMM (USB)");
  KonfigDialog->SetPinButtonVisible(false);
  SetPinEditorPorts();
  // In standalone or runtime mode the meter is fixed and only the HID device can be chosen.
  if (!StandaloneMode && !RuntimeMode) AddKonfigRow(Fields(), "Device", DeviceNames);
  AddKonfigRow(Fields(), "HidDevice", DriverNames);
}

void THID_DMM::setKonfigData() {
  TIOInterface::setKonfigData();
  // Without the meter row the parser of the same meter is made anew.
  if (StandaloneMode || RuntimeMode) SetMeterType(MeterType);
}

const TFieldTable<THID_DMM>& THID_DMM::Fields() {
  static const TFieldTable<THID_DMM> table{
      DeviceIdField<THID_DMM>("VendorID", &TDeviceInfo::VendorID),
      DeviceIdField<THID_DMM>("ProductID", &TDeviceInfo::ProductID),
      MeterNameField<THID_DMM>(&THID_DMM::DeviceNames, 250),
      DeviceEntryField<THID_DMM>("Treiber", 250).Suffix(" [HID]"),
  };
  return table;
}

// BaseAddress and Device.Index hold the same ordinal: Index is copied over before writing and back
// after reading. The parser is made last, because its type follows from Name.
void THID_DMM::RecordFields(TRecordFields& f) {
  if (!f.Reading()) BaseAddress = Device.Index;
  THIDInterface::RecordFields(f);
  f.Fields(*this, Fields());
  if (f.Reading()) {
    Device.Index = BaseAddress;
    SetMeterType(DeviceTypeOfName(Name));
  }
}

// The order matters: the parser needs the open handle before it can set up the meter and send the
// first request. The 200 ms pause blocks the caller; the flush then discards the reports queued so
// far, so polling begins with an empty queue. With no device the same steps run, except for the
// flush.
void THID_DMM::SimStart() {
  THIDInterface::SimStart();
  PropagateBaseAddress();
  THIDMultimeter& p = Parser();
  p.ZeroValues();
  p.InitDevice();
  p.DataValid = false;
  p.SendRequest();
  timing::Time().Sleep(std::chrono::milliseconds(200));
  if (Handle >= 0) hid::Current().FlushQueue(Handle);
  p.Timer.SetEnabled(false);  // the poll interval starts now
  p.Timer.SetEnabled(true);
}

// Polling stops before the handle is closed; the last call then leaves the parser with -1.
void THID_DMM::SimStop() {
  Parser().Timer.SetEnabled(false);
  THIDInterface::SimStop();
  PropagateBaseAddress();
}

void THID_DMM::MachEsJetzt() {
  if (!Running) return;
  Parser().Timer.Service(hwclock::TickCount());
}

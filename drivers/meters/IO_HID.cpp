/*
 * Keeps the list of HID devices present and ties the configured one to an open handle for the
 * length of a run. Vendor ID, product ID and an ordinal among equal devices are resolved against
 * the list at start, and only the entry found there supplies the path to open. Whenever the handle
 * changes, SetDeviceHandle copies it to the ports, whose report calls go straight to the HID
 * backend. The list must therefore be current before SimStart, and the handle is closed again in
 * SimStop or, at the latest, in the destructor.
 */
#include "drivers/meters/IO_HID.h"

#include "platform/Hid.h"
#include "services/IniFile.h"
#include "services/Translate.h"

namespace {
// The result points into the caller's list, so it is valid only as long as that vector lives
// unchanged; null means the path is not in it.
const hid::DeviceEntry* EntryOf(const std::vector<hid::DeviceEntry>& list,
                                const std::string& path) {
  for (const hid::DeviceEntry& e : list)
    if (e.Path == path) return &e;
  return nullptr;
}
}  // namespace

// Index stays untouched because list entries carry no ordinal; ChooseDeviceEntry counts it itself
// after the copy.
void TDeviceInfo::Assign(const TDeviceInfo& source) {
  DisplayName = source.DisplayName;
  Path = source.Path;
  VendorID = source.VendorID;
  ProductID = source.ProductID;
}

int THIDPort::ReadReport(uint8_t* buf, size_t size, int timeoutMs) {
  return Handle < 0 ? -1 : hid::Current().Read(Handle, buf, size, timeoutMs);
}
int THIDPort::WriteReport(const uint8_t* data, size_t size) {
  return Handle < 0 ? -1 : hid::Current().Write(Handle, data, size);
}
int THIDPort::SendFeature(const uint8_t* data, size_t size) {
  return Handle < 0 ? -1 : hid::Current().SetFeature(Handle, data, size);
}

THIDInterface::THIDInterface(const TDeviceClass& row) : TIOInterface(row) {
  SetDeviceHandle(-1);
  EnumerateHidDevices(Devices, 0, 0);
  OutputCount = 0;
  Name = ByLanguage("HID-Schnittstelle", "HID Interface", "Interface HID");
}

THIDInterface::~THIDInterface() { CloseHidDevice(); }

// A filter of 0 lets any ID through. Without a usable backend the list still holds the "none"
// entry, so entry 0 can be relied on.
void THIDInterface::EnumerateHidDevices(std::vector<std::unique_ptr<TDeviceInfo>>& list,
                                        Word vendorFilter, Word productFilter) {
  list.clear();
  auto none = std::make_unique<TDeviceInfo>();
  none->DisplayName = ByLanguage("Kein", "None", "Aucun");
  list.push_back(std::move(none));
  hid::Backend& b = hid::Current();
  if (!b.Available()) return;
  std::vector<hid::DeviceEntry> present = b.Enumerate();
  // n counts all present devices, also those filtered out below. Without filters n + 1 equals the
  // entry's position in the list; with filters the bracketed number can be higher.
  for (size_t n = 0; n < present.size(); ++n) {
    const hid::DeviceEntry& e = present[n];
    auto info = std::make_unique<TDeviceInfo>();
    info->VendorID = e.VendorId;
    info->ProductID = e.ProductId;
    info->Path = e.Path;
    info->DisplayName = e.Description + ": " + e.Product;
    // This multimeter reports no useful product string: name it, with its place in the list.
    if (e.VendorId == 0x0925 && e.ProductId == 0x1234)
      info->DisplayName += "[" + std::to_string(n + 1) + "] = M-3890D USB";
    bool keep = (vendorFilter == 0 || vendorFilter == info->VendorID) &&
                (productFilter == 0 || productFilter == info->ProductID);
    // Sensors of this family answer under a second product ID of any vendor.
    if (vendorFilter == 0x1B67 && productFilter == 0x000A && info->ProductID == 0x0004) keep = true;
    if (keep) list.push_back(std::move(info));
  }
}

// The search starts at 1 so that the "none" entry, whose IDs are 0, can't match. With entries
// none, A, B, A and Index 2, the first A makes seen 1, the second makes it 2, and 3 is returned.
// An Index of 0 finds nothing, as seen is at least 1 when compared.
int THIDInterface::FindDeviceIndex(const TDeviceInfo& info) const {
  int seen = 0;
  for (size_t i = 1; i < Devices.size(); ++i) {
    const TDeviceInfo& d = *Devices[i];
    if (d.VendorID != info.VendorID || d.ProductID != info.ProductID) continue;
    if (++seen == info.Index) return int(i);
  }
  return 0;
}

// Choosing entry 0 skips the counting loop and leaves IDs and Index at 0, which SimStart takes as
// "nothing configured". BaseAddress has to follow Index, since WriteIni stores BaseAddress.
void THIDInterface::ChooseDeviceEntry(int entry) {
  if (entry < 0 || size_t(entry) >= Devices.size()) return;
  const TDeviceInfo& chosen = *Devices[(size_t)entry];
  Device.Assign(chosen);
  int index = 0;
  for (int i = 1; i <= entry; ++i)
    if (Devices[(size_t)i]->VendorID == chosen.VendorID &&
        Devices[(size_t)i]->ProductID == chosen.ProductID)
      ++index;
  Device.Index = Word(index);
  BaseAddress = Device.Index;
}

// An open handle counts as success whatever path is passed; to change devices, call CloseHidDevice
// first.
bool THIDInterface::OpenHidDevice(const std::string& path, std::string* error) {
  if (Handle != -1) return true;
  SetDeviceHandle(hid::Current().Open(path, error));
  return Handle != -1;
}

// May be called repeatedly. Setting -1 afterwards also reaches the ports, so none of them goes on
// using the closed handle.
void THIDInterface::CloseHidDevice() {
  if (Handle == -1) return;
  hid::Current().Close(Handle);
  SetDeviceHandle(-1);
}

std::string THIDInterface::ReadProductString(const std::string& path) {
  auto list = hid::Current().Enumerate();
  const hid::DeviceEntry* e = EntryOf(list, path);
  return e ? e->Product : std::string();
}
Word THIDInterface::ReadVendorId(const std::string& path) {
  auto list = hid::Current().Enumerate();
  const hid::DeviceEntry* e = EntryOf(list, path);
  return e ? e->VendorId : 0;
}
Word THIDInterface::ReadProductId(const std::string& path) {
  auto list = hid::Current().Enumerate();
  const hid::DeviceEntry* e = EntryOf(list, path);
  return e ? e->ProductId : 0;
}

// Reaches only the ports that exist now and derive from THIDPort; a port added later keeps -1
// until the next call.
void THIDInterface::SetDeviceHandle(int handle) {
  Handle = handle;
  for (auto& p : Ports)
    if (auto* hp = dynamic_cast<THIDPort*>(p.get())) hp->SetHandle(handle);
}

// The entries are created anew, so pointers or references into Devices don't survive this call.
void THIDInterface::PrepareHardware() {
  EnumerateHidDevices(Devices, 0, 0);
  TIOInterface::PrepareHardware();
}

// The device is opened before the base start, so the ports already have their handle when that
// runs. A problem is only collected here and reported after it. With both IDs 0 nothing is
// configured and no problem is raised.
void THIDInterface::SimStart() {
  std::string problem;
  int at = FindDeviceIndex(Device);
  const std::string id = HexWord(Device.VendorID) + ":" + HexWord(Device.ProductID) + " #" +
                         std::to_string(Device.Index);
  if (at != 0 && !Devices[(size_t)at]->Path.empty()) {
    std::string why;
    if (!OpenHidDevice(Devices[(size_t)at]->Path, &why)) {
      problem =
          ByLanguage("HID-Ger\xE4t ", "HID device ", "P\xE9riph\xE9rique HID ") + id + ": " + why;
      // The hint depends on the backend's error text containing "permission" in lower case.
      if (why.find("permission") != std::string::npos)
        problem += " - " + hid::PermissionHint(Device.VendorID, Device.ProductID);
    }
  } else if (Device.VendorID != 0 || Device.ProductID != 0) {
    problem = ByLanguage("HID-Ger\xE4t nicht gefunden: ", "HID device not found: ",
                         "P\xE9riph\xE9rique HID introuvable : ") +
              id;
  }
  TIOInterface::SimStart();
  // Absent or not permitted: said once on the status line, and the device stays silent (or,
  // for a device whose pins tell that no data comes, keeps being stepped).
  if (problem.empty()) return;
  if (SteppedWithoutDevice()) ReportFault(problem);
  else SetInert(problem);
}

// The handle is closed last, so the base's stop still runs with the device open.
void THIDInterface::SimStop() {
  TIOInterface::SimStop();
  CloseHidDevice();
}

void THIDInterface::WriteIni(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteString(section, "DeviceIndex", HexWord(BaseAddress));
}

// Only the ordinal comes from the section, as hex with 1 as the default; the vendor and product
// IDs are not part of it.
void THIDInterface::ReadIni(TIniFile& ini, const std::string& section) {
  BaseAddress = HexToWord(ini.ReadString(section, "DeviceIndex", "0001"));
  Device.Index = BaseAddress;
}

/*
 * Lists and opens HID devices and moves reports in and out, through hidapi or through a set of
 * devices in memory. Callers get the back end from Current, which follows the pointer that
 * BackendSlot exposes for replacement. Both back ends give out integer handles and look them up in
 * a map at each call, so an unknown or closed handle gives -1 or does nothing. With hidapi, Init
 * has to succeed before Enumerate finds or Open opens anything.
 */
#include "platform/Hid.h"

#include <hidapi/hidapi.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace hid {
namespace {

// Wide text from the HID library into the model's 8-bit text; what Windows-1252 cannot hold
// becomes "?".
std::string Narrow(const wchar_t* w) {
  std::string out;
  // A device without the string gives an empty text, which Enumerate replaces by "HID" for the
  // maker.
  if (!w) return out;
  for (; *w; ++w) {
    wchar_t c = *w;
    out.push_back(c < 0x100 ? char(c) : '?');
  }
  return out;
}

// Whether the device's reports carry an ID: its report descriptor has a Report ID item.
bool UsesReportIds(const std::string& devicePath) {
  // "/dev/hidrawN" -> "/sys/class/hidraw/hidrawN/device/report_descriptor"
  size_t slash = devicePath.rfind('/');
  std::string node = slash == std::string::npos ? devicePath : devicePath.substr(slash + 1);
  std::ifstream in("/sys/class/hidraw/" + node + "/device/report_descriptor", std::ios::binary);
  // A descriptor that cannot be read counts as one without IDs, and Read then puts a 0 in front of
  // each report.
  if (!in) return false;
  std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Steps from item to item by their sizes, because a data byte may have the same value as the
  // prefix looked for. The items 05 01 take two bytes, for example.
  for (size_t i = 0; i < d.size();) {
    uint8_t prefix = d[i];
    if (prefix == 0xFE) {  // long item: size in the next byte
      if (i + 1 >= d.size()) break;
      // Three bytes for prefix, size and tag, then the data: a size of 4 moves on by 7.
      i += 3 + d[i + 1];
      continue;
    }
    size_t len = prefix & 3;
    // The two size bits stand for 0, 1, 2 or 4 data bytes; there is no item with three.
    if (len == 3) len = 4;
    // The mask removes the size bits, so 0x85, with its one byte of data, matches.
    if ((prefix & 0xFC) == 0x84) return true;  // global item Report ID
    i += 1 + len;
  }
  return false;
}

class HidapiBackend : public Backend {
public:
  bool Init() override {
    // Once loaded, further calls do nothing; after a failure the next call tries again.
    if (!loaded_) loaded_ = hid_init() == 0;
    return loaded_;
  }
  void Exit() override {
    // Devices must be closed before hid_exit ends the library. next_ goes on counting, so handles
    // from before are not given out again.
    for (auto& [h, dev] : open_) hid_close(dev.handle);
    open_.clear();
    if (loaded_) hid_exit();
    loaded_ = false;
  }
  bool Available() const override { return loaded_; }

  std::vector<DeviceEntry> Enumerate() override {
    std::vector<DeviceEntry> out;
    if (!loaded_) return out;
    // Zero for vendor and product matches every device.
    hid_device_info* list = hid_enumerate(0, 0);
    for (hid_device_info* p = list; p; p = p->next) {
      DeviceEntry e;
      e.Path = p->path ? p->path : "";
      e.VendorId = p->vendor_id;
      e.ProductId = p->product_id;
      e.Description = Narrow(p->manufacturer_string);
      if (e.Description.empty()) e.Description = "HID";
      e.Product = Narrow(p->product_string);
      out.push_back(std::move(e));
    }
    // The entries hold copies of the texts by now, so the library's list can go. It is freed from
    // its head, which is why the loop moves a separate pointer.
    hid_free_enumeration(list);
    // The order is that of text, so "/dev/hidraw10" comes before "/dev/hidraw2".
    std::sort(out.begin(), out.end(),
              [](const DeviceEntry& a, const DeviceEntry& b) { return a.Path < b.Path; });
    return out;
  }

  int Open(const std::string& path, std::string* error) override {
    if (!loaded_) {
      if (error) *error = "HID library not available";
      return -1;
    }
    // Asked first because hid_open_path only returns null, while errno tells a missing permission
    // from a missing node.
    if (access(path.c_str(), R_OK | W_OK) != 0) {
      if (error) *error = errno == EACCES ? "permission denied" : std::strerror(errno);
      return -1;
    }
    hid_device* dev = hid_open_path(path.c_str());
    if (!dev) {
      if (error) *error = "cannot be opened (in use?)";
      return -1;
    }
    // Numbers are not reused, so an old handle cannot reach a device opened later.
    int h = next_++;
    // Settled once here, since each Read depends on it.
    open_[h] = Open_{dev, UsesReportIds(path)};
    return h;
  }
  void Close(int handle) override {
    auto it = open_.find(handle);
    if (it == open_.end()) return;
    hid_close(it->second.handle);
    open_.erase(it);
  }
  int Read(int handle, uint8_t* buf, size_t size, int timeoutMs) override {
    auto it = open_.find(handle);
    // A size of 0 has to be refused: size - 1 below would wrap round to a huge length.
    if (it == open_.end() || size == 0) return -1;
    if (it->second.numbered) return hid_read_timeout(it->second.handle, buf, size, timeoutMs);
    // Without numbered reports the library gives the data alone: put the ID 0 in front.
    int n = hid_read_timeout(it->second.handle, buf + 1, size - 1, timeoutMs);
    // A timeout (0) or an error (-1) passes through as it is. With data, 8 bytes from the device
    // are returned as 9.
    if (n <= 0) return n;
    buf[0] = 0;
    return n + 1;
  }
  int Write(int handle, const uint8_t* data, size_t size) override {
    auto it = open_.find(handle);
    // Nothing is shifted here as it is in Read: hidapi itself expects the report ID in byte 0,
    // with 0 for devices without IDs.
    return it == open_.end() ? -1 : hid_write(it->second.handle, data, size);
  }
  int SetFeature(int handle, const uint8_t* data, size_t size) override {
    auto it = open_.find(handle);
    return it == open_.end() ? -1 : hid_send_feature_report(it->second.handle, data, size);
  }
  void FlushQueue(int handle) override {
    auto it = open_.find(handle);
    if (it == open_.end()) return;
    uint8_t buf[256];
    // With a timeout of 0 each read returns at once, so the loop ends when the queue is empty or
    // the device fails.
    while (hid_read_timeout(it->second.handle, buf, sizeof buf, 0) > 0) {}
  }

private:
  struct Open_ {
    hid_device* handle;
    bool numbered;
  };
  bool loaded_ = false;
  std::map<int, Open_> open_;
  int next_ = 1;
};

Backend*& Slot() {
  // Both statics are made at first use. The pointer is returned by reference, so an assignment
  // through it changes the back end for all later calls.
  static HidapiBackend real;
  static Backend* current = &real;
  return current;
}

}  // namespace

Backend& Current() { return *Slot(); }

Backend*& BackendSlot() { return Slot(); }

std::string PermissionHint(uint16_t vendorId, uint16_t productId) {
  char rule[200];
  // udev compares the IDs as text, so they need four lower-case digits with leading zeros: 0x403
  // has to appear as 0403.
  std::snprintf(rule, sizeof rule,
                "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"%04x\", ATTRS{idProduct}==\"%04x\", "
                "MODE=\"0660\", TAG+=\"uaccess\"",
                vendorId, productId);
  return std::string("/etc/udev/rules.d/70-quandrel-hid.rules: ") + rule;
}

// ---- fake ----

FakeHid::Device& FakeHid::Add(uint16_t vendor, uint16_t product, std::string description,
                              std::string productName) {
  Device d;
  d.Entry.Path = "/dev/hidraw" + std::to_string(Devices.size());
  d.Entry.VendorId = vendor;
  d.Entry.ProductId = product;
  d.Entry.Description = std::move(description);
  d.Entry.Product = std::move(productName);
  Devices.push_back(std::move(d));
  // The reference is good only until the next Add, which may move the whole vector.
  return Devices.back();
}

FakeHid::Device* FakeHid::ByHandle(int handle) {
  auto it = open_.find(handle);
  // open_ keeps an index, not a pointer, so handles survive a growing Devices; removing or
  // reordering devices would break them.
  return it == open_.end() ? nullptr : &Devices[it->second];
}

std::vector<DeviceEntry> FakeHid::Enumerate() {
  std::vector<DeviceEntry> out;
  if (!Loaded) return out;
  for (const Device& d : Devices) out.push_back(d.Entry);
  return out;
}

int FakeHid::Open(const std::string& path, std::string* error) {
  for (size_t i = 0; i < Devices.size(); ++i) {
    Device& d = Devices[i];
    if (d.Entry.Path != path) continue;
    // Checked before IsOpen, so a device that is both forbidden and open reports the permission.
    if (!d.Permitted) {
      if (error) *error = "permission denied";
      return -1;
    }
    if (d.IsOpen) {
      if (error) *error = "cannot be opened (in use?)";
      return -1;
    }
    d.IsOpen = true;
    // Counts successful opens over the device's life; Close does not lower it.
    ++d.Opens;
    open_[next_] = i;
    return next_++;
  }
  if (error) *error = "no such device";
  return -1;
}

void FakeHid::Close(int handle) {
  // Has to come before the erase, as ByHandle needs the entry to find the device.
  if (Device* d = ByHandle(handle)) d->IsOpen = false;
  open_.erase(handle);
}

int FakeHid::Read(int handle, uint8_t* buf, size_t size, int) {
  Device* d = ByHandle(handle);
  if (!d) return -1;
  // The timeout is ignored: an empty queue answers 0 at once, even where the caller asked to wait.
  if (d->Input.empty()) return 0;
  std::vector<uint8_t> r = std::move(d->Input.front());
  d->Input.pop_front();
  // A report longer than the buffer is cut and its rest is lost, since it has already left the
  // queue: 9 bytes read into 8 return 8.
  size_t n = std::min(size, r.size());
  std::copy_n(r.begin(), n, buf);
  return int(n);
}

int FakeHid::Write(int handle, const uint8_t* data, size_t size) {
  Device* d = ByHandle(handle);
  if (!d) return -1;
  d->Written.emplace_back(data, data + size);
  return int(size);
}

int FakeHid::SetFeature(int handle, const uint8_t* data, size_t size) {
  Device* d = ByHandle(handle);
  if (!d) return -1;
  d->Features.emplace_back(data, data + size);
  return int(size);
}

void FakeHid::FlushQueue(int handle) {
  if (Device* d = ByHandle(handle)) d->Input.clear();
}

}  // namespace hid

// The USB layer: driver names resolved to devices (the family's own IDs, the settings' IDs, a
// simulated model), the reasons given when none is found, and the libusb back end on this
// machine without any such device.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Usb.h"
#include "support/TempDir.h"

namespace {
using Ids = std::vector<std::pair<uint16_t, uint16_t>>;

// A device that notes the requests it gets; the tests tell the devices apart by `Id`.
class Probe : public usb::SimDevice {
public:
  explicit Probe(int id) : Id(id) {}
  int Control(uint8_t, uint8_t request, uint16_t, uint16_t, uint8_t*, uint16_t length,
              unsigned) override {
    Note("C:" + std::to_string(request));
    return length;
  }
  int Transfer(uint8_t endpoint, uint8_t*, int length, unsigned) override {
    Note("T:" + std::to_string(endpoint));
    return length;
  }
  int Id;
};

class UsbNames : public ::testing::Test {
protected:
  usb::FakeUsb fake;
  usb::ScopedBackend scope{fake};
  void SetUp() override { usb::ClearNameOverrides(); }
  void TearDown() override { usb::ClearNameOverrides(); }
  void Add(uint16_t vid, uint16_t pid, int id) { fake.Add(vid, pid, std::make_shared<Probe>(id)); }
  // The Id of the device the name opens (-1: none), and the reason when none.
  int Opens(const std::string& name, const std::string& defaults, std::string* why = nullptr) {
    std::string error;
    size_t before = fake.Opened.size();
    auto link = usb::OpenDriverDevice(name, defaults, &error);
    if (why) *why = error;
    if (!link) return -1;
    if (fake.Opened.size() == before) return 1000;  // not from the back end: simulated
    const std::string& path = fake.Opened.back();
    for (auto& d : fake.Devices)
      if (d.Entry.Path == path) return static_cast<Probe&>(*d.Model).Id;
    return -2;
  }
};
}  // namespace

TEST(UsbNameParts, FamilyIndexAndIds) {
  struct Case {
    const char* name;
    const char* family;
    int index;
  } cases[] = {{"ezusb-2", "ezusb", 2},
               {"CompuLABusb_0", "CompuLABusb", 0},
               {"ezusb", "ezusb", 0},
               {"dev12", "dev", 12},
               {"x-99999999", "x", -1}};
  for (const Case& c : cases) {
    int index = 7;
    EXPECT_EQ(usb::NameFamily(c.name, &index), c.family) << c.name;
    EXPECT_EQ(index, c.index) << c.name;
  }
  Ids ids;
  EXPECT_TRUE(usb::ParseIds("0547:2131", ids));
  EXPECT_EQ(ids, (Ids{{0x0547, 0x2131}}));
  EXPECT_TRUE(usb::ParseIds(" 04b4:8613,  0547:2131 ", ids));
  EXPECT_EQ(ids, (Ids{{0x04B4, 0x8613}, {0x0547, 0x2131}}));
  for (const char* bad : {"", "0547", "0547:", "12345:1", "0547:2131x", "zz:1", "0547-2131"})
    EXPECT_FALSE(usb::ParseIds(bad, ids)) << bad;
}

TEST_F(UsbNames, TheIndexCountsDevicesWithTheFamilysIds) {
  Add(0x0547, 0x2131, 1);
  Add(0x1234, 0x5678, 2);
  Add(0x0547, 0x2131, 3);
  EXPECT_EQ(Opens("ezusb-0", "0547:2131"), 1);
  EXPECT_EQ(Opens("ezusb-1", "0547:2131"), 3);
  std::string why;
  EXPECT_EQ(Opens("ezusb-2", "0547:2131", &why), -1);
  EXPECT_EQ(why, "no USB device ezusb-2 (0547:2131)");
  // The settings' IDs for the family replace the defaults; a name of its own wins over both
  // and takes the first device with its IDs. Keys and names in any letter case.
  usb::SetNameOverride("EZUSB", "1234:5678 0547:2131");
  EXPECT_EQ(Opens("ezusb-1", "0547:2131"), 2);
  usb::SetNameOverride("ezusb-1", "0547:2131");
  EXPECT_EQ(Opens("EZUSB-1", ""), 1);
  usb::SetNameOverride("ezusb-1", "");  // removed again
  EXPECT_EQ(Opens("ezusb-1", ""), 2);
}

TEST_F(UsbNames, ReasonsWhenNothingIsFound) {
  Add(0x0547, 0x2131, 1);
  fake.Devices[0].Permitted = false;
  struct Case {
    const char* name;
    const char* defaults;
    const char* override_;
    const char* why;
  } cases[] = {
      {"CompuLABusb_0", "", "", "no USB IDs set for CompuLABusb_0 (QUANDREL.INI, section [USB])"},
      {"ezusb-0", "", "05:", "bad USB IDs for ezusb-0: 05:"},
      {"ezusb-0", "0547:2131", "", "permission denied"},
      {"ezusb-0", "", "sim:nosuchmodel", "unknown simulated USB device: nosuchmodel"},
  };
  for (const Case& c : cases) {
    usb::ClearNameOverrides();
    if (*c.override_) usb::SetNameOverride("ezusb", c.override_);
    std::string why;
    EXPECT_EQ(Opens(c.name, c.defaults, &why), -1) << c.name;
    EXPECT_EQ(why, c.why);
  }
  usb::ClearNameOverrides();
  fake.Loaded = false;
  std::string why;
  EXPECT_EQ(Opens("ezusb-0", "0547:2131", &why), -1);
  EXPECT_EQ(why, "USB library not available");
}

// "sim:MODEL,..." gives a new model of that name with its parameters; trace= appends its notes.
TEST_F(UsbNames, SimulatedDevicesTakeTheirParametersAndTrace) {
  usb::SimParams seen;
  usb::RegisterSimModel(
      "probe",
      [&seen](const usb::SimParams& p) {
        seen = p;
        return std::make_unique<Probe>(9);
      },
      "a test device");
  EXPECT_NE(usb::SimModelHelp().find("probe: a test device\n"), std::string::npos);
  TempDir dir;
  std::string trace = dir.File("trace.txt");
  usb::SetNameOverride("Gadget_1", "sim:probe,level=3,trace=" + trace);
  std::string why;
  auto link = usb::OpenDriverDevice("Gadget_1", "", &why);
  ASSERT_NE(link, nullptr) << why;
  EXPECT_EQ(seen.at("level"), "3");
  uint8_t b[4] = {};
  link->Control(0x40, 0xA0, 0, 0, b, 1, 100);
  link->Transfer(0x81, b, 4, 100);
  std::ifstream in(trace);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "C:160\nT:129\n");
  EXPECT_TRUE(fake.Opened.empty());
}

// The machine's libusb: whatever it lists, no device has IDs 0001:0001, and a path that names
// no device is refused with a reason.
TEST(UsbRealBackend, NoDevicePaths) {
  usb::ClearNameOverrides();
  usb::Backend& real = usb::Current();
  std::vector<usb::DeviceEntry> list = real.Enumerate();
  for (size_t i = 1; i < list.size(); ++i) EXPECT_LT(list[i - 1].Path, list[i].Path);
  std::string why;
  EXPECT_EQ(real.Open("999.999", &why), nullptr);
  EXPECT_FALSE(why.empty());
  why.clear();
  EXPECT_EQ(usb::OpenDriverDevice("ezusb-0", "0001:0001", &why), nullptr);
  EXPECT_FALSE(why.empty());
}

// A device that states only its row, its ports and its fields: the base hands the address to
// the ports and keeps the flat pin list in step after construction, a change of a port's
// channels, a read and OK, without a call of the driver.
#include <gtest/gtest.h>

#include "hardware/BT_Hardware.h"
#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"
#include "support/ScriptedPropDialog.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {

// Its ports and what its fields set.
class TBarePorts : public TIOInterface {
public:
  static const TDeviceClass Row;
  TBarePorts() : TIOInterface(Row) {
    AddPort<TDOutPort>();
    AddPort<TDInPort>().AddressOffset = 2;  // the second register
    TIOPort& counter = AddPort<TAInPort>();
    counter.KeepsOwnAddress = true;  // a counter number, not an address
    counter.BaseAddress = 7;
    counter.AddPin("Count", "CNT", 0, 100, false);
    BaseAddress = 0x300;
  }
  // Set the way a field setter of a driver does it: the device's address, nothing else.
  int Raw() const { return BaseAddress; }
  void SetRaw(int a) { BaseAddress = Word(a); }
  // A field that changes a port's channel list.
  int Extra() const { return (int)Ports[2]->Pins.size() - 1; }
  void SetExtra(int n) {
    while (Extra() < n) Ports[2]->AddPin("Extra", "EX", 0, 10, false);
  }
};

// Its record and dialog written out by hand.
class TBareDevice : public TBarePorts {
public:
  static const TFieldTable<TBareDevice>& Fields() {
    using F = TFieldOf<TBareDevice>;
    static const TFieldTable<TBareDevice> table{
        F::Integer("Raw", &TBareDevice::Raw, &TBareDevice::SetRaw).NumberRow("Adresse"),
        F::Integer("Extra", &TBareDevice::Extra, &TBareDevice::SetExtra).NumberRow("Typ"),
    };
    return table;
  }
  void getKonfigData() override {
    TIOInterface::getKonfigData();
    AddKonfigRow(Fields(), "Raw");
    AddKonfigRow(Fields(), "Extra");
  }
  void RecordFields(TRecordFields& f) override {
    TIOInterface::RecordFields(f);
    f.Fields(*this, Fields());
  }
};
const TDeviceClass TBarePorts::Row{
    .Name = "TBareDevice",
    .TypeName = {"Bar", "Bare", "Nu"},
    .HelpContext = 18123,
    .Create = &ConstructDevice<TBareDevice>,
};

std::vector<Word> PortAddresses(const TIOInterface& d) {
  std::vector<Word> out;
  for (const auto& p : d.Ports) out.push_back(p->BaseAddress);
  return out;
}

std::vector<uint8_t> Record(TBTHardware& b) {
  TMemoryStream s;
  {
    TWriter w(s);
    TRecordFields f(w);
    b.Device->RecordFields(f);
  }
  return s.Bytes();
}

void Read(TIOInterface& d, const std::vector<uint8_t>& bytes) {
  TMemoryStream s(bytes);
  TReader r(s);
  TRecordFields f(r, kNewestRecordVersion);
  d.RecordFields(f);
}

}  // namespace

TEST(DeviceLifecycle, ConstructionGivesPortsTheirAddressesAndTheBlockItsPins) {
  TBTHardware block(std::make_unique<TBareDevice>());
  TIOInterface& d = *block.Device;
  EXPECT_EQ(PortAddresses(d), (std::vector<Word>{0x300, 0x302, 7}));
  EXPECT_EQ(d.HelpContext, 18123);
  EXPECT_EQ(block.HelpContext, 18123);
  EXPECT_EQ(block.InputCount, 8);   // the outputs of the first port
  EXPECT_EQ(block.OutputCount, 9);  // eight inputs and the counter
  EXPECT_EQ(d.GetPinShortName(0), "DO0");
  EXPECT_EQ(d.GetInputShortName(8), "CNT");

  // A port's channel list grows: the next use lists the new channel.
  d.Ports[2]->AddPin("Late", "LT", 0, 1, false);
  EXPECT_EQ(d.GetInputShortName(9), "LT");
  EXPECT_EQ(d.InputPinCount(), 10);
}

TEST(DeviceLifecycle, OkHandsAChangedAddressOnAndListsNewChannels) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TBTHardware block(std::make_unique<TBareDevice>());
  TIOInterface& d = *block.Device;
  dlg.SetText(Translate("Adresse"), "1024").SetText(Translate("Typ"), "2").Ok();
  ASSERT_EQ(block.EditProperties(), mrOk);
  EXPECT_EQ(PortAddresses(d), (std::vector<Word>{0x400, 0x402, 7}));
  EXPECT_EQ(block.OutputCount, 11);
  EXPECT_EQ(d.GetInputShortName(10), "EX");

  // Cancel puts the address back on the device and its ports.
  dlg.SetText(Translate("Adresse"), "2048").Cancel();
  ASSERT_EQ(block.EditProperties(), mrCancel);
  EXPECT_EQ(d.BaseAddress, 0x400);
  EXPECT_EQ(PortAddresses(d), (std::vector<Word>{0x400, 0x402, 7}));
}

TEST(DeviceLifecycle, ARecordKeepsItsPortAddressesAndItsChannels) {
  TBTHardware block(std::make_unique<TBareDevice>());
  auto& d = static_cast<TBareDevice&>(*block.Device);
  d.SetExtra(1);
  d.BaseAddress = 0x310;  // not handed on: the record keeps the ports as they are
  std::vector<uint8_t> bytes = Record(block);

  TBTHardware back(std::make_unique<TBareDevice>());
  Read(*back.Device, bytes);
  EXPECT_EQ(back.Device->BaseAddress, 0x310);
  EXPECT_EQ(PortAddresses(*back.Device), (std::vector<Word>{0x300, 0x302, 7}));
  EXPECT_EQ(back.Device->GetInputShortName(9), "EX");  // the field read added the channel
  EXPECT_EQ(Record(back), bytes);
}

TEST(DeviceLifecycle, ACountOfBlockInputsTheDriverSetsStays) {
  struct TFewInputs : TBareDevice {
    TFewInputs() { OutputCount = 3; }  // the block shows three of the eight outputs
  };
  TBTHardware block(std::make_unique<TFewInputs>());
  EXPECT_EQ(block.InputCount, 3);
}

namespace {

// The same device declared through its table alone: the base records the table and shows it.
class TTableDevice : public TBarePorts {
public:
  static const TFieldTable<TTableDevice>& Table() {
    using F = TFieldOf<TTableDevice>;
    static const TFieldTable<TTableDevice> table =
        TFieldTable<TTableDevice>{
            F::Integer("Raw", &TTableDevice::Raw, &TTableDevice::SetRaw).NumberRow("Adresse"),
            F::Integer("Extra", &TTableDevice::Extra, &TTableDevice::SetExtra).NumberRow("Typ"),
            F::DialogOnly("Name", &TTableDevice::Name).TextRow("Name", 0, 100),
        }
            .Shown({.Rows = {"Extra", Section("Optionen"), "Raw", VerbatimSection("TCP")}});
    return table;
  }
  const TDriverFields* ClassFields() const override {
    return DriverFields<TTableDevice, &TTableDevice::Table>();
  }
};

// A class below it with a dialog of its own, which it names in its ClassFields: the base adds no
// rows, the record keeps the table.
class TOwnDialogDevice : public TTableDevice {
public:
  void getKonfigData() override {
    TIOInterface::getKonfigData();
    AddKonfigRow(Table(), "Name");
  }
  const TDriverFields* ClassFields() const override {
    return DriverFields<TOwnDialogDevice, &TTableDevice::Table>();
  }
};

std::vector<std::string> Captions(const TShownDialog& shown) {
  std::vector<std::string> out;
  for (const auto& r : shown.Rows) out.push_back(r.Caption);
  return out;
}

}  // namespace

TEST(DeviceLifecycle, ADeviceThatIsItsTableIsRecordedAndShownByTheBase) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TBTHardware hand(std::make_unique<TBareDevice>());
  TBTHardware table(std::make_unique<TTableDevice>());
  static_cast<TBarePorts&>(*hand.Device).SetExtra(2);
  static_cast<TBarePorts&>(*table.Device).SetExtra(2);
  // The table follows the base's fields, as a driver's own RecordFields wrote it.
  EXPECT_EQ(Record(table), Record(hand));

  dlg.SetText(Translate("Adresse"), "1024").Cancel();
  ASSERT_EQ(table.EditProperties(), mrCancel);
  EXPECT_EQ(Captions(dlg.LastShown()),
            (std::vector<std::string>{Translate("Typ"), Translate("Optionen"), Translate("Adresse"),
                                      "TCP", Translate("Zur Laufzeit einstellbar")}));
  EXPECT_EQ(table.Device->BaseAddress, 0x300);

  dlg.SetText(Translate("Adresse"), "1024").SetText(Translate("Typ"), "3").Ok();
  ASSERT_EQ(table.EditProperties(), mrOk);
  EXPECT_EQ(PortAddresses(*table.Device), (std::vector<Word>{0x400, 0x402, 7}));
  EXPECT_EQ(table.OutputCount, 12);

  TBTHardware back(std::make_unique<TTableDevice>());
  Read(*back.Device, Record(table));
  EXPECT_EQ(back.Device->BaseAddress, 0x400);
  EXPECT_EQ(back.Device->GetInputShortName(11), "EX");
  EXPECT_EQ(Record(back), Record(table));

  TBTHardware own(std::make_unique<TOwnDialogDevice>());
  dlg.SetText("Name", "Mine").Ok();
  ASSERT_EQ(own.EditProperties(), mrOk);
  EXPECT_EQ(Captions(dlg.LastShown()),
            (std::vector<std::string>{"Name", Translate("Zur Laufzeit einstellbar")}));
  EXPECT_EQ(own.Device->Name, "Mine");
  static_cast<TBarePorts&>(*own.Device).SetExtra(2);
  own.Device->BaseAddress = hand.Device->BaseAddress;
  own.Device->Name = hand.Device->Name;
  EXPECT_EQ(Record(own), Record(hand));
}

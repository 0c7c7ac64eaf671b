// The COM number a serial device's row names is written and read by the serial base: a device
// states the form in its row and writes no field of its own.
#include <gtest/gtest.h>

#include "comm/Io_srial.h"
#include "services/RecordFields.h"

namespace {

template <TComField Form>
class TComDevice : public TSerialInterface {
public:
  static const TDeviceClass Row;
  TComDevice() : TSerialInterface(Row) { AddPort<TSerialDInPort>(); }
};
template <TComField Form>
const TDeviceClass TComDevice<Form>::Row{
    .Name = "TComDevice",
    .TypeName = {"COM"},
    .Create = &ConstructDevice<TComDevice<Form>>,
    .ComField = Form,
};

std::vector<uint8_t> Record(TIOInterface& d) {
  TMemoryStream s;
  {
    TWriter w(s);
    TRecordFields f(w);
    d.RecordFields(f);
  }
  return s.Bytes();
}

}  // namespace

TEST(SerialRecord, TheRowsFormOfTheComNumberFollowsTheDeviceRecord) {
  TComDevice<TComField::None> none;
  TComDevice<TComField::Byte> byte;
  TComDevice<TComField::Integer> integer;
  for (TSerialInterface* d : std::initializer_list<TSerialInterface*>{&none, &byte, &integer})
    d->SelectCom(5);
  std::vector<uint8_t> plain = Record(none);
  std::vector<uint8_t> b = Record(byte);
  std::vector<uint8_t> i = Record(integer);
  // The device record is the same; one raw byte follows, or a tagged integer.
  ASSERT_EQ(b.size(), plain.size() + 1);
  EXPECT_TRUE(std::equal(plain.begin(), plain.end(), b.begin()));
  EXPECT_EQ(b.back(), 5);
  ASSERT_GT(i.size(), plain.size() + 1);
  EXPECT_TRUE(std::equal(plain.begin(), plain.end(), i.begin()));

  // Reading selects the number and hands the shared line to the ports.
  for (auto [bytes, form] : {std::pair{b, TComField::Byte}, std::pair{i, TComField::Integer}}) {
    std::unique_ptr<TSerialInterface> back;
    if (form == TComField::Byte) back = std::make_unique<TComDevice<TComField::Byte>>();
    else back = std::make_unique<TComDevice<TComField::Integer>>();
    TMemoryStream s(bytes);
    TReader r(s);
    TRecordFields f(r, kNewestRecordVersion);
    back->RecordFields(f);
    EXPECT_EQ(back->ComNumber, 5);
    EXPECT_EQ(back->BaseAddress, 5);
    auto& port = static_cast<TSerialPort&>(*back->Ports[0]);
    EXPECT_EQ(port.BaseAddress, 5);
    EXPECT_EQ(port.Comm, &back->CommOf());
    EXPECT_EQ(Record(*back), bytes);
  }
  SharedComTable().CloseAll();
}

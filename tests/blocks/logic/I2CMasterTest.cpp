// The I2C master on a real board: its program expands into the line operations, and a decoder
// reads the "/SCL" and "/SDA" trace by the bus rules (start, stop, data valid while SCL is high,
// most significant bit first, acknowledge on the ninth clock) with a slave model that
// acknowledges and sends bytes; the acknowledge time-out on the manual clock; loops; the
// external clock; one sequence at a time; the record; the program editor and its dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TimingRig.h"
#include "blocks/logic/BT_I2C_Master.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "support/ScriptedDesktop.h"
#include "support/BoardRig.h"

namespace {

enum { SDA, SCL, ADR, WR, CLK, NOW };
enum { ERR, BSY, RD, nSCL, nSDA };

// A slave on the bus: answers its address, acknowledges every byte it receives, and sends
// `ToSend` when read. The lines are wired AND: low when the master or the slave pulls them.
struct Slave {
  int Address = 0x50;
  std::vector<uint8_t> ToSend;

  // What the decoder saw.
  int Starts = 0, Stops = 0;
  std::vector<uint8_t> Received;  // bytes the master sent (address bytes included)
  std::vector<bool> Acked;        // the ninth bit of each byte the master sent was low
  std::vector<bool> MasterAcks;   // bytes the slave sent: the master's ninth bit was low

  bool PullSda = false;
  // Bus state.
  bool prevScl = true, prevSda = true;
  int bit = 0;  // bits of the current byte so far, 9 = acknowledge bit
  uint8_t shift = 0;
  bool reading = false;  // the slave sends (after a read address)
  bool addressPhase = false;
  bool fromSlave = false;  // the current byte is the slave's
  bool addressed = false;
  size_t sendIndex = 0;

  // Called with the line levels after each master step; returns the slave's SDA pull for the next.
  void Observe(bool scl, bool sda) {
    if (scl && prevScl && sda != prevSda) {
      if (!sda) {
        ++Starts;
        bit = 0;
        shift = 0;
        addressPhase = true;
        reading = false;
      } else {
        ++Stops;
      }
      PullSda = false;
    } else if (scl && !prevScl) {  // rising SCL: a bit is valid
      if (bit < 8) {
        if (bit == 0) fromSlave = reading;
        shift = uint8_t(shift << 1 | (sda ? 1 : 0));
        ++bit;
      } else {  // the ninth clock
        (fromSlave ? MasterAcks : Acked).push_back(!sda);
        bit = 9;
      }
    } else if (!scl && prevScl) {  // falling SCL: the slave may change SDA now
      if (bit == 8) {
        if (!reading) {
          Received.push_back(shift);
          if (addressPhase) {
            reading = (shift & 1) != 0;
            addressed = (shift >> 1) == Address;
            addressPhase = false;
          }
          PullSda = addressed;  // acknowledge every byte once addressed
        } else {
          PullSda = false;  // release for the master's acknowledge
        }
      } else if (bit == 9) {
        bit = 0;
        shift = 0;
        PullSda = false;
        if (reading && sendIndex < ToSend.size()) PullSda = !((ToSend[sendIndex] >> 7) & 1);
      } else if (reading && sendIndex < ToSend.size()) {
        PullSda = !((ToSend[sendIndex] >> (7 - bit)) & 1);
        if (bit == 7) ++sendIndex;
      }
    }
    prevScl = scl;
    prevSda = sda;
  }
};

struct I2CBench {
  SourceRig rig{6};
  TTextSource& text = rig.Add<TTextSource>();
  TBT_I2C_Master& m = rig.Add<TBT_I2C_Master>();
  Slave slave;

  explicit I2CBench(std::vector<int32_t> program) {
    m.Program = std::move(program);
    rig.Lb.Wire(*rig.Src, SDA, m, SDA);
    rig.Lb.Wire(*rig.Src, ADR, m, ADR);
    rig.Lb.Wire(*rig.Src, CLK, m, CLK);
    rig.Lb.Wire(*rig.Src, NOW, m, NOW);
    rig.Lb.Wire(text, 0, m, WR);
    rig.SetLevel(NOW, true);
    rig.SetLevel(SDA, true);
  }
  bool Scl() const { return !Out(m, nSCL); }
  bool Sda() const { return !Out(m, nSDA) && !slave.PullSda; }
  void Step(double ms = 1) {
    rig.SetLevel(SDA, Sda());
    rig.StepAfterMs(ms);
    slave.Observe(Scl(), !Out(m, nSDA) && !slave.PullSda);
  }
  // Starts the sequence and steps until the master is idle again.
  void Run(int maxSteps = 100000) {
    rig.Lb.Start();
    Step();
    rig.SetLevel(NOW, false);
    Step();
    rig.SetLevel(NOW, true);
    for (int i = 0; i < maxSteps && (Out(m, BSY) || m.QueueSize() > 0); ++i) Step();
    Step();
  }
};

const std::vector<int32_t> kWriteProgram = {i2cStart,    i2cSendWriteAddress, i2cWaitAck,
                                            i2cSendData, i2cWaitAck,          i2cStop};

TEST(I2CMaster, ProgramExpandsIntoTheLineOperations) {
  TBT_I2C_Master m;
  m.Program = {i2cStart, i2cSendWriteAddress, i2cWaitAck, i2cReceiveData, i2cAck, i2cNoAck,
               i2cStop};
  m.ExpandProgram(0x50);
  std::vector<uint8_t> expected = {3, 1, 2, 0};
  for (int bit = 7; bit >= 0; --bit) {
    expected.push_back(((0xA0 >> bit) & 1) ? 3 : 2);
    expected.push_back(1);
    expected.push_back(0);
  }
  for (uint8_t op : {3, 1, 12, 0}) expected.push_back(op);
  expected.push_back(3);
  for (int bit = 7; bit >= 0; --bit) {
    expected.push_back(1);
    expected.push_back(uint8_t(4 + bit));
    expected.push_back(0);
  }
  for (uint8_t op : {2, 1, 0, 3, 1, 0, 2, 1, 3}) expected.push_back(op);
  EXPECT_EQ(m.Queue, expected);
  // A byte is 24 operations, an acknowledge wait 4.
  EXPECT_EQ(expected.size(), 4u + 24 + 4 + 25 + 3 + 3 + 3);
}

TEST(I2CMaster, WritesAddressAndDataByTheBusRules) {
  I2CBench b(kWriteProgram);
  b.rig.Set(ADR, 0x50);
  b.text.Text = "A";
  b.Run();
  EXPECT_EQ(b.slave.Starts, 1);
  EXPECT_EQ(b.slave.Stops, 1);
  EXPECT_EQ(b.slave.Received, (std::vector<uint8_t>{0xA0, 0x41}));
  EXPECT_EQ(b.slave.Acked, (std::vector<bool>{true, true}));
  EXPECT_FALSE(Out(b.m, ERR));
  EXPECT_FALSE(Out(b.m, BSY));
  EXPECT_FALSE(RunState().I2CBusy);
  EXPECT_TRUE(b.Scl());
  EXPECT_TRUE(b.Sda());  // both lines released at the end
}

TEST(I2CMaster, ReadsBytesMostSignificantBitFirst) {
  I2CBench b({i2cStart, i2cSendReadAddress, i2cWaitAck, i2cReceiveData, i2cAck, i2cReceiveData,
              i2cNoAck, i2cStop});
  b.rig.Set(ADR, 0x50);
  b.slave.ToSend = {0xC5, 0x3A};
  b.Run();
  EXPECT_EQ(b.slave.Received, (std::vector<uint8_t>{0xA1}));
  EXPECT_EQ(b.m.Outputs[RD].StrValue, std::string("\xC5\x3A"));
  EXPECT_EQ(b.slave.MasterAcks, (std::vector<bool>{true, false}));
  EXPECT_EQ(b.slave.Stops, 1);
}

TEST(I2CMaster, AddressIsHeldInsideSevenBits) {
  struct Case {
    Extended adr;
    uint8_t byte;
  };
  const Case cases[] = {{200, 0xFE}, {-5, 0x00}, {0x50, 0xA0}, {2.5L, 0x04}, {3.5L, 0x08}};
  for (const Case& c : cases) {
    I2CBench b({i2cStart, i2cSendWriteAddress, i2cStop});
    b.rig.Set(ADR, c.adr);
    b.Run();
    ASSERT_EQ(b.slave.Received.size(), 1u) << (double)c.adr;
    EXPECT_EQ(b.slave.Received[0], c.byte) << (double)c.adr;
  }
}

TEST(I2CMaster, LoopRepeatsItsBodyAndTheLastCharacterRepeats) {
  I2CBench b({i2cStart, i2cSendWriteAddress, i2cWaitAck, i2cLoopStart, i2cSendData, i2cWaitAck,
              i2cLoopEnd, i2cStop});
  b.rig.Set(ADR, 0x50);
  b.m.LoopCount = 3;
  b.text.Text = "XY";
  b.Run();
  EXPECT_EQ(b.slave.Received, (std::vector<uint8_t>{0xA0, 'X', 'Y', 'Y'}));
  EXPECT_EQ(b.slave.Acked, (std::vector<bool>{true, true, true, true}));
}

TEST(I2CMaster, AcknowledgeWaitTimesOutAfterASecondAndGoesOn) {
  I2CBench b({i2cStart, i2cSendWriteAddress, i2cWaitAck, i2cStop});
  b.slave.Address = -1;
  b.rig.Lb.Start();
  b.Step();
  b.rig.SetLevel(NOW, false);
  b.Step();
  // Nobody answers the address: SDA stays high.
  double waitStart = -1, errAt = -1;
  while (b.m.QueueSize() > 0) {
    b.Step(10);
    if (waitStart < 0 && b.m.AckWaiting) waitStart = b.rig.Now();
    if (errAt < 0 && Out(b.m, ERR)) errAt = b.rig.Now();
    ASSERT_LT(b.rig.Now(), 5.0);
  }
  ASSERT_GT(waitStart, 0);
  ASSERT_GT(errAt, 0);
  EXPECT_GT(errAt - waitStart, 1.0);
  EXPECT_LE(errAt - waitStart, 1.0101);
  EXPECT_EQ(b.slave.Stops, 1);  // the sequence went on after the time-out
  EXPECT_TRUE(Out(b.m, ERR));
}

TEST(I2CMaster, ExternalClockRunsOneOperationPerLevelChange) {
  I2CBench b({i2cStart, i2cStop});
  b.m.InternalClock = false;
  b.rig.Lb.Start();
  b.Step();
  b.rig.SetLevel(NOW, false);
  for (int i = 0; i < 20; ++i) b.Step();
  EXPECT_EQ(b.m.QueueSize(), 2u + 7u);  // the start's two releases are still queued
  bool clk = false;
  for (int i = 0; i < 9; ++i) {
    clk = !clk;
    b.rig.SetLevel(CLK, clk);
    b.Step();
    EXPECT_EQ(b.m.QueueSize(), 8u - i);
  }
  EXPECT_EQ(b.slave.Starts, 1);
  EXPECT_EQ(b.slave.Stops, 1);
}

TEST(I2CMaster, SecondMasterIsIgnoredWhileTheFirstIsBusy) {
  I2CBench b(kWriteProgram);
  auto& other = b.rig.Add<TBT_I2C_Master>();
  other.Program = kWriteProgram;
  b.rig.Lb.Wire(*b.rig.Src, NOW, other, NOW);
  b.rig.Lb.Start();
  b.Step();
  b.rig.SetLevel(NOW, false);
  b.Step();
  EXPECT_TRUE(RunState().I2CBusy);
  EXPECT_GT(b.m.QueueSize(), 10u);
  EXPECT_EQ(other.QueueSize(), 0u);
  for (int i = 0; i < 5; ++i) {
    b.Step();
    EXPECT_FALSE(Out(other, nSCL));  // keeps its lines released
    EXPECT_FALSE(Out(other, nSDA));
  }
}

TEST(I2CMaster, RecordHoldsClockLoopsAndSteps) {
  TBT_I2C_Master m;
  m.InternalClock = false;
  m.LoopCount = 42;
  m.Program = {0, 2, 7, 9, 3, 10, 5, 99};
  TMemoryStream ms;
  {
    TWriter w(ms);
    m.SaveToStream(ms, w);
  }
  std::vector<uint8_t> bytes = ms.Bytes();
  ms.Seek(0);
  TReader r(ms);
  TBT_I2C_Master back;
  back.LoadFromStream(ms, r, 44);
  EXPECT_FALSE(back.InternalClock);
  EXPECT_EQ(back.LoopCount, 42);
  EXPECT_EQ(back.Program, m.Program);
  TMemoryStream again;
  {
    TWriter w(again);
    back.SaveToStream(again, w);
  }
  EXPECT_EQ(again.Bytes(), bytes);

  // A step count far beyond the record's bytes is a read error, not a huge allocation.
  TMemoryStream bad;
  {
    TWriter w(bad);
    TRecordFields f(w);
    m.TGrundBT::RecordFields(f);
    w.WriteBoolean(true);
    w.WriteInteger(int32_t(1));
    w.WriteInteger(int32_t(2000000000));
    w.WriteInteger(int32_t(0));
  }
  bad.Seek(0);
  TReader rb(bad);
  TBT_I2C_Master corrupt;
  EXPECT_THROW(corrupt.LoadFromStream(bad, rb, 44), EReadError);
}

TEST(I2CProgramEditor, ButtonsAddInsertMoveAndDelete) {
  TI2CProgramEditor e;
  e.Command(i2cStart);  // nothing selected: appended
  e.Command(i2cStop);
  EXPECT_EQ(e.Steps, (std::vector<int32_t>{0, 5}));
  e.Selected = 1;
  e.Command(i2cSendWriteAddress);  // before the selected line, which stays selected
  e.Command(i2cWaitAck);
  EXPECT_EQ(e.Steps, (std::vector<int32_t>{0, 2, 7, 5}));
  EXPECT_EQ(e.Selected, 3);
  e.Command(i2cLoopStart);
  EXPECT_EQ(e.Steps, (std::vector<int32_t>{0, 2, 7, 9, 5}));
  e.Selected = 1;
  e.Command(i2cLoopStart);  // present: moves to the selected line, stays selected
  EXPECT_EQ(e.Steps, (std::vector<int32_t>{0, 9, 2, 7, 5}));
  EXPECT_EQ(e.Selected, 1);
  e.Command(13);  // down
  EXPECT_EQ(e.Steps, (std::vector<int32_t>{0, 2, 9, 7, 5}));
  EXPECT_EQ(e.Selected, 2);
  e.Command(12);  // up
  e.Command(12);
  e.Command(12);  // at the top: stays
  EXPECT_EQ(e.Steps, (std::vector<int32_t>{9, 0, 2, 7, 5}));
  EXPECT_EQ(e.Selected, 0);
  e.Selected = 4;
  e.Command(11);  // delete the last: the line now last is selected
  EXPECT_EQ(e.Steps, (std::vector<int32_t>{9, 0, 2, 7}));
  EXPECT_EQ(e.Selected, 3);
  e.Selected = -1;
  e.Command(i2cLoopStart);  // present, nothing selected: nothing happens
  e.Command(11);
  EXPECT_EQ(e.Steps.size(), 4u);
  EXPECT_EQ(e.Lines()[3], "  WAIT ACKNOWLEDGE");
  EXPECT_EQ(e.Lines()[0], "----- LOOP START -----");
}

// A dialog that plays the user: runs commands, then OK or Cancel.
class TScriptedI2CDlg : public TI2C_Dlg {
public:
  std::vector<int> Commands;
  int LoopCount = 0;
  bool Ok = true;
  std::vector<std::string>* ShownLines = nullptr;
  int ShowModal(TI2CProgramEditor& editor) override {
    if (ShownLines) *ShownLines = editor.Lines();
    for (int c : Commands) editor.Command(c);
    if (LoopCount) editor.LoopCount = LoopCount;
    editor.InternalClock = false;
    return Ok ? mrOk : mrCancel;
  }
};

TEST(I2CMaster, DialogAppliesOnOkOnly) {
  TBT_I2C_Master m;
  m.Program = {i2cStart, i2cStop};
  std::vector<std::string> shown;
  bool ok = false;
  TScriptedDesktop desk;
  desk.SetDialog<TI2CProgramEditor>([&](TI2CProgramEditor& editor) {
    TScriptedI2CDlg d;
    d.Commands = {i2cSendData};
    d.LoopCount = 7;
    d.Ok = ok;
    d.ShownLines = &shown;
    return d.ShowModal(editor);
  });
  EXPECT_EQ(m.EditProperties(), mrCancel);
  EXPECT_EQ(m.Program, (std::vector<int32_t>{0, 5}));
  EXPECT_TRUE(m.InternalClock);
  EXPECT_EQ(m.LoopCount, 1);
  ok = true;
  EXPECT_EQ(m.EditProperties(), mrOk);
  EXPECT_EQ(shown, (std::vector<std::string>{"START", "STOP"}));
  // The first line is selected on showing: the step goes before it.
  EXPECT_EQ(m.Program, (std::vector<int32_t>{3, 0, 5}));
  EXPECT_FALSE(m.InternalClock);
  EXPECT_EQ(m.LoopCount, 7);
}

}  // namespace

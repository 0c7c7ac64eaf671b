/*
 * Exercises the COM blocks, which send or receive bytes, byte sequences, values and strings or set
 * the control lines, on fake serial lines. ComRig puts one block on COM 3; tests set block inputs,
 * step the harness, and compare what the fake line got in Written or what fed bytes did to the
 * device's pins. Sending happens on a falling clock, while for receiving that edge only arms the
 * block and a later step reads. Texts for frames and separators must be parsed into bytes before
 * they take effect. The last tests cover stored records and the settings dialog.
 */
#include "comm/Io_com.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "comm/DLG_Byte.h"
#include "drivers/DriverHarness.h"
#include "drivers/serial/SerialLine.h"
#include "services/Props.h"
#include "support/ScriptedPropDialog.h"
#include "services/RecordFields.h"
#include "services/Translate.h"
#include "support/ScriptedDesktop.h"
#include "support/StateScope.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Turns text into bytes without a terminator, ready to compare with Written or to feed to a line.
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// One COM block on COM 3 inside a hardware block, on fake lines.
template <class T>
struct ComRig {
  // Declared before the harness, so the fake lines exist before the device is made and outlive it.
  FakeSerialLines lines;
  DriverHarness h{std::make_unique<T>()};
  ComRig() { Device().SelectCom(3); }
  T& Device() { return h.template DeviceAs<T>(); }
  serial::FakeSerialPort& Line() {
    auto* l = lines.Line(3);
    EXPECT_NE(l, nullptr);
    return *l;
  }
  void Start() { h.Start(); }
  // Bits 0..7 of the block inputs from `b`.
  void SetBits(uint8_t b) {
    // Bit i drives input i: 0xA5 sets inputs 0, 2, 5 and 7 to 5 V and the others to 0.
    for (int i = 0; i < 8; ++i) h.In[(size_t)i] = (b >> i) & 1 ? 5.0L : 0.0L;
  }
  // A falling edge on block input `pin` (high for a step, then low for a step).
  void FallingEdge(size_t pin) {
    // The high step is needed because the block detects the edge against the level of an earlier
    // step. The pin is left low, so the helper can be called again at once.
    h.In[pin] = 5.0L;
    h.Step();
    h.In[pin] = 0;
    h.Step();
  }
};

// Returns the device's record as bytes; the writer is flushed before they are taken from the
// stream.
template <class T>
std::vector<uint8_t> Save(T& device) {
  TMemoryStream s;
  {
    TWriter w(s);
    device.writeToStream(s, w);
    w.FlushBuffer();
  }
  return s.Bytes();
}

template <class T>
void Load(T& device, const std::vector<uint8_t>& bytes) {
  TMemoryStream s(bytes);
  TReader r(s);
  device.readFromStream(s, r);
}

}  // namespace

TEST(ComBlocks, ClassesFixModePrefixTextsAndPins) {
  struct Case {
    std::unique_ptr<TIOInterface> device;
    int mode;
    const char* prefix;
    const char* caption;  // English library caption
    const char* label;
    int inputs, outputs;
    const char* firstInput;
  };
  {
    // The captions and labels below are English, so the language is switched before the devices
    // are made.
    LanguageScope english(1);
    Case cases[] = {
        {std::make_unique<TComByteSenden>(), 0, "CBS", "COM\rSend byte", "Send byte", 9, 0, "DO0"},
        {std::make_unique<TComBytefolgeSenden>(), 1, "CTS", "COM\rSend sequence", "Send sequence",
         9, 0, "DS0"},
        {std::make_unique<TComZahlSenden>(), 2, "CVS", "COM\rSend value", "COM", 2, 0, "Z"},
        {std::make_unique<TComByteEmpfangen>(), 3, "CRB", "COM\rReceive byte", "Receive byte", 1, 9,
         "|CK"},
        {std::make_unique<TComZahlEmpfangen>(), 4, "CRV", "COM\rReceive value", "COM", 1, 2, "|CK"},
        {std::make_unique<TComControl>(), 5, "OCTR", "COM\rRTS / DTR", "OCTR", 2, 0, "RTS"},
        {std::make_unique<TComStringSenden>(), 6, "$CS", "COM\rSend string", "COM", 2, 0, "$"},
        {std::make_unique<TComStringEmpfangen>(), 7, "$CR", "COM\rReceive string", "COM", 1, 2,
         "|CK"},
    };
    for (auto& c : cases) {
      // Taken before the device moves into the block below; the object itself stays where it is,
      // only its owner changes.
      auto& d = dynamic_cast<TComInterface&>(*c.device);
      SCOPED_TRACE(c.prefix);
      EXPECT_EQ(d.Mode, c.mode);
      EXPECT_EQ(d.Praefix(), c.prefix);
      EXPECT_EQ(d.BiboName(), c.caption);
      EXPECT_EQ(d.Beschriftung(), c.label);
      EXPECT_EQ(d.Name, "Serial interface");
      EXPECT_EQ(d.HelpContext, 41000);
      TBTHardware block(std::move(c.device));
      EXPECT_EQ(block.InputCount, c.inputs);
      EXPECT_EQ(block.OutputCount, c.outputs);
      EXPECT_EQ(block.Inputs.at(0).Name, c.firstInput);
    }
    // The receive-byte block: outputs from the top are BSY, DI7 .. DI0.
    TBTHardware rb(std::make_unique<TComByteEmpfangen>());
    // The block lists these pins in reverse: BSY is device pin 8 but output 0, and DI0 is device
    // pin 0 but output 8.
    EXPECT_EQ(rb.Outputs.at(0).Name, "BSY");
    EXPECT_EQ(rb.Outputs.at(8).Name, "DI0");
  }
  // Suffixes a mode starts with.
  EXPECT_EQ(TComByteSenden().SuffixText, "");
  // Plain numbers in these texts are decimal byte values, so "13 10" is CR LF and counts as two
  // bytes.
  EXPECT_EQ(TComBytefolgeSenden().SuffixText, "13 10");
  EXPECT_EQ(TComZahlSenden().SuffixText, "13 10");
  EXPECT_EQ(TComStringSenden().SuffixText, "13 10");
  EXPECT_EQ(TComZahlSenden().SuffixCount, 2);
}

TEST(ComBlocks, SendByteOnTheFallingEdgeOnly) {
  ComRig<TComByteSenden> rig;
  rig.Device().SuffixText = "";
  rig.Start();
  rig.SetBits(0b10100101);
  // Input 8 is the clock; inputs 0 to 7 carry the data bits.
  rig.h.In[8] = 5.0L;
  rig.h.Step(2);  // rising edge and high: nothing
  EXPECT_TRUE(rig.Line().Written.empty());
  rig.h.In[8] = 0;
  rig.h.Step();
  EXPECT_EQ(rig.Line().Written, Bytes{0xA5});
  rig.h.Step(3);  // staying low: nothing more
  EXPECT_EQ(rig.Line().Written, Bytes{0xA5});
}

TEST(ComBlocks, SendByteWithFrameAndNothingWithoutCom) {
  ComRig<TComByteSenden> rig;
  // A frame text mixes quoted characters, decimal bytes and hex bytes marked with $; here it
  // yields '<' and 0x02.
  rig.Device().PrefixText = "\"<\" $02";
  rig.Device().SuffixText = "13 10";
  // Turns both texts into the bytes that are sent, so it has to follow the assignments.
  rig.Device().ParseFrameTexts();
  rig.Start();
  rig.SetBits(0x41);
  rig.FallingEdge(8);
  EXPECT_EQ(rig.Line().Written, (Bytes{'<', 0x02, 0x41, 13, 10}));

  ComRig<TComByteSenden> none;
  // COM 0 means no port and replaces the COM 3 chosen by the rig. The loop below looks at every
  // line opened so far, whichever COM it belongs to.
  none.Device().SelectCom(0);
  none.Start();
  none.FallingEdge(8);
  for (auto* l : none.lines.Opened) EXPECT_TRUE(l->Written.empty());
}

TEST(ComBlocks, SendSequenceChosenByTheInputs) {
  ComRig<TComBytefolgeSenden> rig;
  auto& port = static_cast<TComBytefolgeOutPort&>(rig.Device().ModePort());
  // Entries count from 1 while the input byte counts from 0: byte 0 picks entry 1, byte 2 entry 3
  // and byte 0xFF entry 256.
  port.Sequences[1] = "\"first\"";
  port.Sequences[256] = "$FF 0 \"z\"";
  port.Sequences[3] = "";
  rig.Start();
  rig.SetBits(0);
  rig.FallingEdge(8);
  EXPECT_EQ(rig.Line().Written, B("first\r\n"));
  rig.Line().Written.clear();
  rig.SetBits(0xFF);
  rig.FallingEdge(8);
  // The zero byte in the middle does not end the sequence.
  EXPECT_EQ(rig.Line().Written, (Bytes{0xFF, 0x00, 'z', 13, 10}));
  rig.Line().Written.clear();
  rig.SetBits(2);  // an empty entry sends only the frame
  rig.FallingEdge(8);
  EXPECT_EQ(rig.Line().Written, (Bytes{13, 10}));
}

TEST(ComBlocks, SendValueFormattedWithTheDefaultSuffix) {
  ComRig<TComZahlSenden> rig;
  auto& port = static_cast<TComZahlOutPort&>(rig.Device().ModePort());
  port.Format.Options = TFormatOptions{TFormatOption::Fixed};
  port.Format.Decimals = 2;
  rig.Start();
  rig.h.In[0] = 12.345L;
  rig.FallingEdge(1);
  // The expected text comes from the format itself, so the check does not depend on how 12.345 is
  // rounded or which decimal sign is used.
  EXPECT_EQ(rig.Line().Written, B(port.Format.FormatValue(12.345) + "\r\n"));
  // A long format text goes out cut at 30 characters.
  port.Format.Prefix = std::string(40, 'x');
  rig.Line().Written.clear();
  rig.FallingEdge(1);
  // The cut applies to the formatted value only; the suffix is still added, which makes 32 bytes.
  EXPECT_EQ(rig.Line().Written, B(std::string(30, 'x') + "\r\n"));
}

TEST(ComBlocks, SendStringSendsTheWholeText) {
  ComRig<TComStringSenden> rig;
  rig.Device().SuffixText = "";
  rig.Device().ParseFrameTexts();
  rig.Start();
  std::string text(1500, 'a');
  // Harness inputs carry numbers, so the text goes straight onto the pin, and the device is run
  // with MachEsJetzt instead of a harness step. Pin 1 is the clock, high for one run and low for
  // the next.
  rig.Device().ModePort().Pins[0]->Text = text;
  rig.Device().ModePort().Pins[1]->SetValue(5.0L);
  rig.Device().MachEsJetzt();
  rig.Device().ModePort().Pins[1]->SetValue(0);
  rig.Device().MachEsJetzt();
  EXPECT_EQ(rig.Line().Written, B(text));
}

TEST(ComBlocks, ReceiveByteStartsReadingInTheStepAfterTheClock) {
  ComRig<TComByteEmpfangen> rig;
  rig.Start();
  rig.Line().Feed({0x5A, 0x01});
  rig.h.Step(2);                       // not armed: the bytes wait
  EXPECT_EQ(rig.h.DeviceInput(8), 0);  // BSY
  rig.h.In[0] = 5.0L;
  rig.h.Step();
  rig.h.In[0] = 0;
  rig.h.Step();  // the falling clock arms; nothing is read in this step
  EXPECT_EQ(rig.h.DeviceInput(8), 5.0L);
  // Bit 1 of 0x5A is set, so a 0 here proves that the waiting byte has not been read yet.
  EXPECT_EQ(rig.h.DeviceInput(1), 0);
  rig.h.Step();
  EXPECT_EQ(rig.h.DeviceInput(8), 0);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(rig.h.DeviceInput(i), (0x5A >> i) & 1 ? 5.0L : 0.0L) << i;
  // The second byte waits for the next clock.
  rig.h.Step(2);
  EXPECT_EQ(rig.h.DeviceInput(1), 5.0L);
  rig.FallingEdge(0);
  rig.h.Step();
  // 0x5A has bit 0 clear and bit 1 set, 0x01 the reverse, so these two pins tell which byte is
  // shown.
  EXPECT_EQ(rig.h.DeviceInput(0), 5.0L);
  EXPECT_EQ(rig.h.DeviceInput(1), 0);
}

TEST(ComBlocks, ReceiveValueEndsAtTheSyncAndLeavesTheRestQueued) {
  ComRig<TComZahlEmpfangen> rig;
  rig.Start();
  // The first value ends at its CR, which is consumed with it; "7" and its CR stay queued, the two
  // bytes expected below.
  rig.Line().Feed(B("12.5\r7\r"));
  rig.FallingEdge(0);
  EXPECT_EQ(rig.h.DeviceInput(1), 5.0L);
  rig.h.Step();
  EXPECT_EQ(rig.h.DeviceInput(0), 12.5L);
  EXPECT_EQ(rig.h.DeviceInput(1), 0);
  EXPECT_EQ(rig.Device().CommOf().PendingInput(), 2);
  rig.FallingEdge(0);
  rig.h.Step();
  EXPECT_EQ(rig.h.DeviceInput(0), 7.0L);
}

TEST(ComBlocks, ReceiveStringWithATwoByteSyncAndSplitArrival) {
  ComRig<TComStringEmpfangen> rig;
  auto& port = static_cast<TComStringInPort&>(rig.Device().ModePort());
  port.SyncString = "13 10";
  // The separator text works only once parsed; it becomes the two bytes CR LF.
  port.ParseSync();
  rig.Start();
  rig.FallingEdge(0);
  rig.h.Step();
  rig.Line().Feed(B("hello wo"));
  rig.h.Step();
  EXPECT_EQ(rig.h.DeviceInput(1), 5.0L);  // still waiting
  rig.Line().Feed(B("rld\r"));
  rig.h.Step();
  // CR alone is half the separator, so the block stays busy until LF arrives. The text then comes
  // out without either byte.
  EXPECT_EQ(rig.h.DeviceInput(1), 5.0L);
  rig.Line().Feed(B("\n"));
  rig.h.Step();
  EXPECT_EQ(rig.h.DeviceInput(1), 0);
  EXPECT_EQ(rig.Device().GetInputString(0), "hello world");
}

// With no separator the text can never be complete, so the block stays armed and its buffer must
// be bounded. Of the 600 bytes fed, those from position 350 on remain.
TEST(ComBlocks, ReceiveWithoutSyncKeepsTheLast250Bytes) {
  ComRig<TComStringEmpfangen> rig;
  auto& port = static_cast<TComStringInPort&>(rig.Device().ModePort());
  port.SyncString = "";
  port.ParseSync();
  rig.Start();
  rig.FallingEdge(0);
  rig.h.Step();
  std::string noise;
  for (int i = 0; i < 600; ++i) noise.push_back(char('a' + i % 26));
  rig.Line().Feed(B(noise));
  rig.h.Step();
  EXPECT_TRUE(port.Armed);
  EXPECT_EQ(port.Buffer, noise.substr(noise.size() - 250));
}

TEST(ComBlocks, ControlSetsRtsAndDtr) {
  ComRig<TComControl> rig;
  rig.Start();
  // The two inputs are levels, not clocks: each step passes them on to the lines without needing
  // an edge.
  rig.h.In[0] = 5.0L;
  rig.h.In[1] = 0;
  rig.h.Step();
  EXPECT_TRUE(rig.Line().Rts);
  EXPECT_FALSE(rig.Line().Dtr);
  rig.h.In[0] = 0;
  rig.h.In[1] = 5.0L;
  rig.h.Step();
  EXPECT_FALSE(rig.Line().Rts);
  EXPECT_TRUE(rig.Line().Dtr);
}

TEST(ComBlocks, RecordsRoundTripInEveryMode) {
  FakeSerialLines lines;
  for (const TDeviceClass* row : ComBlockTable()) {
    SCOPED_TRACE(row->Name);
    auto made = row->Create();
    auto& d = dynamic_cast<TComInterface&>(*made);
    // Baud rate and parity belong to the object of the selected COM, so the number is chosen
    // before they are set.
    d.SelectCom(5);
    d.PropagateBaseAddress();
    d.CommOf().SetBaudRate(TBaudRate::b19200);
    d.CommOf().SetParity(TParity::Even);
    d.PrefixText = "$02";
    // Fields that exist in one mode only get values of their own, so that losing one in the record
    // would show.
    if (d.Mode == cmSendSequence)
      static_cast<TComBytefolgeOutPort&>(d.ModePort()).Sequences[42] = "\"x\" 13";
    if (d.Mode == cmReceiveValue || d.Mode == cmReceiveString)
      static_cast<TComSyncInPort&>(d.ModePort()).SyncString = "59";
    if (d.Mode == cmSendValue) static_cast<TComZahlOutPort&>(d.ModePort()).Format.Decimals = 4;
    auto bytes = Save(d);
    d.SelectCom(0);  // the shared object of COM 5 goes; the record brings the settings back

    auto again = row->Create();
    auto& e = dynamic_cast<TComInterface&>(*again);
    Load(e, bytes);
    // Saving the loaded device again and comparing byte by byte also covers fields that have no
    // check of their own below.
    auto resaved = Save(e);
    EXPECT_EQ(resaved.size(), bytes.size());
    // Stops at the first differing byte or at the shorter end; the message prints -1 for a side
    // that has run out.
    auto diff = std::mismatch(bytes.begin(), bytes.end(), resaved.begin(), resaved.end());
    EXPECT_TRUE(diff.first == bytes.end())
        << "first difference at " << (diff.first - bytes.begin()) << " of " << bytes.size() << ": "
        << (diff.first != bytes.end() ? (int)*diff.first : -1) << " vs "
        << (diff.second != resaved.end() ? (int)*diff.second : -1);
    EXPECT_EQ(e.ComNumber, 5);
    EXPECT_EQ(e.CommOf().BaudRate(), TBaudRate::b19200);
    EXPECT_EQ(e.CommOf().Parity(), TParity::Even);
    EXPECT_EQ(e.PrefixCount, 1);
    EXPECT_EQ(e.PrefixBytes[0], 0x02);
    if (IsReceiveMode(e.Mode)) {
      // A receiving block has a single input, its clock, which the device counts as an output.
      EXPECT_EQ(e.OutputCount, 1);
    }
    if (e.Mode == cmSendSequence) {
      EXPECT_EQ(static_cast<TComBytefolgeOutPort&>(e.ModePort()).Sequences[42], "\"x\" 13");
    }
    if (e.Mode == cmReceiveValue || e.Mode == cmReceiveString) {
      // 59 is the character code of the semicolon.
      EXPECT_EQ(static_cast<TComSyncInPort&>(e.ModePort()).SyncBytes, ";");
    }
    if (e.Mode == cmSendValue) {
      EXPECT_EQ(static_cast<TComZahlOutPort&>(e.ModePort()).Format.Decimals, 4);
    }
  }
}

TEST(ComBlocks, OldValueRecordBuildsItsFormatFromTheLegacyFields) {
  TComZahlOutPort written;
  TMemoryStream s;
  {
    TWriter w(s);
    TRecordFields f(w);
    // Writes only the inherited part through the base class; the old layout's own fields follow by
    // hand, without the fields of the newer format.
    written.TSerialDOutPort::RecordFields(f);
    // The digit counts differ on purpose: with Fixed set the reader must pick 4, and a 7 would
    // mean it took the float field.
    int32_t reserved = 0, floatDigits = 7, fixedDigits = 4, decimals = 2;
    int options = 1 << (int)TFormatOption::Fixed;
    f.Integer("Reserved", reserved);
    // The options are stored as a bit set, one bit per option at its position in the enumeration.
    f.RawByte("LegacyOptions", options);
    f.Integer("LegacyFloatDigits", floatDigits);
    f.Integer("LegacyFixedDigits", fixedDigits);
    f.Integer("Decimals", decimals);
    w.FlushBuffer();
  }
  s.Seek(0);
  TComZahlOutPort read;
  {
    TReader r(s);
    TRecordFields f(r, kNewestRecordVersion);
    read.RecordFields(f);
  }
  EXPECT_TRUE(read.Format.Options.Has(TFormatOption::Fixed));
  EXPECT_FALSE(read.Format.Options.Has(TFormatOption::Float));
  EXPECT_EQ(read.Format.Digits, 4);  // fixed: the fixed digits
  EXPECT_EQ(read.Format.Decimals, 2);
  EXPECT_EQ(read.LegacyDecimals, 2);
}

TEST(ComBlocks, SequenceDialogEditsTheSequencesAndPreviewsHex) {
  TScriptedPropDialog shared;
  TDefaultDlgScope use(shared);
  TComBytefolgeSenden d;
  auto& port = static_cast<TComBytefolgeOutPort&>(d.ModePort());
  port.Sequences[1] = "\"AB\" 13 $0d";
  d.KonfigDialog = d.CreateKonfigDialog();
  // Fills the dialog from the device, so the sequence has to be set before this call.
  d.getKonfigData();
  TPropSheet& sheet = d.KonfigSheet();
  ASSERT_NE(sheet.Find(Translate("Abfolgen")), nullptr);
  ASSERT_NE(sheet.Find(Translate("Rahmen")), nullptr);
  ASSERT_NE(sheet.Find("Baud"), nullptr);
  TByte_Dlg& dlg = Byte_Dlg();
  // The first index is the column, the second the row. Row n holds entry n, while its label shows
  // the input byte, one less: row 256 is $FF.
  EXPECT_EQ(dlg.Grid[1][1], "\"AB\" 13 $0d");
  EXPECT_EQ(dlg.Grid[0][0], " Nr.");
  EXPECT_EQ(dlg.Grid[0][256], " $FF");
  dlg.Row = 1;
  dlg.setMonitor();
  // The preview shows the selected row as hex: "AB" gives 41 42, and decimal 13 and $0d both give
  // 0D.
  EXPECT_EQ(dlg.MonitorMemo, " 41 42 0D 0D");
  // The view edits a row and confirms.
  TScriptedDesktop old;
  // Stands in for the user: ShowModal runs this function, which edits row 17 and returns OK.
  old.SetDialog<TByte_Dlg>([](TByte_Dlg& g) {
    g.Grid[1][17] = "\"sixteen\"";
    return (int)mrOk;
  });
  EXPECT_EQ(dlg.ShowModal(), mrOk);
  old.SetDialog<TByte_Dlg>(nullptr);
  // Carries the edited grid back into the port; the untouched row 1 must come through unchanged.
  d.setKonfigData();
  EXPECT_EQ(port.Sequences[17], "\"sixteen\"");
  EXPECT_EQ(port.Sequences[1], "\"AB\" 13 $0d");
  EXPECT_TRUE(d.CommOf().Multimeter);
  d.KonfigDialog.reset();

  // The control block shows the COM row only.
  TComControl c;
  c.KonfigDialog = c.CreateKonfigDialog();
  c.getKonfigData();
  EXPECT_EQ(c.KonfigSheet().Count(), 1u);
  c.KonfigDialog.reset();
  // Receive modes offer the separator.
  TComZahlEmpfangen z;
  z.KonfigDialog = z.CreateKonfigDialog();
  z.getKonfigData();
  EXPECT_NE(z.KonfigSheet().Find(Translate("Trennzeichen")), nullptr);
  // A receiving block sends no frame, so the sheet leaves those rows out.
  EXPECT_EQ(z.KonfigSheet().Find(Translate("Rahmen")), nullptr);
  z.KonfigDialog.reset();
}

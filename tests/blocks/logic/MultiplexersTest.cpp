// Multiplexers, demultiplexers, the bus driver and the address decoder on real boards: selection
// and enable, demultiplexers driving only on a change of selection, a released bus driver adding
// nothing to a wired-OR net even through inverted pins, the decoder's range and its record, hint
// and dialog, and the family tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "LogicBoard.h"
#include "NewBlock.h"
#include "blocks/logic/BT_Multiplexers.h"
#include "core/CircuitStream.h"
#include "services/Helpers.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"
#include "support/BlockTable.h"
#include "support/StateScope.h"

namespace {

// Pins are taken in the order EN, S0, S1, D0..D3, with S0 as the lowest select bit: "10" on S0 S1
// is channel 1, "11" channel 3. The second row keeps channel 1 but raises the other three data
// inputs, so only the selected one may reach Q.
TEST(Multiplexers, SelectedDataInputAndItsNegationWhileEnabled) {
  BlockTable t(NewBlock("TBTMUX4"));
  t.Start();
  EXPECT_EQ(t.Outs(), "10");  // after the start: "/Q" high, "Q" low
  t.Run({
      // EN S0 S1 D0..D3    /Q Q
      {"1"
       "10"
       "0100",
       "01"},  // channel 1
      {"1"
       "10"
       "1011",
       "10"},
      {"1"
       "11"
       "0001",
       "01"},  // channel 3
      {"0"
       "11"
       "1111",
       "10"},  // disabled: Q low, /Q high
      {"1"
       "00"
       "1000",
       "01"},
  });
}

TEST(Multiplexers, OpenEnableAndEveryChannelOfSixteen) {
  TIOBauteil* b = NewBlock("TBTMUX16");
  std::vector<int> wired;
  for (int i = 1; i < 21; ++i) wired.push_back(i);  // EN stays open: reads high
  BlockTable t(b, wired);
  t.Start();
  for (int s = 0; s < 16; ++s) {
    t.SetBus(1, 4, (unsigned)s);
    // A single high on the selected channel, then its complement: for s = 3 the data is 0x0008 and
    // after that 0xFFF7. A block that read a neighbouring channel would get both answers wrong.
    t.SetBus(5, 16, 1u << s);
    t.Step();
    EXPECT_EQ(t.Outs(), "01") << s;
    t.SetBus(5, 16, 0xFFFFu & ~(1u << s));
    t.Step();
    EXPECT_EQ(t.Outs(), "10") << s;
  }
}

TEST(Demultiplexers, OneOutputOfTheSelectionAndNothingDrivenWithoutChange) {
  TIOBauteil* b = NewBlock("TBTDMUX8");
  BlockTable t(b);
  t.Start();
  EXPECT_EQ(t.Outs(), "00000000");
  t.Run({
      // EN S0 S1 S2    Q7..Q0
      {"1"
       "101",
       "00100000"},  // select 5
      {"1"
       "000",
       "00000001"},
      {"0"
       "000",
       "00000000"},  // disabled
      {"1"
       "111",
       "10000000"},
  });
  // The same selection again drives nothing: a level forced onto an output stays.
  b->Outputs[0].Value = 0.0L;
  // The last row left selection 7 with Q7, which is Outputs[0], high. This step finds selection 7
  // and EN unchanged, so it must not write the forced 0.0 back to high.
  t.Step();
  EXPECT_EQ(t.Outs(), "00000000");
  // Pin 1 is S0, so clearing it turns 7 (111) into 6 (110). That is a change, and the outputs are
  // driven again.
  t.Set(1, false);  // selection 6
  t.Step();
  EXPECT_EQ(t.Outs(), "01000000");
}

TEST(Demultiplexers, TwoChannelNamesAndStart) {
  std::unique_ptr<TIOBauteil> b(NewBlock("TBTDMUX2"));
  EXPECT_EQ(std::string(b->Outputs[0].Name), "Q1");
  EXPECT_EQ(std::string(b->Outputs[1].Name), "Q0");
  EXPECT_EQ(std::string(b->Inputs[1].Name), "S0");
}

TEST(BusDriver, PassesWhileEnabledAndCarriesZeroWhenReleased) {
  auto* b = NewBlock<TBTBustreiber>("TBTBustreiber");
  // The channel count decides the pin list, so it is set before a pin is touched or the board is
  // built. With 4 channels EN is input 4, and Outputs[1] is D2 because the outputs run from D3
  // down to D0.
  b->SetChannels(4);
  b->Outputs[1].Inverted = 1;  // "D2" inverted
  BlockTable t(b);
  t.Start();
  // The raw values are compared, not the logic levels: a low on the inverted D2 would be a high
  // voltage, while a driver that is not enabled has to carry 0.0 on that pin too.
  for (const TBauteilPin& o : b->Outputs) EXPECT_EQ(o.Value, 0.0L);
  t.Run({
      // D0..D3 EN      D3 D2 D1 D0
      {"1010"
       "1",
       "0"
       "0"
       "0"
       "1"},  // D2 high carries 0.0 through its inversion
      {"1111"
       "1",
       "1"
       "0"
       "1"
       "1"},
  });
  // Input 4 is EN. The data inputs stay high from the last row, so zeros on every output can only
  // come from the release.
  t.Set(4, false);
  t.Step();
  for (const TBauteilPin& o : b->Outputs) EXPECT_EQ(o.Value, 0.0L) << o.Name;
}

TEST(BusDriver, TwoDriversOnOneNetGiveTheEnabledOnesLevels) {
  LogicBoard lb;
  TLevelSource& src = lb.Source(3);  // data A, data B, enable A (B enabled = not A)
  auto& a = lb.Add<TBTBustreiber>();
  auto& bb = lb.Add<TBTBustreiber>();
  a.SetChannels(2);
  bb.SetChannels(2);
  // Stubs are made after SetChannels has settled the pins and before the wiring that needs them.
  lb.Board.CreatePinStubs(a);
  lb.Board.CreatePinStubs(bb);
  for (int i = 0; i < 2; ++i) {
    lb.Wire(src, 0, a, i);
    lb.Wire(src, 1, bb, i);
  }
  lb.Wire(src, 2, a, 2);
  // Input 2 is EN with two channels. Inverting it on one driver lets the single enable level
  // release one driver exactly when it enables the other.
  bb.Inputs[2].Inverted = 1;
  lb.Wire(src, 2, bb, 2);
  // Both drivers' output D1 on one net.
  lb.Wire(a.Outputs[0], bb.Outputs[0]);
  lb.Start();
  struct Case {
    bool da, db, enA;
    bool net;
  };
  // The data stays the same within each pair of cases and only the enable flips. In the second
  // case A holds a high but is released, so the net must show B's low.
  for (Case c : {Case{true, false, true, true}, Case{true, false, false, false},
                 Case{false, true, false, true}, Case{false, true, true, false}}) {
    src.Levels = {c.da, c.db, c.enA};
    lb.Step();
    // The two outputs share a net, so the released driver's pin also reads the enabled driver's
    // level.
    EXPECT_EQ(High(a.Outputs[0]), c.net) << c.da << c.db << c.enA;
    EXPECT_EQ(High(bb.Outputs[0]), c.net);
  }
}

TEST(BusDriver, ChannelDialogRebuildsThePinsOnOkOnly) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TBTBustreiber b;
  EXPECT_EQ(b.Channels(), 8);
  dlg.SetIndex(Translate("Kan\xE4le"), 3).Cancel();
  b.EditProperties();
  // LastShown holds the row as the dialog opened, not as the script changed it: index 2 stands for
  // 8 channels, index 3 for 16. Inputs are the channels plus EN, hence 9 and 17.
  EXPECT_EQ(dlg.LastShown().Row(Translate("Kan\xE4le")).Index, 2);
  EXPECT_EQ(b.InputCount, 9);
  dlg.SetIndex(Translate("Kan\xE4le"), 3).Ok();
  EXPECT_EQ(b.EditProperties(), mrOk);
  EXPECT_EQ(b.InputCount, 17);
  EXPECT_EQ(b.OutputCount, 16);
  EXPECT_EQ(std::string(b.Inputs[16].Name), "EN");
  EXPECT_EQ(std::string(b.Outputs[0].Name), "D15");
  EXPECT_EQ(std::string(b.Outputs[15].Name), "D0");
  EXPECT_EQ(dlg.LastShown().Caption, "Bustreiber digital");
  EXPECT_EQ(dlg.LastShown().HelpContext, 18360);
}

// Only the last four characters count, so the result fits 16 bits: "12345" gives 0x2345. Bad
// characters read as 0 instead of failing, so "xyz1" is 0001, and lower case digits are accepted.
TEST(HexToWord, LastFourCharactersAndNonDigitsAsZero) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"", 0},          {"0010", 0x10}, {"G0", 0},   {"12345", 0x2345},
               {"ffff", 0xFFFF}, {"1F", 0x1F},   {"xyz1", 1}, {"ABCDEF", 0xCDEF}};
  for (const Case& c : cases) EXPECT_EQ(HexToWord(c.text), c.value) << c.text;
}

TEST(AddressDecoder, ChipSelectInsideTheRangeOnly) {
  auto* d = NewBlock<TBTAdressdekoder>("TBTAdressdekoder");
  d->AddressFrom = 0x10;
  d->AddressTo = 0x1F;
  BlockTable t(d);
  t.Start();
  // Eight address inputs give 256 addresses, all tried. Both limits belong to the range: 16 and 31
  // select, 15 and 32 do not.
  for (unsigned v = 0; v < 256; ++v) {
    t.SetBus(0, 8, v);
    t.Step();
    EXPECT_EQ(t.Outs(), v >= 16 && v <= 31 ? "1" : "0") << v;
  }
  // Limits in the wrong order are not swapped: 0x25 lies between 0x20 and 0x30, yet nothing is
  // selected.
  d->AddressFrom = 0x30;
  d->AddressTo = 0x20;
  t.SetBus(0, 8, 0x25);
  t.Step();
  EXPECT_EQ(t.Outs(), "0");
}

TEST(AddressDecoder, RangeTravelsInTheRecordAndShowsInTheHint) {
  RegisterCoreClasses(CircuitClasses());
  RegisterLogicClasses(CircuitClasses());
  TPlatine board;
  auto* d = NewBlock<TBTAdressdekoder>("TBTAdressdekoder");
  d->SetAddressInputs(16);
  d->AddressFrom = 0x10;
  d->AddressTo = 0x1F;
  board.AddItem(d);
  TMemoryStream ms;
  {
    TWriter w(ms);
    board.SaveCircuit(ms, w, false);
  }
  const std::vector<uint8_t> bytes = ms.Bytes();
  // The record ends in the two limits as raw little-endian integers.
  const std::vector<uint8_t> tail{0x10, 0, 0, 0, 0x1F, 0, 0, 0};
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), tail.begin(), tail.end()), bytes.end());
  ms.Seek(0);
  TPlatine loaded;
  {
    TReader r(ms);
    loaded.LoadCircuit(ms, r, kCircuitFileVersion);
  }
  TBTAdressdekoder* back = nullptr;
  for (TBauteil* item : loaded.Items)
    if (auto* x = dynamic_cast<TBTAdressdekoder*>(item)) back = x;
  // An assertion that ends the test here, as the lines below dereference the pointer.
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->AddressFrom, 0x10);
  EXPECT_EQ(back->AddressTo, 0x1F);
  EXPECT_EQ(back->InputCount, 16);
  const std::string hint = back->GetHint();
  // The range is the hint's last line, after the final '\r', written as four upper-case hex digits
  // per limit.
  EXPECT_EQ(hint.substr(hint.rfind('\r') + 1), "h0010 - h001F");
  // Resaved byte for byte.
  TMemoryStream again;
  {
    TWriter w(again);
    loaded.SaveCircuit(again, w, false);
  }
  EXPECT_EQ(again.Bytes(), bytes);
}

TEST(AddressDecoder, DialogWhileEditingAndAtRunTime) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TBTAdressdekoder d;
  const std::string range = Translate("Adressbereich") + " [hex]";
  dlg.SetIndex(Translate("Eing\xE4nge"), 3)
      .SetRange(range, "G0", "12345")
      .SetText(Translate("Name"), "Port")
      .SetChecked(Translate("Zur Laufzeit einstellbar"), true)
      .Ok();
  // The typed limits are converted as in the HexToWord test: "G0" becomes 0 and "12345" becomes
  // 0x2345. Index 3 of the inputs row means 16 address inputs.
  EXPECT_EQ(d.EditProperties(), mrOk);
  EXPECT_EQ(d.InputCount, 16);
  EXPECT_EQ(d.AddressFrom, 0);
  EXPECT_EQ(d.AddressTo, 0x2345);
  EXPECT_EQ(d.GetLabel(), "Port");
  EXPECT_EQ(d.RuntimeEditable, 1);
  EXPECT_EQ(dlg.LastShown().Caption, "Adressdekoder");  // the label when it was opened

  // Cancel changes nothing.
  dlg.SetRange(range, "0100", "01FF").Cancel();
  d.EditProperties();
  EXPECT_EQ(d.AddressTo, 0x2345);

  // While running only the range is offered; the inputs stay.
  RunState().SimRunning = true;
  dlg.SetRange(range, "0100", "01ff").Ok();
  d.EditProperties();
  // The run state is global, so it is reset before anything else can see a running simulation.
  RunState().SimRunning = false;
  EXPECT_FALSE(dlg.LastShown().Has(Translate("Eing\xE4nge")));
  EXPECT_FALSE(dlg.LastShown().Has(Translate("Name")));
  // The text shown at opening, from the old lower limit 0, not the scripted "0100".
  EXPECT_EQ(dlg.LastShown().Row(range).Text, "0000");
  EXPECT_EQ(d.InputCount, 16);
  EXPECT_EQ(d.AddressFrom, 0x100);
  EXPECT_EQ(d.AddressTo, 0x1FF);
}

TEST(Multiplexers, FamilyTables) {
  struct Want {
    const char* name;
    const char* prefix;
    int in, out, help;
    const char* lastIn;
    const char* firstOut;
  } rows[] = {
      {"TBTMUX2", "2MUX", 4, 2, 27000, "D1", "/Q"},
      {"TBTMUX4", "4MUX", 7, 2, 27000, "D3", "/Q"},
      {"TBTMUX8", "8MUX", 12, 2, 27000, "D7", "/Q"},
      {"TBTMUX16", "16MUX", 21, 2, 27000, "D15", "/Q"},
      {"TBTDMUX2", "2DMX", 2, 2, 27000, "S0", "Q1"},
      {"TBTDMUX4", "4DMX", 3, 4, 27000, "S1", "Q3"},
      {"TBTDMUX8", "8DMX", 4, 8, 27000, "S2", "Q7"},
      {"TBTDMUX16", "16DMX", 5, 16, 27000, "S3", "Q15"},
      {"TBTBustreiber", "DBus", 9, 8, 18360, "EN", "D7"},
      {"TBTAdressdekoder", "ADEC", 8, 1, 18365, "A7", "CS"},
  };
  // The input counts follow from the pins: a multiplexer has EN, its selects and its data (1 + 4 +
  // 16 = 21 for sixteen channels), a demultiplexer only EN and selects (1 + 3 = 4 for eight).
  for (const Want& w : rows) {
    std::unique_ptr<TIOBauteil> b(NewBlock(w.name));
    ASSERT_TRUE(b) << w.name;
    EXPECT_EQ(b->DesignatorPrefix, w.prefix);
    EXPECT_EQ(b->InputCount, w.in) << w.name;
    EXPECT_EQ(b->OutputCount, w.out) << w.name;
    EXPECT_EQ(b->HelpContext, w.help);
    // The first pin's name is picked by input count, which works because only the bus driver has 9
    // and only the decoder 8. A new row with either count needs another way to choose.
    EXPECT_EQ(std::string(b->Inputs[0].Name), w.in == 9 ? "D0" : w.in == 8 ? "A0" : "EN");
    EXPECT_EQ(std::string(b->Inputs.back().Name), w.lastIn) << w.name;
    EXPECT_EQ(std::string(b->Outputs[0].Name), w.firstOut) << w.name;
  }
  StateScope state;
  ProgramSettings().CurrentLanguage = 2;
  EXPECT_EQ(std::unique_ptr<TIOBauteil>(NewBlock("TBTMUX8"))->GetTypeName(),
            "Multplixeur\r8 canaux");
  // The literal is split after each escape because a hex escape takes in every hex digit that
  // follows: the "c" of "codeur" and the "a" of "adresses" would otherwise become part of it.
  EXPECT_EQ(std::unique_ptr<TIOBauteil>(NewBlock("TBTAdressdekoder"))->GetTypeName(),
            "D\xE9"
            "codeur\rd\xB4"
            "adresses");
}

}  // namespace

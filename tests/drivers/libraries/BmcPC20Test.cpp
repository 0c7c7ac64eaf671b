// The BMC PC16/PC20 card against the generated fake of its back end "pc20.dll".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VendorFixture.h"
#include "drivers/DriverHarness.h"
#include "drivers/libraries/IO_BMC_PC20.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"

using Lines = std::vector<std::string>;

namespace {
// The tests run the real driver block against a fake of its library. Map redirects the name
// pc20.dll to the fake, whose log shows what the driver called and in which order.
class PC20Test : public VendorLibraryMap {
protected:
  FakeLibrary pc{"pc20.dll"};
  void SetUp() override {
    VendorLibraryMap::SetUp();
    Map({{"pc20.dll", pc.Path()}});
    // The value returned here comes back as the first argument of later calls, logged as 0x1.
    pc.Script("PC20Create = 1\n");
  }
};
}  // namespace

// With card number 0, a start and two steps add no call to the one PC20Create.
TEST_F(PC20Test, CardZeroDoesNotRunAndSetsNothing) {
  DriverHarness h(std::make_unique<TBMC_PC20>());
  EXPECT_EQ(h.Block->InputCount, 2);
  EXPECT_EQ(h.Block->OutputCount, 48);
  h.Start();
  h.Step(2);
  EXPECT_EQ(pc.Log(), (Lines{"PC20Create()"}));
}

TEST_F(PC20Test, GroupSwitchedToOutputBecomesBlockInputsAndIsSetAtStart) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  pc.Reset();
  // Channels count from 1 here but pins from 0, so analogue channel 3 is read back at Pins[2].
  pc.Script(
      "PC20Create = 1\nPC20AnalogIn(_,3) = 0 *4.25\nPC20DigitalIn(_,1) = 0 *1\n"
      "PC20DigitalIn(_,2) = 0 *-1\n");
  DriverHarness h(std::make_unique<TBMC_PC20>());
  // Index 1 in a group's row makes that group an output; 09..16 is Groups[1].
  dlg.SetText(Translate("Ger\xE4t"), "2")
      .SetIndex(Translate("Bereich") + " [Jumper]", 2)
      .SetIndex(Translate("Digital") + " [09..16]", 1)
      .Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  auto& configured = h.DeviceAs<TBMC_PC20>();
  EXPECT_EQ(configured.BaseAddress, 2);
  EXPECT_EQ(h.Block->InputCount, 10);  // AO1, AO2, D9..D16
  EXPECT_EQ(configured.Pins[2]->ShortName, "D9");
  // The record keeps range and directions; the card runs as read back.
  auto back = Roundtrip(configured);
  EXPECT_EQ(back->InputRange, 2);
  EXPECT_EQ(back->Groups[1]->IsInput, 0);
  EXPECT_EQ(back->Groups[2]->IsInput, 1);
  // The device's outputs are the block's inputs: 2 analogue plus the 8 lines of the switched
  // group.
  EXPECT_EQ(back->OutputCount, 10);
  back->BaseAddress = 2;
  back->PropagateBaseAddress();
  // The harness takes ownership and back is empty afterwards, so the device is reached through
  // run.
  DriverHarness run(std::move(back));
  auto& d = run.DeviceAs<TBMC_PC20>();
  run.In[0] = 3.5;
  run.In[2] = 5.0;  // D9
  // PC20Create has been called by now; clearing the log leaves just the calls made by Start.
  pc.ClearLog();
  run.Start();
  // Card first, then range, then one direction per group, where 1 stands for output.
  EXPECT_EQ(pc.Log(), (Lines{"PC20SetCardId(0x1,2)", "PC20SetAnalogInRange(0x1,2)",
                             "PC20SetDirection(0x1,0,0)", "PC20SetDirection(0x1,1,1)",
                             "PC20SetDirection(0x1,2,0)", "PC20SetDirection(0x1,3,0)"}));
  run.Step();
  EXPECT_EQ(pc.Count("PC20AnalogIn"), 16);
  EXPECT_EQ(d.Ports[0]->Pins[2]->Value, 4.25L);
  EXPECT_EQ(pc.Calls("PC20AnalogOut"),
            (Lines{"PC20AnalogOut(0x1,1,3.5)", "PC20AnalogOut(0x1,2,0)"}));
  EXPECT_EQ(pc.Count("PC20DigitalOut(0x1,9,1)"), 1);
  EXPECT_EQ(pc.Count("PC20DigitalOut"), 8);
  // Of 32 digital lines, the 8 switched to output are not read, which leaves 24.
  EXPECT_EQ(pc.Count("PC20DigitalIn"), 24);
  EXPECT_EQ(d.Groups[0]->Pins[0]->Value, 5.0L);
  EXPECT_EQ(d.Groups[0]->Pins[1]->Value, 0.0L);  // -1 reads low
  run.Step();                                    // every step again, without change detection
  EXPECT_EQ(pc.Count("PC20AnalogOut"), 4);
  EXPECT_EQ(pc.Count("PC20DigitalOut"), 16);
  run.Stop();
}

TEST_F(PC20Test, WithoutItsBackEndTheDialogWarnsAndOpensAndTheCardStaysIdle) {
  Map({});
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<TBMC_PC20>());
  Lines titles;
  // The hook has to be set before the dialog opens, because the titles are checked right after it.
  h.Desk.OnWarning = [&](const std::string& title, const std::string&) { titles.push_back(title); };
  dlg.SetText(Translate("Ger\xE4t"), "1").Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  EXPECT_EQ(titles, (Lines{"BMC-PC20"}));
  // The dialog's card number is taken even without the library.
  EXPECT_EQ(h.Device().BaseAddress, 1);
  h.Start();
  h.Step(2);
  EXPECT_EQ(pc.LogText(), "");
}

// The card number is a decimal text (four digits at most); any other text keeps the card set
// before while the other rows are taken.
TEST_F(PC20Test, CardTextThatIsNoCardNumberKeepsTheCardAndTheOtherRowsAreTaken) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  struct Case {
    const char* text;
    Word card;
  };
  // Card 3 is the preset, so an expected 3 means the text was refused. Skipping the blank in " 4"
  // would give 4, and reading "0x1" as hexadecimal would give 1.
  const Case cases[] = {{"7", 7},  {"9999", 9999}, {"0", 0}, {"x", 3},
                        {"-1", 3}, {" 4", 3},      {"", 3},  {"0x1", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A new device for each case keeps one case's card number from passing into the next.
    auto device = std::make_unique<TBMC_PC20>();
    device->BaseAddress = 3;
    DriverHarness h(std::move(device));
    dlg.SetText(Translate("Ger\xE4t"), c.text)
        .SetIndex(Translate("Bereich") + " [Jumper]", 3)
        .SetIndex(Translate("Digital") + " [25..32]", 1)
        .Ok();
    ASSERT_EQ(h.Block->EditProperties(), mrOk);
    auto& d = h.DeviceAs<TBMC_PC20>();
    EXPECT_EQ(d.BaseAddress, c.card);
    EXPECT_EQ(d.InputRange, 3);
    EXPECT_EQ(d.Groups[3]->IsInput, 0);
    EXPECT_EQ(h.Block->InputCount, 10);
  }
}

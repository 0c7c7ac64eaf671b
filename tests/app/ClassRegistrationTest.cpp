/*
 * These tests fill the circuit and element class registries through RegisterAllClasses() and then
 * query them by name. Circuit names are compared with the hand-kept list above the tests, and an
 * object is built from each one and asked for its own name. Lookup in another letter case, an
 * unknown name and a repeated registration are covered as well. Each test calls
 * RegisterAllClasses() itself, so none depends on another having run first, and repeated calls in
 * one process have to be harmless.
 */
#include <gtest/gtest.h>

#include <set>

#include "app/ClassRegistration.h"
#include "core/Bauteil.h"
#include "panel/framework/ElementClasses.h"

namespace {

// Every circuit class name the file formats know (devices travel inside the hardware block).
const char* const kKnownCircuitClasses[] = {
    "TBauteil",
    "TIOBauteil",
    "TSegment",
    "TGrundBT",
    "TText",
    "TMakro",
    "TBTPin",
    "TBTInverter",
    "TBTAnd",
    "TBTOr",
    "TBTNand",
    "TBTNor",
    "TBTExor",
    "TBTHiTakt",
    "TBTTaktgeber_ES",
    "TBTVCO",
    "TBTMonoFlop",
    "TBTMonoFlopDyn",
    "TBTOnOffDelay",
    "TBTPulse",
    "TBTVerzoegerung",
    "TBTRSFF",
    "TBTRSFFZ",
    "TBTRSFFF",
    "TBTJKFF",
    "TBTDFFZ",
    "TBTDFFF",
    "TBTADC",
    "TBTDAC",
    "TBTMasse",
    "TBTVcc",
    "TBTPowerOnReset",
    "TBTRandom",
    "TBTStop",
    "TBTTestpunkt",
    "TBTJump",
    "TBTJumpTarget",
    "TBTRangeCheck",
    "TBTFest",
    "TBT_I2C_Master",
    "TBTVerstaerker",
    "TBTGain",
    "TBTOffset",
    "TBTKorrekturtabelle",
    "TBTTrigger",
    "TBTRelais",
    "TBTRelais_2",
    "TBTSample",
    "TBTAnalogVgl",
    "TBTMittelwert",
    "TBTFktGenerator",
    "TBTRampenGenerator",
    "TBTLimiter",
    "TBTAnalogMux",
    "TBTAnalogDemux",
    "TBTFormel",
    "TBTAdd",
    "TBTSub",
    "TBTMul",
    "TBTDiv",
    "TBTIntegrierer",
    "TBTDifferenzierer",
    "TBTPT1",
    "TBTPT2",
    "TBTDT1",
    "TBT_P_Regler",
    "TBT_PI_Regler",
    "TBT_PID_Regler",
    "TBT_PD_Regler",
    "TBT_2_Punkt_Regler",
    "TBT_Spiel",
    "TBT_Totzone",
    "TBT_Inkretment",
    "TBT_AnalogDelay",
    "TBTMath",
    "TBTPolynom",
    "TBTCNT4",
    "TBTCNT8",
    "TBTCNT16",
    "TBTCNT4D",
    "TBTCNTL",
    "TBTCNTL8",
    "TBTCNTL16",
    "TBTCNTLD",
    "TBTSREG",
    "TBTSREG8",
    "TBTSREG16",
    "TBTSREGL",
    "TBTSREGL8",
    "TBTSREGL16",
    "TBTMUX2",
    "TBTMUX4",
    "TBTMUX8",
    "TBTMUX16",
    "TBTDMUX2",
    "TBTDMUX4",
    "TBTDMUX8",
    "TBTDMUX16",
    "TBTBCDDekoder",
    "TBTSeg7Decoder",
    "TBTBustreiber",
    "TBTAdressdekoder",
    "TBTREG2",
    "TBTREG4",
    "TBTREG8",
    "TBTREG16",
    "TBTREG2_T",
    "TBTREG4_T",
    "TBTREG8_T",
    "TBTREG16_T",
    "TBTADD2",
    "TBTADD4",
    "TBTADD8",
    "TBTVGL4",
    "TBTVGL8",
    "TBTRAM",
    "TBTROM",
    "TBTFreqCount",
    "TBTLed",
    "TBTDuoLED",
    "TBTRGB_LED",
    "TBTLampe",
    "TBTLedBar",
    "TBTLeuchtbalken",
    "TBTNumDisplay",
    "TBTLEDDisplay",
    "TBTTextDisplay",
    "TBTHexDisplay",
    "TBT7Segment",
    "TBTCounter",
    "TBTZeiger",
    "TBTTabelle",
    "TBTGraf",
    "TBTXY",
    "TBT_Scope",
    "TBTProjektor",
    "TBTMediaPlayer",
    "TBTStiftplotter",
    "TBTBrowser",
    "TBTTaster",
    "TBTSchalter",
    "TBTDPoti",
    "TBTDSlider",
    "TBTHexInput",
    "TBTAuswahlliste",
    "TBTTastatur",
    "TBTRaendel",
    "TBTSetliste",
    "TBTPoti",
    "TBTSlider",
    "TBTNumEingabe",
    "TBTAnalogSchalter",
    "TBTAnalogSchalter2",
    "TBTAnalogTaster",
    "TBTAnalogTaster2",
    "TBTJoyst",
    "TBTStopUhr",
    "TBTSchaltUhr",
    "TBTTagesSchaltuhr",
    "TBTWochenSchaltuhr",
    "TBTSysTime",
    "TBTSysDate",
    "TBTTaktgeber",
    "TBTSound",
    "TBtSendMessage",
    "TBTFPActivate",
    "TBTStrDisplay",
    "TBTStrPlus",
    "TBTStrCopy",
    "TBTStrReplace",
    "TBTStrCompare",
    "TBTStrChr",
    "TBTStrASCII",
    "TBTStrInsert",
    "TBTStrLength",
    "TBTStrPos",
    "TBTStrTrim",
    "TBTStrUpper",
    "TBTStrIndex",
    "TBTStrDelete",
    "TBTStrBuffer",
    "TBTStrMux",
    "TBTStrHold",
    "TBTStrEdit",
    "TBTStrInfo",
    "TBTStrFormat",
    "TBTStrParts",
    "TBT_Str_Fest",
    "TBT_Str_Value",
    "TBTHotkey_Senden",
    "TBTHotkey_Empfangen",
    "TBTMesswertRecorder",
    "TBTSampler",
    "TBT_Analyser",
    "TBTASCII_Display",
    "TBTFileRead",
    "TBTFileReadLine",
    "TBTFileWrite",
    "TBTEmailSenden",
    "TBTDLL",
    "TBTEXE",
    "TBTEXEPARAM",
    "TBTAudioTrigger",
    "TBT_DDE_Server",
    "TBT_DDE_Client",
    "TBT_DDE_Client_Poke",
};

}  // namespace

// The comparison runs in one direction. A registered name missing from the list fails, but a
// listed name that is not registered passes unnoticed here, apart from the six names checked at
// the end. A new circuit class therefore needs its entry in kKnownCircuitClasses as well as its
// registration.
TEST(ClassRegistration, EveryRegisteredNameIsAFileKeyAndBuildsItsOwnClass) {
  RegisterAllClasses();
  std::set<std::string> known(std::begin(kKnownCircuitClasses), std::end(kKnownCircuitClasses));
  const TCircuitClassRegistry& reg = CircuitClasses();
  // Without this floor an empty registry would pass, because the loop below would have nothing to
  // check. Five names are the least that gets through.
  ASSERT_GT(reg.Count(), 4u);
  for (const std::string& name : reg.Names()) {
    EXPECT_TRUE(known.count(name)) << name << " is not a class name of the file formats";
    // The object is owned by this iteration. The ASSERT after it ends the test on a null result,
    // since the next check calls through the pointer.
    std::unique_ptr<TBauteil> obj = reg.Create(name);
    ASSERT_TRUE(obj) << name;
    // The comparison is exact, including letter case. An entry that builds a different class, or a
    // class that reports its base's name, fails here even though creation worked.
    EXPECT_EQ(obj->ClassName(), name) << "the stream would store another name";
  }
  // These names are asked for explicitly because the loop above sees only what is registered and
  // cannot notice that one of them is absent.
  for (const char* base : {"TBauteil", "TIOBauteil", "TSegment", "TGrundBT", "TText", "TBTPin"})
    EXPECT_TRUE(reg.IsRegistered(base)) << base;
}

// A sample of gates, constants, flip-flops and counters stands for the logic blocks; the other
// names are left to the test above.
TEST(ClassRegistration, LogicBlocksAreRegisteredAndFoundInAnyLetterCase) {
  RegisterAllClasses();
  const TCircuitClassRegistry& reg = CircuitClasses();
  for (const char* name :
       {"TBTAnd", "TBTNand", "TBTOr", "TBTNor", "TBTExor", "TBTInverter", "TBTVcc", "TBTMasse",
        "TBTDFFF", "TBTJKFF", "TBTRSFF", "TBTCNT4", "TBTCNTL16"})
    EXPECT_TRUE(reg.IsRegistered(name)) << name;
  // A lookup in lower case has to give back the registered spelling, not the text that was passed
  // in.
  EXPECT_EQ(reg.RegisteredName("tbtand"), "TBTAnd");
  // The object built from "tbtand" reports "TBTAnd", so a name in another letter case does not
  // survive into what is stored later.
  EXPECT_EQ(reg.Create("tbtand")->ClassName(), "TBTAnd");
  // An unknown name is expected to end in an exception, not in a null pointer that a caller would
  // have to test for.
  EXPECT_THROW(reg.Create("TBTNoSuchBlock"), EClassNotFound);
}

// Both registries are counted, as one call to RegisterAllClasses() fills the two of them.
TEST(ClassRegistration, RegisteringAgainChangesNothing) {
  RegisterAllClasses();
  // The counts are taken after the first call, so the result is the same whether or not an earlier
  // test in this process has already registered the classes.
  size_t circuit = CircuitClasses().Count();
  size_t elements = RegisteredElementClasses().size();
  RegisterAllClasses();
  EXPECT_EQ(CircuitClasses().Count(), circuit);
  EXPECT_EQ(RegisteredElementClasses().size(), elements);
}

// Each name in DecorationClassNames must be known to the element registry. Element classes outside
// that list are not looked at here.
TEST(ClassRegistration, PanelDecorationsAreElementClasses) {
  RegisterAllClasses();
  for (const char* name : DecorationClassNames) EXPECT_TRUE(IsElementClassRegistered(name)) << name;
}

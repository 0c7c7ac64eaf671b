// The control and timing classes by name: prefix (also where it depends on the language at
// creation), type name, pins, help context and the periodic tick, as their tables give them.
#include <gtest/gtest.h>

#include <string>

#include "blocks/analog/ControlClasses.h"
#include "blocks/logic/TimingClasses.h"
#include "core/ClassRegistry.h"
#include "core/Iobt.h"
#include "services/Translate.h"

namespace {

// Rows of expected values are compared with live objects: both register functions fill one
// registry, and the test creates each row's class by name, casts it to TIOBauteil and checks it
// field by field. The language in ProgramSettings() is shared global state that steers the run. It
// is 1 while the type name is read, then 0 and 2 for newly created objects whose prefix is
// checked, and a completed row leaves it at 0.
struct Expected {
  const char* name;
  const char* prefixDe;
  const char* prefixFr;
  const char* typeEn;
  const char* inputs;  // names joined by blanks
  const char* outputs;
  int help;
  bool tick;
};

// The number of rows is compared with the registry's count, so a newly registered class needs a
// row here. Rows are looked up by name, so their order is free. TBTFktGenerator is the one row
// whose two prefixes differ, SG and GS, so it alone shows that the language counts.
const Expected kClasses[] = {
    {"TBT_P_Regler", "P-", "P-", "P controller", "X+ X- KP", "Y", 18844, false},
    {"TBT_PI_Regler", "PI-", "PI-", "PI controller", "X+ X- KP KI /RST", "Y", 18847, false},
    {"TBT_PD_Regler", "PD-", "PD-", "PD controller", "X+ X- KP KD", "Y", 18850, false},
    {"TBT_PID_Regler", "PID-", "PID-", "PID controller", "X+ X- KP KI KD /RST", "Y", 18853, false},
    {"TBT_2_Punkt_Regler", "2HYS-", "2HYS-", "Two-position\rcontroller", "X+ X- HYS", "ON", 18856,
     false},
    {"TBTPT1", "PT1-", "PT1-", "PT1", "X P 1/T1 /RST", "Y", 18838, false},
    {"TBTPT2", "PT2-", "PT2-", "PT2", "X P 1/T D /RST", "Y", 18841, false},
    {"TBTDT1", "DT1-", "DT1-", "DT1", "X KD T1", "Y", 18842, false},
    {"TBTIntegrierer", "INT", "INT", "Integral", "E /RST", "A", 18485, false},
    {"TBTDifferenzierer", "DIF", "DIF", "Differential", "X /RST", "Y", 18490, false},
    {"TBTRampenGenerator", "RG", "RG", "Ramp generator", "Y1 Y2 T Y0 |RUN", "RUN T Y", 18446,
     false},
    {"TBTPulse", "PG", "PG", "Pulse generator", "TH TL", "CLK", 18296, false},
    {"TBTFktGenerator", "SG", "GS", "Signal generator", "f A", "DWN RUP TRI REC SIN", 18445, false},
    {"TBTHiTakt", "G", "G", "Pulse generator\r1Hz...1kHz", "", "", 18275, true},
    {"TBTVCO", "VCO", "VCO", "Pulse, adjustable\r0.01Hz...1kHz", "f", "CLK", 18290, true},
    {"TBTTaktgeber_ES", "G", "G", "Pulse, adjustable\r0,1s...1000s", "f", "CLK", 18285, true},
    {"TBTFreqCount", "FC", "FC", "Frequency\rcounter", "CLK", "f", 18510, true},
    {"TBTMonoFlop", "MF", "MF", "Mono-flop", "|E /RST", "/Q Q", 18280, true},
    {"TBTMonoFlopDyn", "MFD", "MFD", "Mono-flop", "|E T /RST", "/Q Q", 18281, true},
    {"TBTOnOffDelay", "DLY", "DLY", "Switch delay", "In", "Out", 18295, true},
    {"TBTPowerOnReset", "PON", "PON", "Power-On-Reset", "", "", 18540, false},
    {"TBTVerzoegerung", "DLY", "DLY", "Delay", "E", "A", 18535, false},
    {"TBT_I2C_Master", "I2CM", "I2CM",
     "I\xB2"
     "C Master",
     "SDA SCL ADR $WR CLK |NOW", "ERR BSY $RD /SCL /SDA", 18757, false},
};

// The blank is added only once s holds text, so TH and TL give "TH TL". A single pin without a
// name gives the same text as an empty list, which is why the test also looks at OutputCount for
// such rows.
std::string Joined(const TPinList& pins) {
  std::string s;
  for (const TBauteilPin& p : pins) s += (s.empty() ? "" : " ") + p.Name.str();
  return s;
}

TEST(ControlAndTimingClasses, NamesPrefixesTextsPinsAsTabled) {
  TCircuitClassRegistry reg;
  RegisterControlClasses(reg);
  RegisterTimingClasses(reg);
  EXPECT_EQ(reg.Count(), std::size(kClasses));
  for (const Expected& e : kClasses) {
    ProgramSettings().CurrentLanguage = 1;
    auto obj = reg.Create(e.name);
    // A null object and an object of another type both end up as null here, so the assertion stops
    // the test before b is used.
    auto* b = dynamic_cast<TIOBauteil*>(obj.get());
    ASSERT_NE(b, nullptr) << e.name;
    EXPECT_EQ(b->ClassName(), e.name);
    EXPECT_EQ(b->GetTypeName(), e.typeEn) << e.name;
    EXPECT_EQ(Joined(b->Inputs), e.inputs) << e.name;
    EXPECT_EQ(Joined(b->Outputs), e.outputs) << e.name;
    // Unnamed pins: the fast clock and the power-on reset have one output without a name.
    if (!*e.outputs) {
      EXPECT_EQ(b->OutputCount, 1) << e.name;
    }
    EXPECT_EQ(b->HelpContext, e.help) << e.name;
    EXPECT_EQ(b->WantsTimerTick != 0, e.tick) << e.name;
    EXPECT_TRUE(b->ElementClassName.empty());
    ProgramSettings().CurrentLanguage = 0;
    EXPECT_EQ(reg.Create(e.name)->ClassName(), e.name);
    // The language has to be set before Create, so b from above cannot serve here. The temporary
    // object lives until the end of the full expression, which keeps the reference valid during
    // the comparison.
    EXPECT_EQ(static_cast<TIOBauteil&>(*reg.Create(e.name)).DesignatorPrefix, e.prefixDe);
    ProgramSettings().CurrentLanguage = 2;
    EXPECT_EQ(static_cast<TIOBauteil&>(*reg.Create(e.name)).DesignatorPrefix, e.prefixFr);
    ProgramSettings().CurrentLanguage = 0;
  }
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "drivers/meters/Io_dmm.h"
#include "services/Props.h"
#include "services/ValueStream.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"
#include "support/RecordBytes.h"
#include "support/StateScope.h"

namespace {

struct Variant {
  const char* className;
  std::function<std::unique_ptr<TDMMInterface>()> make;
  const char* bibo[3];
  const char* name[3];
  const char* port[3];
  const char* caption;
  std::vector<std::string> names;
  int type;           // the meter type after creation
  const char* other;  // another name of the list, and the type it selects
  int otherType;
  int unknownType;  // the type of a name outside the list
  int help;
};

const std::vector<Variant>& Variants() {
  static const std::vector<Variant> v = {
      {"TSartoriusInterface",
       [] { return std::make_unique<TSartoriusInterface>(); },
       {"Sartorius-Waage", "Sartorius-Scales", "Balances Sartorius"},
       {"Sartorius-Waage", "Sartorius scale", "Balance Sartorius"},
       {"Sartorius-Waage", "Sartorius scales", "Balances Sartorius"},
       "Sartorius",
       {"Sartorius-Waage"},
       12,
       "Sartorius-Waage",
       12,
       12,
       18765},
      {"THygrotecInterface",
       [] { return std::make_unique<THygrotecInterface>(); },
       {"HYGROSENS\rMessger\xE4te", "HYGROSENS\rmeter", "HYGROSENS\rvum\xE8tre"},
       {"Hygrometer 8711", "Hygrometer 8711", "Hygrometer 8711"},
       {"Kan\xE4le", "channels", "canaux"},
       "Hygrosens",
       {"Hygrometer 8711", "Anemometer 8903", "Thermometer 8851", "Manometer 82...",
        "Anemometer 89...", "Hygrometer 87...", "Schallpegel 89...", "pH/mV-Meter 86...",
        "Thermometer 8856"},
       10,
       "Thermometer 8856",
       18,
       10,
       36000},
      {"TTrumeter",
       [] { return std::make_unique<TTrumeter>(); },
       {"Trumeter\rpanel meter", "Trumeter\rpanel meter", "Trumeter\rpanel meter"},
       {"DPM822", "DPM822", "DPM822"},
       {"Trumeter", "Trumeter", "Trumeter"},
       "Trumeter",
       {"DPM821", "DPM822"},
       25,
       "DPM821",
       25,
       25,
       36000},
  };
  return v;
}

}  // namespace

TEST(MeterVariants, IdentityListsAndTypesPerLanguage) {
  for (const Variant& v : Variants()) {
    SCOPED_TRACE(v.className);
    for (uint8_t lang = 0; lang < 3; ++lang) {
      LanguageScope l(lang);
      auto d = v.make();
      EXPECT_EQ(d->ClassName(), v.className);
      EXPECT_EQ(d->BiboName(), v.bibo[lang]);
      EXPECT_EQ(d->Name, v.name[lang]);
      EXPECT_EQ(d->InPort().Name, v.port[lang]);
      EXPECT_EQ(d->DeviceNames, v.names);
      EXPECT_EQ(d->MeterType, v.type);
      EXPECT_EQ(d->Parser().Row().Type, v.type);
      EXPECT_EQ(d->HelpContext, v.help);
      EXPECT_EQ(d->DeviceTypeOfName(v.other), v.otherType);
      EXPECT_EQ(d->DeviceTypeOfName("M 3610 D"), v.unknownType);
      // Channels of the type's row, then "Error", high until data comes.
      EXPECT_EQ(d->InputPinCount(), MeterTypeRow(v.type).Channels + 1);
      EXPECT_EQ(d->Pins.back()->ShortName, "ERR");
      EXPECT_EQ(d->InPort().GetInputValue(d->InputPinCount() - 1), 5.0L);
    }
  }
}

TEST(MeterVariants, DialogHasItsCaptionAndTheSortedListAndTheChoiceSticks) {
  for (const Variant& v : Variants()) {
    SCOPED_TRACE(v.className);
    TScriptedPropDialog shared;
    TDefaultDlgScope use(shared);
    auto d = v.make();
    d->KonfigDialog = d->CreateKonfigDialog();
    d->getKonfigData();
    EXPECT_EQ(d->KonfigDialog->Caption(), v.caption);
    std::vector<std::string> sorted = v.names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(d->SortedNames, sorted);
    auto it = std::find(sorted.begin(), sorted.end(), v.other);
    // The rows as the user leaves them when pressing OK.
    auto choose = [&](TProp& row, int index) {
      static_cast<TComboProp&>(row).SetItemIndex(index);
      row.WriteBack();
    };
    choose(d->KonfigSheet().Row(0), (int)(it - sorted.begin()));
    choose(*d->KonfigSheet().Find("COM"), 3);
    d->setKonfigData();
    d->KonfigDialog.reset();
    EXPECT_EQ(d->Name, v.other);
    EXPECT_EQ(d->MeterType, v.otherType);
    EXPECT_EQ(d->ComNumber, 3);
  }
}

TEST(MeterVariants, RecordKeepsTheStoredNameAndRoundTripsByteForByte) {
  for (const Variant& v : Variants()) {
    SCOPED_TRACE(v.className);
    auto d = v.make();
    d->Name = v.other;
    d->SetMeterType(v.otherType);
    d->SelectCom(5);
    d->PropagateBaseAddress();
    std::vector<uint8_t> bytes = DeviceRecord(*d);
    auto back = v.make();
    ReadDevice(*back, bytes);
    EXPECT_EQ(back->Name, v.other);
    EXPECT_EQ(back->MeterType, v.otherType);
    EXPECT_EQ(back->ComNumber, 5);
    EXPECT_EQ(back->InPort().Name, d->InPort().Name);
    EXPECT_EQ(DeviceRecord(*back), bytes);
  }
}

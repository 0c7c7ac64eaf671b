#include "blocks/panel/PanelBlockClasses.h"

#include "blocks/panel/BT_LED.h"
#include "blocks/panel/BT_Schalter.h"

namespace {
const TCircuitClassEntry kClasses[] = {
    {"TBTSchalter", &Construct<TBTSchalter>},
    {"TBTTaster", &Construct<TBTTaster>},
    {"TBTAnalogSchalter", &Construct<TBTAnalogSchalter>},
    {"TBTAnalogTaster", &Construct<TBTAnalogTaster>},
    {"TBTAnalogSchalter2", &Construct<TBTAnalogSchalter2>},
    {"TBTAnalogTaster2", &Construct<TBTAnalogTaster2>},
    {"TBTLed", &Construct<TBTLed>},
    {"TBTDuoLED", &Construct<TBTDuoLED>},
    {"TBTRGB_LED", &Construct<TBTRGB_LED>},
    {"TBTLampe", &Construct<TBTLampe>},
    {"TBT7Segment", &Construct<TBT7Segment>},
};
}  // namespace

std::span<const TCircuitClassEntry> PanelBlockClassTable() { return kClasses; }

void RegisterPanelBlockClasses(TCircuitClassRegistry& registry) { registry.Register(PanelBlockClassTable()); }

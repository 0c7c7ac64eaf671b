/*
 * Gathers the static class rows of the panel blocks in one constant table and hands that table to
 * a class registry. The registry is the caller's choice; the rows stay in the block classes, and
 * the table holds nothing but pointers to them. A block joins the table through its header above
 * and an entry in the array.
 */
#include "blocks/panel/PanelBlockClasses.h"

#include "blocks/panel/BT_ASCII_Display.h"
#include "blocks/panel/BT_Counter.h"
#include "blocks/panel/BT_Hotkeys.h"
#include "blocks/panel/BT_InputBlocks.h"
#include "blocks/panel/BT_LED.h"
#include "blocks/panel/BT_LEDbar.h"
#include "blocks/panel/BT_MediaPlayer.h"
#include "blocks/panel/BT_NumDisplay.h"
#include "blocks/panel/BT_PanelInputs.h"
#include "blocks/panel/BT_Logikanalyser.h"
#include "blocks/panel/BT_Oszillograph.h"
#include "blocks/panel/BT_Schalter.h"
#include "blocks/panel/BT_StrInfo.h"
#include "blocks/panel/BT_StringPanel.h"
#include "blocks/panel/BT_Schaltuhr.h"
#include "blocks/panel/BT_Stoppuhr.h"
#include "blocks/panel/BT_TagesSchaltuhr.h"
#include "blocks/panel/BT_Stiftplotter.h"
#include "blocks/panel/BT_Tabelle.h"
#include "blocks/panel/BT_XY_Schreiber.h"
#include "blocks/panel/BT_TextDisplay.h"
#include "blocks/panel/BT_Zeigerinstrument.h"
#include "blocks/panel/Bt_graf.h"

namespace {
// Only addresses are taken here, so the table is complete even before the rows in other source
// files have been constructed. An entry needs a class with a static Row of type TBlockClass.
const TBlockClass* const kClasses[] = {
    &TBTSchalter::Row,
    &TBTTaster::Row,
    &TBTAnalogSchalter::Row,
    &TBTAnalogTaster::Row,
    &TBTAnalogSchalter2::Row,
    &TBTAnalogTaster2::Row,
    &TBTLed::Row,
    &TBTDuoLED::Row,
    &TBTRGB_LED::Row,
    &TBTLampe::Row,
    &TBT7Segment::Row,
    &TBTSlider::Row,
    &TBTDSlider::Row,
    &TBTPoti::Row,
    &TBTDPoti::Row,
    &TBTHexInput::Row,
    &TBTNumEingabe::Row,
    &TBTRaendel::Row,
    &TBTJoyst::Row,
    &TBTTastatur::Row,
    &TBTAuswahlliste::Row,
    &TBTSetliste::Row,
    &TBTNumDisplay::Row,
    &TBTHexDisplay::Row,
    &TBT_Scope::Row,
    &TBT_Analyser::Row,
    &TBTXY::Row,
    &TBTLEDDisplay::Row,
    &TBTTextDisplay::Row,
    &TBTCounter::Row,
    &TBTLeuchtbalken::Row,
    &TBTLedBar::Row,
    &TBTZeiger::Row,
    &TBTASCII_Display::Row,
    &TBTGraf::Row,
    &TBTStrDisplay::Row,
    &TBTStrEdit::Row,
    &TBTStrInfo::Row,
    &TBTSchaltUhr::Row,
    &TBTStopUhr::Row,
    &TBTHotkey_Empfangen::Row,
    &TBTHotkey_Senden::Row,
    &TBTFPActivate::Row,
    &TBTTagesSchaltuhr::Row,
    &TBTWochenSchaltuhr::Row,
    &TBTMediaPlayer::Row,
    &TBTProjektor::Row,
    &TBTBrowser::Row,
    &TBTTabelle::Row,
    &TBTStiftplotter::Row,
};
}  // namespace

// The span views the static array without copying it. It stays valid for the whole run, and its
// length follows the array, so no count has to be kept in step.
std::span<const TBlockClass* const> PanelBlockClassTable() { return kClasses; }

// Goes through the same table that callers can list, so the registered classes and the listed ones
// cannot differ.
void RegisterPanelBlockClasses(TCircuitClassRegistry& registry) {
  registry.Register(PanelBlockClassTable());
}

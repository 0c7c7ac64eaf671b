/*
 * Defines one static row for each of 27 panel element classes and hands the rows to the element
 * registry. A row joins the class name to its texts in German, English and French and to a
 * factory, MakeElement instantiated for that class, so an element can be made from its row without
 * naming the C++ type. Defining a row does not register it; that happens when
 * RegisterControlElementClasses is called. A new element therefore needs its header included, a
 * row here and an entry in that function's list.
 */
#include "panel/controls/ControlClasses.h"

#include "panel/controls/FP_Auswahlliste.h"
#include "panel/controls/FP_HexInput.h"
#include "panel/controls/FP_Joystick.h"
#include "panel/controls/FP_Memo.h"
#include "panel/controls/FP_NumEingabe.h"
#include "panel/controls/FP_Raendel.h"
#include "panel/controls/FP_Setliste.h"
#include "panel/controls/FP_String_Eingabe.h"
#include "panel/controls/FP_LEDbar.h"
#include "panel/controls/FP_Leuchtbalken.h"
#include "panel/controls/FP_PanelLED.h"
#include "panel/controls/FP_Poti.h"
#include "panel/controls/FP_Slider.h"
#include "panel/controls/FP_Schalter.h"
#include "panel/controls/FP_Schaltuhr.h"
#include "panel/controls/FP_Stiftplotter.h"
#include "panel/controls/FP_Stoppuhr.h"
#include "panel/controls/FP_Schaltuhr_woechentlich.h"
#include "panel/controls/FP_MediaPlayer.h"
#include "panel/controls/FP_Projektor.h"
#include "panel/controls/FP_WebBrowser.h"
#include "panel/framework/ElementClasses.h"

// The operating elements' rows: class name, type name, hint, help topic.
const TElementClass TSchalter::Row{.Name = "TSchalter",
                                   .TypeName = {"Schalter", "Switch", "Interrupteur"},
                                   .Hint = {"Schalter", "Switch", "Interrupteur"},
                                   .Create = &MakeElement<TSchalter>};
// A single text fills the first place, the German one in the rows with three; nothing is given for
// the other languages. The designated initialisers must keep the order in which the struct
// declares its fields, or the row does not compile.
const TElementClass TPLED::Row{.Name = "TPLED",
                               .TypeName = {"LED"},
                               .Hint = {"LED"},
                               .HelpContext = 18005,
                               .Create = &MakeElement<TPLED>};
// Create has the same type in every row, so the compiler accepts the factory of a wrong class. A
// copy of the TPLED row with just Name changed would still build a TPLED.
const TElementClass TDuoLED::Row{.Name = "TDuoLED",
                                 .TypeName = {"Duo-LED"},
                                 .Hint = {"Duo-LED"},
                                 .HelpContext = 18010,
                                 .Create = &MakeElement<TDuoLED>};
// Name is a plain string that the compiler does not compare with the class. In every row here it
// is spelled exactly like the class, and a renamed class needs its string looked at as well.
const TElementClass TRGBLED::Row{.Name = "TRGBLED",
                                 .TypeName = {"RGB-LED"},
                                 .Hint = {"RGB-LED"},
                                 .HelpContext = 18012,
                                 .Create = &MakeElement<TRGBLED>};
// Row is a static member, and this definition gives it its one place in the program; it lives
// until the program ends, so a pointer or reference to it stays valid while the program runs.
const TElementClass TLeuchtbalken::Row{
    .Name = "TLeuchtbalken",
    .TypeName = {"Leuchtbalken", "Luminous row", "Rampe lumineuse"},
    .Hint = {"Leuchtbalken", "Luminous row", "Rampe lumineuse"},
    .HelpContext = 18025,
    .Create = &MakeElement<TLeuchtbalken>};

// Type name and hint are word for word those of TDSlider, so the texts cannot tell the two apart.
// Name, help topic (18155 here, 18115 there) and factory do.
const TElementClass TSlider::Row{.Name = "TSlider",
                                 .TypeName = {"Einsteller", "Adjustor", "Ajusteur"},
                                 .Hint = {"Einsteller", "Adjustor", "Ajusteur"},
                                 .HelpContext = 18155,
                                 .Create = &MakeElement<TSlider>};
// A rewording here has to be repeated in the TSlider row if the two are to go on reading alike.
const TElementClass TDSlider::Row{.Name = "TDSlider",
                                  .TypeName = {"Einsteller", "Adjustor", "Ajusteur"},
                                  .Hint = {"Einsteller", "Adjustor", "Ajusteur"},
                                  .HelpContext = 18115,
                                  .Create = &MakeElement<TDSlider>};
// The accented letter is written as one byte of an 8-bit Western code page, not as UTF-8, which
// would need two. The escape ends by itself at the t, which is no hex digit.
const TElementClass TPoti::Row{.Name = "TPoti",
                               .TypeName = {"Potentiometer", "Potentiometer", "Potentiom\xE8tre"},
                               .Hint = {"Potentiometer", "Potentiometer", "Potentiom\xE8tre"},
                               .HelpContext = 18150,
                               .Create = &MakeElement<TPoti>};
// Shares its texts with TPoti, as the two sliders do; the help topic is 18110 against 18150.
const TElementClass TDPoti::Row{.Name = "TDPoti",
                                .TypeName = {"Potentiometer", "Potentiometer", "Potentiom\xE8tre"},
                                .Hint = {"Potentiometer", "Potentiometer", "Potentiom\xE8tre"},
                                .HelpContext = 18110,
                                .Create = &MakeElement<TDPoti>};

const TElementClass THexInput::Row{
    .Name = "THexInput",
    .TypeName = {"Einsteller (HEX)", "HEX selector", "S\xE9lecteur HEX"},
    .Hint = {"Einsteller (HEX)", "HEX selector", "S\xE9lecteur HEX"},
    .HelpContext = 18120,
    .Create = &MakeElement<THexInput>};

// A hex escape swallows every hex digit that follows, and e is one: written together, E9 and e
// would be read as the single value E9E, too large for a char. Splitting the literal ends the
// escape, and the compiler then joins the pieces into Entr, the byte E9, e. The second escape is
// followed by r and needs no split.
const TElementClass TNumEingabe::Row{.Name = "TNumEingabe",
                                     .TypeName = {"Numerische Eingabe", "Numeric input",
                                                  "Entr\xE9"
                                                  "e num\xE9rique"},
                                     .Hint = {"Numerische Eingabe", "Numeric input",
                                              "Entr\xE9"
                                              "e num\xE9rique"},
                                     .HelpContext = 18160,
                                     .Create = &MakeElement<TNumEingabe>};
// The split is needed here for the same reason as in TNumEingabe, so the two pieces must not be
// merged when the text is tidied up.
const TElementClass TFP_Str_Edit::Row{.Name = "TFP_Str_Edit",
                                      .TypeName = {"Texteingabe", "Text input",
                                                   "Entr\xE9"
                                                   "e texte"},
                                      .Hint = {"Texteingabe", "Text input",
                                               "Entr\xE9"
                                               "e texte"},
                                      .HelpContext = 18180,
                                      .Create = &MakeElement<TFP_Str_Edit>};
// No help topic is given, so HelpContext keeps the default of the struct. The rows of TSchalter
// and TASCII_Display do the same; all others set one.
const TElementClass TTastatur::Row{.Name = "TTastatur",
                                   .TypeName = {"ASCII-Eingabefeld", "ASCII input field",
                                                "Entr\xE9"
                                                "e de saisie ASCII"},
                                   .Hint = {"ASCII-Eingabefeld", "ASCII input field",
                                            "Entr\xE9"
                                            "e de saisie ASCII"},
                                   .Create = &MakeElement<TTastatur>};
const TElementClass TASCII_Display::Row{.Name = "TASCII_Display",
                                        .TypeName = {"ASCII-Display"},
                                        .Hint = {"ASCII-Display"},
                                        .Create = &MakeElement<TASCII_Display>};
// The shown texts are independent of Name: TFPRaendel reads Einstellrad, Thumbwheel or Molette. A
// text can be reworded without touching the class name.
const TElementClass TFPRaendel::Row{.Name = "TFPRaendel",
                                    .TypeName = {"Einstellrad", "Thumbwheel", "Molette"},
                                    .Hint = {"Einstellrad", "Thumbwheel", "Molette"},
                                    .HelpContext = 18135,
                                    .Create = &MakeElement<TFPRaendel>};
const TElementClass TFPJoystick::Row{.Name = "TFPJoystick",
                                     .TypeName = {"Joystick"},
                                     .Hint = {"Joystick"},
                                     .HelpContext = 18175,
                                     .Create = &MakeElement<TFPJoystick>};
// The g after the escape is the first letter that is not a hex digit, so this literal can stay in
// one piece.
const TElementClass TSetliste::Row{.Name = "TSetliste",
                                   .TypeName = {"Setliste", "Setlist", "Liste de r\xE9glages"},
                                   .Hint = {"Setliste", "Setlist", "Liste de r\xE9glages"},
                                   .HelpContext = 18140,
                                   .Create = &MakeElement<TSetliste>};
// The languages are told apart by position alone. Swapping two strings still compiles but files a
// text under the wrong language.
const TElementClass TAuswahlliste::Row{.Name = "TAuswahlliste",
                                       .TypeName = {"Auswahlliste", "Selection", "S\xE9lection"},
                                       .Hint = {"Auswahlliste", "Selection", "S\xE9lection"},
                                       .HelpContext = 18125,
                                       .Create = &MakeElement<TAuswahlliste>};
// The space ends the escape, so any word could follow it without a split.
const TElementClass TLEDBAR::Row{.Name = "TLEDBAR",
                                 .TypeName = {"LED-Bar", "LED bar", "Bargraph \xE0 leds"},
                                 .Hint = {"LED-Bar", "LED bar", "Bargraph \xE0 leds"},
                                 .HelpContext = 18020,
                                 .Create = &MakeElement<TLEDBAR>};

// The letter after the escape is an a, again a hex digit, hence the separate piece. Type name and
// hint each spell the text out, so a rewording has to be made in both.
const TElementClass TSchaltUhr::Row{.Name = "TSchaltUhr",
                                    .TypeName = {"Wecker", "Alarm clock",
                                                 "Heure d\xB4"
                                                 "alarme"},
                                    .Hint = {"Wecker", "Alarm clock",
                                             "Heure d\xB4"
                                             "alarme"},
                                    .HelpContext = 18205,
                                    .Create = &MakeElement<TSchaltUhr>};
const TElementClass TStopUhr::Row{.Name = "TStopUhr",
                                  .TypeName = {"Stoppuhr", "Stop watch", "Chronom\xE8tre"},
                                  .Hint = {"Stoppuhr", "Stop watch", "Chronom\xE8tre"},
                                  .HelpContext = 18200,
                                  .Create = &MakeElement<TStopUhr>};

const TElementClass TTagesSchaltuhr::Row{
    .Name = "TTagesSchaltuhr",
    .TypeName = {"Tagesschaltuhr", "Day timer", "Timer journalier"},
    .Hint = {"Tagesschaltuhr", "Day timer", "Timer journalier"},
    .HelpContext = 18210,
    .Create = &MakeElement<TTagesSchaltuhr>};
const TElementClass TWochenSchaltuhr::Row{
    .Name = "TWochenSchaltuhr",
    .TypeName = {"Wochenschaltuhr", "Week timer", "Timer semaine"},
    .Hint = {"Wochenschaltuhr", "Week timer", "Timer semaine"},
    .HelpContext = 18215,
    .Create = &MakeElement<TWochenSchaltuhr>};

// Hint is not always a copy of TypeName: here it is just Media in all three languages, while the
// type name is longer and translated. Neither field can be derived from the other.
const TElementClass TMediPlayer::Row{
    .Name = "TMediPlayer",
    .TypeName = {"Medienwiedergabe", "Media player", "Lecteur Media"},
    .Hint = {"Media", "Media", "Media"},
    .HelpContext = 18087,
    .Create = &MakeElement<TMediPlayer>};
// The hint is shorter than the type name in German and English; in French the two are the same.
const TElementClass TProjektor::Row{.Name = "TProjektor",
                                    .TypeName = {"Diaprojektor", "Slide projector", "Projecteur"},
                                    .Hint = {"Projektor", "Projector", "Projecteur"},
                                    .HelpContext = 18085,
                                    .Create = &MakeElement<TProjektor>};
// The same word is written out for each language, where the LED rows give theirs once.
const TElementClass TFP_Browser::Row{.Name = "TFP_Browser",
                                     .TypeName = {"Browser", "Browser", "Browser"},
                                     .Hint = {"Browser", "Browser", "Browser"},
                                     .HelpContext = 18088,
                                     .Create = &MakeElement<TFP_Browser>};
const TElementClass TStiftplotter::Row{.Name = "TStiftplotter",
                                       .TypeName = {"Stiftplotter", "Pen plotter", "Plotteur"},
                                       .Hint = {"Stiftplotter", "Pen plotter", "Plotteur"},
                                       .HelpContext = 18081,
                                       .Create = &MakeElement<TStiftplotter>};

// Call it after static initialisation, for instance from main: the order in which source files
// initialise their statics is not fixed, so an earlier call could meet rows that are not yet
// filled. Nothing here remembers an earlier call; a second one passes all the rows to Register
// again.
void RegisterControlElementClasses() {
  // Nothing checks this list against the definitions: a row left out still compiles and is simply
  // not registered here. The entries stand in the order of the definitions above, from TSchalter
  // to TStiftplotter, which makes a gap easy to spot. The list holds pointers because an
  // initialiser list cannot hold references.
  for (const TElementClass* row :
       {&TSchalter::Row,     &TPLED::Row,           &TDuoLED::Row,          &TRGBLED::Row,
        &TLeuchtbalken::Row, &TSlider::Row,         &TDSlider::Row,         &TPoti::Row,
        &TDPoti::Row,        &THexInput::Row,       &TNumEingabe::Row,      &TFP_Str_Edit::Row,
        &TTastatur::Row,     &TASCII_Display::Row,  &TFPRaendel::Row,       &TFPJoystick::Row,
        &TSetliste::Row,     &TAuswahlliste::Row,   &TLEDBAR::Row,          &TSchaltUhr::Row,
        &TStopUhr::Row,      &TTagesSchaltuhr::Row, &TWochenSchaltuhr::Row, &TMediPlayer::Row,
        &TProjektor::Row,    &TFP_Browser::Row,     &TStiftplotter::Row})
    ElementClasses().Register(*row);
}

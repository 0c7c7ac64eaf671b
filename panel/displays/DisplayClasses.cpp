/*
 * Defines the descriptive rows of eight display elements and registers them. A row ties a class
 * name to its captions in German, English and French, a help topic and the function that creates
 * the element. RegisterDisplayElementClasses has to run before these elements can be found through
 * ElementClasses().
 */
#include "panel/displays/DisplayClasses.h"

#include "panel/displays/FP_7Segment.h"
#include "panel/displays/FP_Counter.h"
#include "panel/displays/FP_Lampe.h"
#include "panel/displays/FP_NumDisplay.h"
#include "panel/displays/FP_Zeigerinstrument.h"
#include "panel/framework/ElementClasses.h"

// The display elements' rows: class name, type name, hint, help topic.
const TElementClass TPLampe::Row{.Name = "TPLampe",
                                 .TypeName = {"Plastiklampe", "Plastic lamp", "Lampe plastique"},
                                 .Hint = {"Plastiklampe", "Plastic lamp", "Lampe plastique"},
                                 .HelpContext = 18015,
                                 .Create = &MakeElement<TPLampe>};
// The element's constructor passes this same Row to TFP_Element, so the object and the registry
// share one description.
const TElementClass T7Segment::Row{
    .Name = "T7Segment",
    .TypeName = {"7-Segment-Anzeige", "7 segment display", "Afficheur 7 segments"},
    .Hint = {"7-Segment-Anzeige", "7 segment display", "Afficheur 7 segments"},
    .HelpContext = 18045,
    .Create = &MakeElement<T7Segment>};

const TElementClass TNumDisplay::Row{.Name = "TNumDisplay",
                                     .TypeName = {"Anzeige", "Display", "Afficheur"},
                                     .Hint = {"Anzeige", "Display", "Afficheur"},
                                     .HelpContext = 18030,
                                     .Create = &MakeElement<TNumDisplay>};
// The hint is the general one of TNumDisplay; the type name is what tells the two apart.
const TElementClass TTDisplay::Row{.Name = "TTDisplay",
                                   .TypeName = {"Text-Display", "Text display", "Afficheur texte"},
                                   .Hint = {"Anzeige", "Display", "Afficheur"},
                                   .HelpContext = 18042,
                                   .Create = &MakeElement<TTDisplay>};
// The escape \xE9 ends at the r, which is no hex digit. Before a letter from a to f the literal
// would have to be split in two.
const TElementClass TLEDDisplay::Row{
    .Name = "TLEDDisplay",
    .TypeName = {"LED-Display", "LED display", "Afficheur num\xE9rique LED"},
    .Hint = {"Anzeige", "Display", "Afficheur"},
    .HelpContext = 18044,
    .Create = &MakeElement<TLEDDisplay>};
// Designated initialisers must follow the order in which TElementClass declares its members, so
// keep the order when adding a field.
const TElementClass TCounter::Row{.Name = "TCounter",
                                  .TypeName = {"Z\xE4hler", "Counter", "Compteur"},
                                  .Hint = {"Z\xE4hler", "Counter", "Compteur"},
                                  .HelpContext = 18050,
                                  .Create = &MakeElement<TCounter>};
const TElementClass TMeter::Row{.Name = "TMeter",
                                .TypeName = {"Zeigerinstrument", "Meter", "Vum\xE8tre"},
                                .Hint = {"Zeigerinstrument", "Meter", "Vum\xE8tre"},
                                .HelpContext = 18055,
                                .Create = &MakeElement<TMeter>};
// Here type name and hint agree, unlike the text and LED displays, which share a general hint.
const TElementClass THexDisplay::Row{.Name = "THexDisplay",
                                     .TypeName = {"HEX-Display", "HEX display", "Afficheur HEX"},
                                     .Hint = {"HEX-Display", "HEX display", "Afficheur HEX"},
                                     .HelpContext = 18040,
                                     .Create = &MakeElement<THexDisplay>};

// A new display element needs its Row added to this list as well as defined above; a row left out
// is not registered here. The pointers refer to static members, so the rows last for the whole
// program run.
void RegisterDisplayElementClasses() {
  for (const TElementClass* row :
       {&TPLampe::Row, &T7Segment::Row, &TNumDisplay::Row, &TTDisplay::Row, &THexDisplay::Row,
        &TLEDDisplay::Row, &TCounter::Row, &TMeter::Row})
    ElementClasses().Register(*row);
}

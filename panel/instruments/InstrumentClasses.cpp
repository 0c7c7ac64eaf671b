/*
 * Defines the static description of each instrument element and enters it in the class registry. A
 * row joins the class name and its display texts with a function that creates the element, so
 * RegisterInstrumentElementClasses must run before these classes can be found there.
 */
#include "panel/instruments/InstrumentClasses.h"

#include "panel/framework/ElementClasses.h"
#include "panel/instruments/FP_Analyser.h"
#include "panel/instruments/FP_Oszillograph.h"
#include "panel/instruments/FP_XY_Schreiber.h"

// The instruments' rows: class name, type name, hint (the dialogs have no help topic).
const TElementClass TFP_Scope::Row{
    .Name = "TFP_Scope",
    .TypeName = {"2-Kanal-Scope", "2-Channel-Scope", "Oscilloscope 2 canaux"},
    .Hint = {"2-Kanal-Scope", "2-Channel-Scope", "Oscilloscope\r2 canaux"},
    .Create = &MakeElement<TFP_Scope>};
// Sets no hint, so that member keeps its default.
const TElementClass TFP_Analyser::Row{
    .Name = "TFP_Analyser",
    .TypeName = {"8-Kanal-Analyser", "Logic analyser", "Analyseur logique"},
    .Create = &MakeElement<TFP_Analyser>};
const TElementClass TFPXY::Row{.Name = "TFPXY",
                               .TypeName = {"XY-Schreiber", "XY-Plotter", "Plotteur-XY"},
                               .Hint = {"XY-Schreiber", "XY-Plotter", "Plotteur-XY"},
                               .Create = &MakeElement<TFPXY>};

// A new instrument needs its row added to this list.
void RegisterInstrumentElementClasses() {
  for (const TElementClass* row : {&TFP_Scope::Row, &TFP_Analyser::Row, &TFPXY::Row})
    ElementClasses().Register(*row);
}

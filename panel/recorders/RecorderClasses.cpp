/*
 * Describes the Y(t) plotter and the table as element classes, each with its names and a function
 * that creates it, and enters both in the ElementClasses() registry when
 * RegisterRecorderElementClasses is called.
 */
#include "panel/recorders/RecorderClasses.h"

#include "panel/framework/ElementClasses.h"
#include "panel/recorders/FP_Tabelle.h"
#include "panel/recorders/FP_Yt_Schreiber.h"

// The texts stand in the order German, English, French.
const TElementClass TFPGraf::Row{.Name = "TFPGraf",
                                 .TypeName = {"Y(t)-Schreiber", "Y(t)-Plotter", "Plotteur-Y(t)"},
                                 .Hint = {"Y(t)-Schreiber", "Y(t)-Plotter", "Plotteur-Y(t)"},
                                 .Create = &MakeElement<TFPGraf>};

const TElementClass TTabelle::Row{.Name = "TTabelle",
                                  .TypeName = {"Tabelle", "Table", "Table"},
                                  .Hint = {"Tabelle", "Table", "Table"},
                                  .HelpContext = 18060,
                                  .Create = &MakeElement<TTabelle>};

void RegisterRecorderElementClasses() {
  ElementClasses().Register(TFPGraf::Row);
  ElementClasses().Register(TTabelle::Row);
}

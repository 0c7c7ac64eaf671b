#include "panel/instruments/InstrumentClasses.h"

#include "panel/framework/ElementClasses.h"
#include "panel/instruments/FP_Analyser.h"
#include "panel/instruments/FP_Oszillograph.h"
#include "panel/instruments/FP_XY_Schreiber.h"

namespace {

template <class T>
std::unique_ptr<TFP_Element> Make() {
  return std::make_unique<T>();
}

const TElementClass kScope{.Name = "TFP_Scope",
                           .TypeName = {"2-Kanal-Scope", "2-Channel-Scope", "Oscilloscope 2 canaux"},
                           .Create = &Make<TFP_Scope>};

const TElementClass kAnalyser{.Name = "TFP_Analyser",
                              .TypeName = {"8-Kanal-Analyser", "Logic analyser", "Analyseur logique"},
                              .Create = &Make<TFP_Analyser>};

const TElementClass kXY{.Name = "TFPXY",
                        .TypeName = {"XY-Schreiber", "XY-Plotter", "Plotteur-XY"},
                        .Create = &Make<TFPXY>};

}  // namespace

void RegisterInstrumentElementClasses() {
  ElementClasses().Register(kScope);
  ElementClasses().Register(kAnalyser);
  ElementClasses().Register(kXY);
}

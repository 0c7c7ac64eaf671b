#include "panel/recorders/RecorderClasses.h"

#include "panel/framework/ElementClasses.h"
#include "panel/recorders/FP_Yt_Schreiber.h"

namespace {
std::unique_ptr<TFP_Element> MakeYt() { return std::make_unique<TFPGraf>(); }
const TElementClass kYtSchreiber{.Name = "TFPGraf",
                                 .TypeName = {"Y(t)-Schreiber", "Y(t)-Plotter", "Plotteur-Y(t)"},
                                 .Create = &MakeYt};
}  // namespace

void RegisterRecorderElementClasses() { ElementClasses().Register(kYtSchreiber); }

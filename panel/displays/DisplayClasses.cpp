#include "panel/displays/DisplayClasses.h"

#include "panel/displays/FP_7Segment.h"
#include "panel/displays/FP_Lampe.h"
#include "panel/framework/ElementClasses.h"

namespace {

template <class T>
std::unique_ptr<TFP_Element> Make() {
  return std::make_unique<T>();
}

const TElementClass kLampe{.Name = "TPLampe",
                           .TypeName = {"Plastiklampe", "Plastic lamp", "Lampe plastique"},
                           .Create = &Make<TPLampe>};
const TElementClass k7Segment{
    .Name = "T7Segment",
    .TypeName = {"7-Segment-Anzeige", "7 segment display", "Afficheur 7 segments"},
    .Create = &Make<T7Segment>};

}  // namespace

void RegisterDisplayElementClasses() {
  ElementClasses().Register(kLampe);
  ElementClasses().Register(k7Segment);
}

#pragma once
// What the two bar elements (the light bar and the LED bar) share: the mode and the four growing
// directions, their dialog rows for mode, direction and range, and the dialog's colour-zone section.
#include <cstdint>
#include <string>

#include "panel/framework/FP_Element.h"
#include "services/FieldBinding.h"
#include "services/Props.h"
#include "services/Translate.h"

enum TModus : uint8_t { Balken = 0, Punkt = 1 };
enum TOrientation : uint8_t { LBoben = 0, LBunten = 1, LBrechts = 2, LBlinks = 3 };

inline bool UprightBar(TOrientation o) { return o == LBoben || o == LBunten; }

// "LEDModus": bar or dot.
template <class T>
TField<T> BarModeField() {
  return TFieldOf<T>::RawByte("LEDModus", &T::LEDModus)
      .Check(Balken, Punkt)
      .ComboRow("Modus", {"Balken", "Punkt"}, 120);
}

// "LEDOrientation": the dialog turns the bar after its other rows are taken (the element's
// EditProperties), so the row itself sets nothing.
template <class T>
TField<T> BarOrientationField() {
  return TFieldOf<T>::RawByte("LEDOrientation", &T::LEDOrientation)
      .Check(LBoben, LBlinks)
      .ComboRow("Orientierung", {"Auf", "Ab", "Rechts", "Links"}, 120)
      .template RowSets<int>([](T&, int) {});
}

// "Von" with its range row up to "Bis", shown the element's way and read as the element reads a
// number (0 when none) into `Num`; the dialog takes the range after checking it (EditProperties).
template <class T, class Num>
TField<T> BarFromField() {
  return TFieldOf<T>::RawDouble("Von", &T::Von)
      .RangeRow("Bereich", "Bis")
      .Shown([](const TFieldValue& v) { return T::FormatValue(FieldFloat(v)); },
             [](const std::string& text, TFieldValue& out) {
               out = (Num)T::ParseValue(text);
               return true;
             })
      .template RowSets<double>([](T&, double) {});
}
template <class T>
TField<T> BarToField() {
  return TFieldOf<T>::RawDouble("Bis", &T::Bis).template RowSets<double>([](T&, double) {});
}

// The dialog's colour section, colour 1, limit 1, .. colour 4, then the options with the hint.
template <class T>
void AddBarZoneRows(TPropSheet& s, TFieldRows<T>& rows, const char* const (&colours)[4],
                    const char* const (&limits)[3]) {
  const std::string colour = Translate("Farbe"), limit = Translate("Grenze");
  s.AddCaptionProp(colour);
  for (int i = 0; i < 4; ++i) {
    rows.Add(s, colours[i]).SetCaption(colour + " " + std::to_string(i + 1));
    if (i < 3) rows.Add(s, limits[i]).SetCaption(limit + " " + std::to_string(i + 1) + " [%]");
  }
  s.AddCaptionProp(Translate("Optionen"));
  rows.Add(s, TFP_Element::Fields(), "Hint");
}

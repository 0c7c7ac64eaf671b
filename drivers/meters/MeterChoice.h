#pragma once
// The meter row of a multimeter device's dialog, shared by the serial and the USB meters: the
// row shows the device's name among the class's names (the first when it is not listed), and OK
// takes the chosen name with the meter type it stands for.
#include <algorithm>
#include <string>
#include <vector>

#include "services/FieldBinding.h"

template <class T>
TField<T> MeterNameField(std::vector<std::string> T::*names, int width) {
  return TFieldOf<T>::None(
             "Device",
             [names](const T& d) {
               const std::vector<std::string>& list = d.*names;
               auto it = std::find(list.begin(), list.end(), d.Name);
               return it == list.end() ? 0 : (int)(it - list.begin());
             },
             [names](T& d, int i) {
               const std::vector<std::string>& list = d.*names;
               if (i < 0 || (size_t)i >= list.size()) return d.SetMeterType(d.MeterType);
               d.Name = list[(size_t)i];
               d.SetMeterType(d.DeviceTypeOfName(d.Name));
             })
      .ComboRow("Ger\xE4t", std::vector<std::string_view>{}, width);
}

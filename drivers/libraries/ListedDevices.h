#pragma once
// The "Address" row of a device picked from the devices its library counted (`DeviceNames`,
// filled when the dialog opens): the device's number among them; a stored number beyond them
// shows as none.
#include <string>
#include <string_view>
#include <vector>

#include "hardware/Io_ports.h"

template <class D>
TField<D> ListedDeviceField(int width) {
  return TFieldOf<D>::DialogOnly(
             "Address",
             [](const D& d) {
               return d.DeviceNames && d.BaseAddress < d.DeviceNames->size() ? (int)d.BaseAddress
                                                                             : 0;
             },
             [](D& d, int v) { d.BaseAddress = Word(v); })
      .ComboRow("Ger\xE4t", std::vector<std::string_view>{}, width);
}

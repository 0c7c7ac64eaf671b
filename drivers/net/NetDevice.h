#pragma once
// What the TCP devices share beside the pools: the port text of their dialogs, the clock's
// minute and second for their reconnection times, and a wait that keeps the circuit stepping.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hardware/Io_ports.h"
#include "services/Desktop.h"

namespace net {

// Waits while `waiting()` is true, at most `ms` milliseconds of the time source, the way
// TIOPort::Delay waits: the port is busy, the board steps and window messages run meanwhile.
// False when the wait ended by its time (or the simulation stopping) with `waiting()` still true.
bool WaitWhile(TIOPort& port, double ms, const std::function<bool()>& waiting);

// The wall clock's minute and second (local time).
int ClockMinute();
int ClockSecond();

// A port text of a dialog: a decimal integer 0..65535 (blanks around it allowed).
bool ParsePortText(const std::string& text, uint16_t& port);
// The message for a port text that is not one.
std::string BadPortText(const std::string& text);

// The entries of the type rows, as shown: "Client" (0) and "Server" (1).
const std::vector<std::string>& LinkTypeNames();

// The link fields of the TCP devices, declared once: "LinkType" (0 client, 1 server; any other
// stored value is a client) with its type row, "Host" with its row, and "Port" (the dialog edits
// it as `PortTextField`).
template <class D>
TField<D> LinkTypeField() {
  return TFieldOf<D>::Integer("LinkType", &D::LinkType,
                              [](D& d, int v) { d.LinkType = v == 1 ? 1 : 0; })
      .ComboRow("Typ", &LinkTypeNames, 120);
}
template <class D>
TField<D> HostField() {
  return TFieldOf<D>::String("Host", &D::Host).TextRow("Host", 255, 120).Verbatim();
}
template <class D>
TField<D> PortField() {
  return TFieldOf<D>::Integer("Port", &D::Port, [](D& d, int v) { d.Port = (Word)v; });
}

// The dialog's view of a device's `Port` as a text row "Port [TCP]": after OK a text that is no
// port number keeps the port and says so (the other rows still take their values).
template <class D>
TField<D> PortTextField() {
  return TFieldOf<D>::DialogOnly(
             "PortText", [](const D& d) { return std::to_string(d.Port); },
             [](D& d, const std::string& text) {
               uint16_t port = d.Port;
               if (ParsePortText(text, port)) d.Port = port;
               else ShowUserError(BadPortText(text));
             })
      .TextRow("Port [TCP]", 6, 60)
      .Verbatim();
}

// True while the device or one of its ports waits.
bool AnyBusy(const TIOInterface& d);

}  // namespace net

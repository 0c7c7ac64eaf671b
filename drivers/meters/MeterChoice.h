#pragma once
// What the serial and the USB multimeter devices share: their name lists, the input port that
// shows the parser's channels, the meter choice that makes the parser, and the meter row of the
// dialog.
#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/TimeSource.h"
#include "services/FieldBinding.h"
#include "services/Translate.h"

// A meter of a device's list and the parser type it stands for.
struct TMeterName {
  const char* Name;
  int Type;
};
// The type of a listed name; `fallback` for a name not in the list.
inline int MeterTypeOfName(std::span<const TMeterName> names, const std::string& name,
                           int fallback) {
  for (const TMeterName& n : names)
    if (name == n.Name) return n.Type;
  return fallback;
}
inline void ListMeterNames(std::span<const TMeterName> names, std::vector<std::string>& list) {
  list.clear();
  for (const TMeterName& n : names) list.push_back(n.Name);
}

// The input port of a meter device: the parser's channels, then "Error", read from the parser
// (whose values are whole at every step, so every read is stamped now).
template <class Base, class Meter>
class TMeterInPort : public Base {
public:
  using TMeter = Meter;
  TMeterInPort() {
    this->Name = ByLanguage("DMM-Kan\xE4le", "DMM channels", "Canaux DMM");
    this->SetIsInput(true);
  }
  std::unique_ptr<Meter> Parser;
  void RebuildChannels() {
    this->ClearPins();
    if (Parser)
      for (int i = 0; i < Parser->KanalAnz(); ++i)
        this->AddPin(Parser->ChannelNames[(size_t)i], Parser->ChannelShortNames[(size_t)i], 0, 5.0L,
                     true);
    this->AddPin("Error", "ERR", 0, 5.0L, true);
    this->SetIsInput(true);
  }
  Extended GetInputValue(int index) override { return Parser ? Parser->PortPinValue(index) : 0; }
  int64_t GetInputStamp(int) override { return timing::Time().Counter(); }
};

// A meter device on the device base `Base` with the input port `Port`: the chosen meter type, the
// class's names, and the parser that the type makes. How the parser reaches its meter (a line, a
// handle) is the device's own.
template <class Base, class Port>
class TMeterDevice : public Base {
public:
  using TMeter = typename Port::TMeter;

  int MeterType = 0;
  std::vector<std::string> DeviceNames;

  virtual int DeviceTypeOfName(const std::string& name) = 0;
  virtual std::unique_ptr<TMeter> CreateMeterParser(int type) = 0;
  virtual void FillDeviceNames(std::vector<std::string>& list) = 0;
  // A new parser for `type`; the pins follow its channels.
  void SetMeterType(int type) {
    MeterType = type;
    Port& port = InPort();
    ReleaseParser(port);
    port.Parser = CreateMeterParser(type);
    AdoptParser(*port.Parser);
    port.RebuildChannels();
  }

  Port& InPort() { return static_cast<Port&>(*this->Ports.at(0)); }
  TMeter& Parser() { return *InPort().Parser; }

  bool ReadsStoredName() const override { return true; }
  void ResetPins() override {}

protected:
  using Base::Base;
  // From the device's constructor (so that its own names and parsers are the ones used): the
  // port with the parser of type 0, the device named `name`, no outputs.
  void AddMeterPort(std::string name) {
    FillDeviceNames(DeviceNames);
    Port& port = this->template AddPort<Port>();
    port.Parser = CreateMeterParser(0);
    this->Name = std::move(name);
    port.RebuildChannels();
    this->OutputCount = 0;
  }
  // Before the parser of a new type replaces the old one, and once it has.
  virtual void ReleaseParser(Port&) {}
  virtual void AdoptParser(TMeter&) {}
};

// The meter row: it shows the device's name among the class's names (the first when it is not
// listed), and OK takes the chosen name with the meter type it stands for.
template <class T>
TField<T> MeterNameField(std::vector<std::string> T::*names, int width) {
  return TFieldOf<T>::DialogOnly(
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

#pragma once
// One pin of a block: its tip, name, inversion, values and, once the simulation is prepared,
// where its net is driven from.
#include <cstdint>
#include <string>
#include <vector>

#include "services/ValueStream.h"  // Extended

class TSegment;

class TBauteilPin {
public:
  std::string StrValue;     // text value of a string pin ("$" name)
  int X = 0, Y = 0;         // tip, board units
  std::string Name;         // at most 10 characters
  uint8_t Connected = 0;    // a wire ends at the stub (kept by the editor)
  TSegment* Stub = nullptr; // pin stub at the tip, owned by the board
  // Outputs only: every output on the same net, this one included; filled at simulation start.
  std::vector<TBauteilPin*> WiredOutputs;
  Extended OwnValue = 0;    // outputs only: what this output drives when it shares its net
  TBauteilPin* SourcePin = nullptr;  // inputs only: the output driving the net; nil = open
  uint8_t Inverted = 0;
  Extended Value = 0;       // outputs: the net value
  int Length = 40;

  static constexpr size_t MaxNameLength = 10;

  // A string pin carries text beside its number.
  bool IsTextual() const { return !Name.empty() && Name[0] == '$'; }
  // Stores the text and its number ("True" exactly gives 5.0).
  void SetStrValue(const std::string& text);
  const std::string& GetStrValue() const { return StrValue; }
  // Cuts the name to its 10 characters.
  void SetName(const std::string& name) { Name = name.substr(0, MaxNameLength); }
};

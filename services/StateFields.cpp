/*
 * Moves one value per call between a variable and its key in the section, in the direction
 * loading_ gives. Saving does not use the default.
 */
#include "services/StateFields.h"

#include "services/IniFile.h"

// Any nonzero byte is saved as true and comes back as 1, so other values do not survive a round
// trip.
void TStateFields::Bool(std::string_view key, uint8_t& v, bool def) {
  if (loading_) v = ini_.ReadBool(section_, key, def) ? 1 : 0;
  else ini_.WriteBool(section_, key, v != 0);
}

void TStateFields::Bool(std::string_view key, bool& v, bool def) {
  if (loading_) v = ini_.ReadBool(section_, key, def);
  else ini_.WriteBool(section_, key, v);
}

void TStateFields::Integer(std::string_view key, int32_t& v, int32_t def) {
  if (loading_) v = ini_.ReadInteger(section_, key, def);
  else ini_.WriteInteger(section_, key, v);
}

void TStateFields::Float(std::string_view key, double& v, double def) {
  if (loading_) v = ini_.ReadFloat(section_, key, def);
  else ini_.WriteFloat(section_, key, v);
}

void TStateFields::String(std::string_view key, std::string& v, std::string_view def) {
  if (loading_) v = ini_.ReadString(section_, key, def);
  else ini_.WriteString(section_, key, v);
}

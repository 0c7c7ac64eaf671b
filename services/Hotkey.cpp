/*
 * Binds one key with its modifiers to a pair of notifications and stores the binding as record
 * fields or as a stream. KeyDown and KeyUp share Pressed: the first sets it, and the second acts
 * only while it is set. The name list and the two index functions rest on one layout, digits,
 * letters, blank, and have to change together.
 */
#include "services/Hotkey.h"

#include "services/RecordFields.h"

#include "services/Translate.h"

namespace {
constexpr TShiftState kModifiers = ssShift | ssAlt | ssCtrl;
}

THotkey::THotkey() { HotkeyKeyNames(); }

void THotkey::KeyDown(uint16_t key, TShiftState shift) {
  if (Key == 0 || Pressed || key != Key || shift != Shift) return;
  // Set before the notification, so a KeyDown that arrives during the call does not fire again.
  Pressed = true;
  if (OnKeyDown) OnKeyDown(this);
}

void THotkey::KeyUp(uint16_t key) {
  if (Key == 0 || !Pressed || key != Key) return;
  Pressed = false;
  if (OnKeyUp) OnKeyUp(this);
}

void THotkey::RecordFields(TRecordFields& f, std::string_view namePrefix) {
  std::string prefix(namePrefix);
  auto name = [&](const char* part) { return f.Listing() ? prefix + part : std::string(); };
  int32_t key = Key;
  bool shift = (Shift & ssShift) != 0, ctrl = (Shift & ssCtrl) != 0, alt = (Shift & ssAlt) != 0;
  int32_t action = Action;
  f.Integer(name("Key"), key, TRange::Check(0, 65535));
  f.Boolean(name("Shift"), shift);
  f.Boolean(name("Ctrl"), ctrl);
  f.Boolean(name("Alt"), alt);
  f.Integer(name("Action"), action);
  if (!f.Reading()) return;
  TShiftState state = 0;
  if (shift) state |= ssShift;
  if (ctrl) state |= ssCtrl;
  if (alt) state |= ssAlt;
  Key = uint16_t(key);
  Shift = state & kModifiers;
  Action = action;
}

// The order here is the stored format: LoadFromStream reads the same five values in the same
// sequence.
void THotkey::SaveToStream(TWriter& writer) const {
  writer.WriteInteger(int32_t(Key));
  writer.WriteBoolean((Shift & ssShift) != 0);
  writer.WriteBoolean((Shift & ssCtrl) != 0);
  writer.WriteBoolean((Shift & ssAlt) != 0);
  writer.WriteInteger(Action);
}

void THotkey::LoadFromStream(TReader& reader) {
  int32_t key = reader.ReadInteger();
  if (key < 0 || key > 65535) throw EReadError(kInvalidValueMsg);
  TShiftState shift = 0;
  if (reader.ReadBoolean()) shift |= ssShift;
  if (reader.ReadBoolean()) shift |= ssCtrl;
  if (reader.ReadBoolean()) shift |= ssAlt;
  int32_t action = reader.ReadInteger();
  // The members change only after the last read, as a read that throws must not leave half a
  // hotkey.
  Key = uint16_t(key);
  Shift = shift & kModifiers;
  Action = action;
}

const std::vector<std::string>& HotkeyKeyNames() {
  // "Kein" is translated once, on the first call; a later change of language does not reach the
  // list.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    n.reserve(38);
    n.push_back(Translate("Kein"));
    for (char c = '0'; c <= '9'; ++c) n.push_back(std::string(" < ") + c + " >");
    for (char c = 'A'; c <= 'Z'; ++c) n.push_back(std::string(" < ") + c + " >");
    n.push_back("<SPC>");
    return n;
  }();
  return names;
}

// 13 gives 'A' + 2 = 'C', and HotkeyKeyToIndex turns 'C' back into 67 - 65 + 11 = 13.
uint16_t HotkeyIndexToKey(int index) {
  if (index >= 1 && index <= 10) return uint16_t('0' + index - 1);
  if (index >= 11 && index <= 36) return uint16_t('A' + index - 11);
  if (index == 37) return ' ';
  return 0;
}

int HotkeyKeyToIndex(int key) {
  if (key >= '0' && key <= '9') return key - '0' + 1;
  if (key >= 'A' && key <= 'Z') return key - 'A' + 11;
  if (key == ' ') return 37;
  return 0;
}

#pragma once
// A keyboard binding of a front-panel element or hotkey block: one key with an exact set of
// modifiers, the owner's action it triggers, and the pressed/released notifications.
#include "services/ValueStream.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TRecordFields;

// Modifier and mouse-button state of a key or mouse event, one bit each.
using TShiftState = uint8_t;
inline constexpr TShiftState ssShift = 1 << 0;
inline constexpr TShiftState ssAlt = 1 << 1;
inline constexpr TShiftState ssCtrl = 1 << 2;
inline constexpr TShiftState ssLeft = 1 << 3;
inline constexpr TShiftState ssRight = 1 << 4;
inline constexpr TShiftState ssMiddle = 1 << 5;
inline constexpr TShiftState ssDouble = 1 << 6;

class THotkey {
public:
  using TNotifyEvent = std::function<void(THotkey* sender)>;

  // A cleared hotkey; the first one also builds `HotkeyKeyNames` in the current language.
  THotkey();

  bool Pressed = false;
  TNotifyEvent OnKeyDown;
  TNotifyEvent OnKeyUp;
  // Virtual key code: '0'..'9' (48..57), 'A'..'Z' (65..90), blank (32); 0 means no hotkey.
  uint16_t Key = 0;
  // Only ssShift, ssAlt and ssCtrl are ever stored.
  TShiftState Shift = 0;
  // Index into the owner's list of action names.
  int32_t Action = 0;

  // Fires `OnKeyDown` once when `key` comes with exactly the modifiers of `Shift` (an extra or
  // missing modifier, or a mouse button, prevents it); key repeats do not fire again.
  void KeyDown(uint16_t key, TShiftState shift);
  // Fires `OnKeyUp` when the pressed key is released, whatever the modifiers are by then.
  void KeyUp(uint16_t key);

  // Record: Integer Key, Boolean Shift, Boolean Ctrl, Boolean Alt, Integer Action.
  // The hotkey's fields in a record; `namePrefix` goes before each field's name in listings.
  void RecordFields(TRecordFields& f, std::string_view namePrefix = {});
  void SaveToStream(TWriter& writer) const;
  // Throws EReadError for a key outside 0..65535 or a broken record; the hotkey is then unchanged.
  void LoadFromStream(TReader& reader);
};

// The 38 entries of the hotkey key list: "None" in the current language, " < 0 >" .. " < 9 >",
// " < A >" .. " < Z >", "<SPC>". Built once, on first use.
const std::vector<std::string>& HotkeyKeyNames();
// List index to key code: 1..10 digits, 11..36 letters, 37 blank, anything else 0.
uint16_t HotkeyIndexToKey(int index);
// Key code to list index, the inverse; any other key gives 0.
int HotkeyKeyToIndex(int key);

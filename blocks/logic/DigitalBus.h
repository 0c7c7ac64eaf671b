#pragma once
// Helpers of the multi-bit digital blocks: buses read from consecutive inputs, words driven on
// consecutive outputs, the symbol colour and titles chosen by language.
#include <cstdint>
#include <string>

#include "core/Iobt.h"
#include "services/Globals.h"
#include "services/Translate.h"

namespace logic {

// The unsigned value of `count` inputs from `first` on, the first one bit 0.
inline uint32_t ReadBus(const TIOBauteil& b, int first, int count) {
  uint32_t v = 0;
  for (int i = 0; i < count; ++i)
    if (b.GetDigitalInput(first + i)) v |= uint32_t(1) << i;
  return v;
}

// Drives `count` outputs from `first` on with the bits of v, the first output with the highest
// bit (count - 1) and the last with bit 0.
inline void DriveWordHighFirst(TIOBauteil& b, int first, int count, uint32_t v) {
  for (int k = 0; k < count; ++k) b.SetDigitalOutput(first + k, ((v >> (count - 1 - k)) & 1) != 0);
}

inline TColor SymbolColor(const TBauteil& b) { return b.Selected ? clRed : clBlack; }

// A title of the current language; empty (nothing drawn) for a language outside 0..2.
std::string TitleByLanguage(const char* de, const char* en, const char* fr);
inline std::string TitleOf(const TText3& t) {
  return ProgramSettings().CurrentLanguage <= 2
             ? std::string(t.Get(ProgramSettings().CurrentLanguage))
             : std::string();
}

// Draws a title in black unless it is empty.
inline void DrawTitle(TIOBauteil& b, TCanvas& canvas, const std::string& title) {
  if (!title.empty()) b.DrawVerticalTitle(canvas, title, clBlack);
}

// Text in the symbol font with a clear brush; the brush is solid again afterwards.
void SymbolText(TCanvas& canvas, TColor color, int height, int x, int y, const std::string& text);

}  // namespace logic

namespace logic {
// A block record whose pin counts are not the class's own is corrupt (a read error): the block's
// step relies on its pins.
void RequirePinCounts(const TIOBauteil& b, int inputs, int outputs);
}  // namespace logic

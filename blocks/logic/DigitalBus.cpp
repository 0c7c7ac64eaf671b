/*
 * Holds the digital block helpers that are not inline: a title picked by language number, symbol
 * text passed on to the block drawing, and a pin count check that throws a read error on any
 * mismatch.
 */
#include "blocks/logic/DigitalBus.h"

#include "blocks/BlockDrawing.h"
#include "services/Translate.h"

namespace logic {

std::string TitleByLanguage(const char* de, const char* en, const char* fr) {
  switch (ProgramSettings().CurrentLanguage) {
    case 0: return de;
    case 1: return en;
    case 2: return fr;
    default: return std::string();
  }
}

void SymbolText(TCanvas& canvas, TColor color, int height, int x, int y, const std::string& text) {
  blockdraw::Text(canvas, color, height, x, y, text);
}

}  // namespace logic

namespace logic {
void RequirePinCounts(const TIOBauteil& b, int inputs, int outputs) {
  if (b.InputCount != inputs || b.OutputCount != outputs) throw EReadError(kInvalidValueMsg);
}
}  // namespace logic

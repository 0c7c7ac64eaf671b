/*
 * Starts from the facts already held, overwrites those Qt can supply and stores the result, so a
 * missing screen or missing hints leave the earlier values standing.
 */
#include "services/ui/ScreenFacts.h"

#include <QGuiApplication>
#include <algorithm>
#include <QScreen>
#include <QStyleHints>

#include "platform/SystemInfo.h"

void ReadScreenFacts() {
  systeminfo::TScreenFacts facts = systeminfo::ScreenFacts();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    facts.Width = screen->size().width();
    facts.Height = screen->size().height();
    facts.PixelsPerInch = (int)(screen->logicalDotsPerInch() + 0.5);
    facts.ColorDepth = screen->depth();
  }
  if (QStyleHints* hints = QGuiApplication::styleHints()) {
    // Repeats per second 2.5..30 map onto the speed steps 0..31.
    int rate = hints->keyboardAutoRepeatRate();
    // A rate of 10 gives 8.45, rounded to step 8; rates above 30 clamp to 31.
    if (rate > 0) facts.KeyboardSpeed = std::clamp((int)((rate - 2.5) * 31 / 27.5 + 0.5), 0, 31);
  }
  systeminfo::SetScreenFacts(facts);
}

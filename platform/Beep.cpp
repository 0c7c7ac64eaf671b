/*
 * Lets SystemBeep call whatever handler is stored in BeepSeam, if any.
 */
#include "platform/Beep.h"

std::function<void()>& BeepSeam() {
  static std::function<void()> seam;
  return seam;
}

void SystemBeep() {
  if (auto& s = BeepSeam()) s();
}

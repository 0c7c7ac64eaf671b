/*
 * Builds the numbered card list for the dialogs and wraps the two shapes of "get" call; outputs
 * start at 0, so a missing library or entry point reads as 0.
 */
#include "drivers/libraries/Meilhaus.h"

#include "services/Translate.h"

namespace meilhaus {

std::vector<std::string> CardList() {
  std::vector<std::string> out;
  for (int n = 1; n <= kCards; ++n) out.push_back(Translate("Karte") + " #" + std::to_string(n));
  return out;
}

int32_t Read(TVendorLib lib, const TEntry<int32_t(int32_t, int32_t, int32_t*)>& entry, int32_t card,
             int32_t port) {
  int32_t v = 0;
  Call(lib, entry, card, port, &v);
  return v;
}
int32_t Read(TVendorLib lib, const TEntry<int32_t(int32_t, int32_t*)>& entry, int32_t card) {
  int32_t v = 0;
  Call(lib, entry, card, &v);
  return v;
}

}  // namespace meilhaus

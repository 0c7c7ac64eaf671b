#include "drivers/libraries/Meilhaus.h"

#include "services/Translate.h"

namespace meilhaus {

std::vector<std::string> CardList() {
  std::vector<std::string> out;
  for (int n = 1; n <= kCards; ++n) out.push_back(Translate("Karte") + " #" + std::to_string(n));
  return out;
}

void Call(TVendorLib lib, std::string_view name, int32_t card) {
  if (auto f = Entry<int32_t (*)(int32_t)>(lib, name)) f(card);
}
void Call(TVendorLib lib, std::string_view name, int32_t card, int32_t a) {
  if (auto f = Entry<int32_t (*)(int32_t, int32_t)>(lib, name)) f(card, a);
}
void Call(TVendorLib lib, std::string_view name, int32_t card, int32_t a, int32_t b) {
  if (auto f = Entry<int32_t (*)(int32_t, int32_t, int32_t)>(lib, name)) f(card, a, b);
}
int32_t Read(TVendorLib lib, std::string_view name, int32_t card, int32_t port) {
  int32_t v = 0;
  if (auto f = Entry<int32_t (*)(int32_t, int32_t, int32_t*)>(lib, name)) f(card, port, &v);
  return v;
}
int32_t Read(TVendorLib lib, std::string_view name, int32_t card) {
  int32_t v = 0;
  if (auto f = Entry<int32_t (*)(int32_t, int32_t*)>(lib, name)) f(card, &v);
  return v;
}

}  // namespace meilhaus

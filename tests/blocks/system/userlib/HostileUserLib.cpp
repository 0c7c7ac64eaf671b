// A user library that hands back more than the interface allows: counts above 101, names that
// fill their whole buffer without an end, texts without an end or pointed elsewhere, and a step
// that throws.
#include <cstring>
#include <stdexcept>
#include <string>

#include "blocks/system/userlib/quandrel_userlib.h"

namespace {
int g_steps = 0;
int g_throwAt = 0;  // the step that throws; 0: none
std::string g_long(5000, 'z');
}  // namespace

QD_USERLIB_EXPORT void qdtest_throw_at(int step) {
  g_throwAt = step;
  g_steps = 0;
}

QD_USERLIB_EXPORT uint8_t NumInputs(void) { return 255; }
QD_USERLIB_EXPORT uint8_t NumOutputs(void) { return 200; }

QD_USERLIB_EXPORT void InputName(int32_t, unsigned char name[QD_USERLIB_NAME_SIZE]) {
  std::memset(name, 'x', QD_USERLIB_NAME_SIZE);
  name[0] = 255;
}

QD_USERLIB_EXPORT void GetOutputName(int32_t, char name[QD_USERLIB_NAME_SIZE]) {
  std::memset(name, 'y', QD_USERLIB_NAME_SIZE);
}

QD_USERLIB_EXPORT void Calculate(qd_extended*, qd_extended* out, qd_extended*) {
  ++g_steps;
  if (g_throwAt && g_steps >= g_throwAt) throw std::runtime_error("sensor table empty");
  qd_set(&out[0], g_steps);
}

QD_USERLIB_EXPORT void CalculateEx(qd_extended*, qd_extended*, qd_extended*, char** texts) {
  std::memset(texts[0], 'a', QD_USERLIB_TEXT_SIZE);  // no terminating zero
  texts[1] = nullptr;
  texts[2] = const_cast<char*>(g_long.c_str());
  texts[3] = texts[4] + QD_USERLIB_TEXT_SIZE - 10;  // into the buffer of slot 4, no end there
  std::memset(texts[4], 'b', QD_USERLIB_TEXT_SIZE);
}

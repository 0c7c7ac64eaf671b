// A HygroSens-style library with scripted boards: Fake_SetBoard(index, identifier) puts a board
// at a device index; every other index reports an error when opened.
#include <cstdint>

namespace {
int32_t g_board[32] = {};
int32_t g_closes = 0;
}  // namespace

extern "C" {
int32_t OpenDevice(int32_t index, const char*, int32_t, int32_t) {
  return index >= 0 && index < 32 ? g_board[index] : 0;
}
int32_t GetDeviceError(int32_t index) { return index >= 0 && index < 32 && g_board[index] ? 0 : 1; }
int32_t CloseDevice(int32_t) { return ++g_closes; }
void Fake_SetBoard(int32_t index, int32_t id) { g_board[index] = id; }
int32_t Fake_Closes() { return g_closes; }
}

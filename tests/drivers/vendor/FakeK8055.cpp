// A stand-in for the board's vendor library, loaded by the driver exactly as an installed one
// would be. It records every call and answers with values the test scripts through the Fake_
// functions (the test opens the same file, so both see one copy of this state).
#include <cstdint>
#include <string>

namespace {
std::string g_log;
// What a board with nothing scripted answers (a project run from the command line sees these).
int32_t g_analog[2] = {51, 255};
int32_t g_digital = 0b10101;
int32_t g_counter[2] = {7, 9};
void Log(const std::string& s) { g_log += s + ";"; }
}  // namespace

extern "C" {
int32_t OpenDevice(int32_t address) {
  Log("OpenDevice(" + std::to_string(address) + ")");
  return address;
}
void CloseDevice() { Log("CloseDevice"); }
void ReadAllAnalog(int32_t* a, int32_t* b) {
  Log("ReadAllAnalog");
  *a = g_analog[0];
  *b = g_analog[1];
}
int32_t ReadAllDigital() {
  Log("ReadAllDigital");
  return g_digital;
}
void OutputAllAnalog(int32_t a, int32_t b) {
  Log("OutputAllAnalog(" + std::to_string(a) + "," + std::to_string(b) + ")");
}
void WriteAllDigital(int32_t d) { Log("WriteAllDigital(" + std::to_string(d) + ")"); }
int32_t ReadCounter(int32_t n) {
  Log("ReadCounter(" + std::to_string(n) + ")");
  return (n == 1 || n == 2) ? g_counter[n - 1] : 0;
}
void ResetCounter(int32_t n) { Log("ResetCounter(" + std::to_string(n) + ")"); }

const char* Fake_Log() { return g_log.c_str(); }
void Fake_Clear() { g_log.clear(); }
void Fake_SetAnalog(int32_t a, int32_t b) {
  g_analog[0] = a;
  g_analog[1] = b;
}
void Fake_SetDigital(int32_t d) { g_digital = d; }
void Fake_SetCounter(int32_t n, int32_t v) {
  if (n == 1 || n == 2) g_counter[n - 1] = v;
}
}

/* A user library as a user writes it against the interface header, built in variants:
 *   QD_PLAIN       the extended family (names, InitValues, SimStart, Calculate, CalculateEx,
 *                  SimStop, Configure);
 *   QD_CFAMILY     the C family (GetInputName ... CConfigure);
 *   QD_UNDERSCORE  only "_NumInputs" and "_CCalculate" (with QD_NONE: no entry point at all).
 * Every call is written to a log the tests read through qdtest_log (a test holds its own handle
 * on the library, so the log outlives the block's loading). The counts come from qdtest_counts. */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "blocks/system/userlib/quandrel_userlib.h"

static char g_log[65536];
static int g_inputs = 2, g_outputs = 3;

QD_USERLIB_EXPORT const char* qdtest_log(void) { return g_log; }
QD_USERLIB_EXPORT void qdtest_clear(void) { g_log[0] = 0; }
QD_USERLIB_EXPORT void qdtest_counts(int inputs, int outputs) {
  g_inputs = inputs;
  g_outputs = outputs;
}

__attribute__((format(printf, 1, 2), unused)) static void Log(const char* format, ...) {
  size_t used = strlen(g_log);
  va_list args;
  va_start(args, format);
  vsnprintf(g_log + used, sizeof g_log - used, format, args);
  va_end(args);
}

#ifndef QD_UNDERSCORE
QD_USERLIB_EXPORT uint8_t NumInputs(void) { return (uint8_t)g_inputs; }
QD_USERLIB_EXPORT uint8_t NumOutputs(void) { return (uint8_t)g_outputs; }
#endif

#ifdef QD_PLAIN
static void ShortName(unsigned char* buffer, const char* text) {
  size_t n = strlen(text);
  buffer[0] = (unsigned char)n;
  memcpy(buffer + 1, text, n);
}

/* Input 0 has a name longer than a pin's; input 1 is a text input. */
QD_USERLIB_EXPORT void InputName(int32_t index, unsigned char name[QD_USERLIB_NAME_SIZE]) {
  char text[32];
  if (index == 0) snprintf(text, sizeof text, "FirstInputLong");
  else if (index == 1) snprintf(text, sizeof text, "$TEXT");
  else snprintf(text, sizeof text, "IN%d", (int)index);
  ShortName(name, text);
  Log("InputName(%d)\n", (int)index);
}

QD_USERLIB_EXPORT void OutputName(int32_t index, unsigned char name[QD_USERLIB_NAME_SIZE]) {
  char text[32];
  snprintf(text, sizeof text, "OUT%d", (int)index);
  ShortName(name, text);
  Log("OutputName(%d)\n", (int)index);
}

QD_USERLIB_EXPORT void InitValues(qd_extended* out, qd_extended* user) {
  Log("InitValues(user0=%Lg)\n", qd_get(&user[0]));
  qd_set(&user[0], 2);
  qd_set(&out[0], 7);
}

QD_USERLIB_EXPORT void SimStart(qd_extended* in, qd_extended* out, qd_extended* user) {
  Log("SimStart(in0=%Lg,user100=%Lg)\n", qd_get(&in[0]), qd_get(&user[100]));
  for (int i = 0; i < g_outputs && i < QD_USERLIB_VALUES; ++i) qd_set(&out[i], 1000 + i);
}

/* Output 0 (the top one): the sum of inputs 0 and 1; output 1: input 0 times the gain in user
 * value 0; output 2: the designator number. User value 1 counts the steps. */
QD_USERLIB_EXPORT void Calculate(qd_extended* in, qd_extended* out, qd_extended* user) {
  Log("Calculate(in0=%Lg,in1=%Lg,user100=%Lg)\n", qd_get(&in[0]), qd_get(&in[1]), qd_get(&user[100]));
  qd_set(&out[0], qd_get(&in[0]) + qd_get(&in[1]));
  qd_set(&out[1], qd_get(&in[0]) * qd_get(&user[0]));
  qd_set(&out[2], qd_get(&user[100]));
  qd_set(&user[1], qd_get(&user[1]) + 1);
}

/* The texts: output 0 gets input 1's text in brackets, output 2 the text "12.5" with the value
 * 3; output 1 keeps what input 1 wrote into its slot. */
QD_USERLIB_EXPORT void CalculateEx(qd_extended* in, qd_extended* out, qd_extended* user, char** texts) {
  Log("CalculateEx(t0=%s,t1=%s)\n", texts[0], texts[1]);
  char copy[QD_USERLIB_TEXT_SIZE];
  snprintf(copy, sizeof copy, "[%s]", texts[1]);
  strcpy(texts[0], copy);
  if (g_outputs > 2) {
    strcpy(texts[2], "12.5");
    qd_set(&out[2], 3);
  }
}

QD_USERLIB_EXPORT void SimStop(qd_extended* in, qd_extended* out, qd_extended* user) {
  Log("SimStop(user1=%Lg)\n", qd_get(&user[1]));
  qd_set(&out[0], -1);
}

QD_USERLIB_EXPORT void Configure(qd_extended* user) {
  Log("Configure(user100=%Lg)\n", qd_get(&user[100]));
  qd_set(&user[0], qd_get(&user[100]) * 10);
}
#endif

#ifdef QD_CFAMILY
QD_USERLIB_EXPORT void GetInputName(int32_t index, char name[QD_USERLIB_NAME_SIZE]) {
  snprintf(name, QD_USERLIB_NAME_SIZE, "cin%d", (int)index);
  Log("GetInputName(%d)\n", (int)index);
}

QD_USERLIB_EXPORT void GetOutputName(int32_t index, char name[QD_USERLIB_NAME_SIZE]) {
  snprintf(name, QD_USERLIB_NAME_SIZE, "cout%d", (int)index);
  Log("GetOutputName(%d)\n", (int)index);
}

QD_USERLIB_EXPORT void CInitValues(double* out, double* user) {
  Log("CInitValues(user0=%g)\n", user[0]);
  user[0] = 4;
}

QD_USERLIB_EXPORT void CSimStart(double* in, double* out, double* user) {
  Log("CSimStart(in0=%g,user100=%g)\n", in[0], user[100]);
  out[0] = 2000;
}

/* Output 0 (the top one): twice input 0; output 1: user value 0. */
QD_USERLIB_EXPORT void CCalculate(double* in, double* out, double* user) {
  Log("CCalculate(in0=%g,user0=%g,user100=%g)\n", in[0], user[0], user[100]);
  out[0] = 2 * in[0];
  if (g_outputs > 1) out[1] = user[0];
}

QD_USERLIB_EXPORT void CCalculateEx(double* in, double* out, double* user, char** texts) {
  Log("CCalculateEx(t0=%s)\n", texts[0]);
  snprintf(texts[0], QD_USERLIB_TEXT_SIZE, "c:%s", "done");
  out[0] = 9;
}

QD_USERLIB_EXPORT void CSimStop(double* in, double* out, double* user) {
  Log("CSimStop(user100=%g)\n", user[100]);
  out[0] = -2;
}

QD_USERLIB_EXPORT void CConfigure(double* user) {
  Log("CConfigure(user100=%g)\n", user[100]);
  user[0] = user[100] * 100;
}
#endif

#if defined(QD_UNDERSCORE) && !defined(QD_NONE)
QD_USERLIB_EXPORT uint8_t _NumInputs(void) { return 1; }
QD_USERLIB_EXPORT void _CCalculate(double* in, double* out, double* user) {
  Log("_CCalculate(in0=%g)\n", in[0]);
  (void)out;
  user[0] = in[0] + 0.5;
}
#endif

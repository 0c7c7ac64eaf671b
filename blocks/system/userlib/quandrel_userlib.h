/* The interface of a user library: a shared object (.so) whose exported C functions compute a
 * block of the board ("DLL import" block). Build it against this header, for example
 *
 *   cc -shared -fPIC -o libmyblock.so myblock.c
 *
 * and choose the file in the block's dialog. Every function is optional: the block calls only the
 * ones the library exports, under their plain name or the same name with a leading "_".
 *
 * Two families share the pin counts (NumInputs, NumOutputs):
 *  - the extended family works on arrays of 101 x87 80-bit values, packed 10 bytes apart (1010
 *    bytes; read and write them with qd_get and qd_set);
 *  - the C family works on arrays of 101 doubles.
 * A step calls Calculate, CCalculate, CalculateEx and CCalculateEx in this order (a start
 * SimStart, then CSimStart; a stop SimStop, then CSimStop) and writes the outputs after each
 * call, so the last one wins. Input i of the arrays is the block's input i; output i is the block's
 * i-th output from the top. Entry 100 of the user values holds the block's designator number in
 * every call; the user values are saved with the project. The C family's user values are a copy
 * of the extended ones, made before and taken back after each call.
 *
 * Texts: `texts` holds 101 pointers, texts[i] pointing at a buffer of QD_USERLIB_TEXT_SIZE bytes
 * that holds the text of input i when the step begins. Write the text of output i into texts[i]'s
 * buffer (at most QD_USERLIB_TEXT_SIZE - 1 characters and a terminating zero), or point texts[i]
 * at a zero-terminated text of your own that stays valid until the next call; the first
 * QD_USERLIB_TEXT_SIZE - 1 characters are taken. The host points every slot back at its buffer
 * at the beginning of each step.
 *
 * Every function is called on the program's GUI thread, never from two threads at once.
 * Pin names are cut to 10 characters; a name beginning with "$" makes a text pin.
 */
#ifndef QUANDREL_USERLIB_H
#define QUANDREL_USERLIB_H

#include <stdint.h>
#include <string.h>

#define QD_USERLIB_VALUES 101     /* entries of every array */
#define QD_USERLIB_NAME_SIZE 256  /* bytes of the buffer a name function fills */
#define QD_USERLIB_TEXT_SIZE 1001 /* bytes of each text buffer, with the terminating zero */

#ifdef __cplusplus
#define QD_USERLIB_EXPORT extern "C" __attribute__((visibility("default")))
#else
#define QD_USERLIB_EXPORT __attribute__((visibility("default")))
#endif

/* One x87 80-bit extended value as it lies in the arrays: 10 bytes, no padding. */
typedef struct qd_extended {
  unsigned char bytes[10];
} qd_extended;

static inline long double qd_get(const qd_extended* v) {
  long double x = 0;
  memcpy(&x, v->bytes, sizeof v->bytes);
  return x;
}

static inline void qd_set(qd_extended* v, long double x) { memcpy(v->bytes, &x, sizeof v->bytes); }

/* ---- both families ---- */
/* The number of inputs and outputs (at most 101 each; larger counts are taken as 101). */
QD_USERLIB_EXPORT uint8_t NumInputs(void);
QD_USERLIB_EXPORT uint8_t NumOutputs(void);

/* ---- extended family ---- */
/* The name of input/output `index` (from 0) into `name`: a length byte, then that many
 * characters (at most 255). */
QD_USERLIB_EXPORT void InputName(int32_t index, unsigned char name[QD_USERLIB_NAME_SIZE]);
QD_USERLIB_EXPORT void OutputName(int32_t index, unsigned char name[QD_USERLIB_NAME_SIZE]);
/* After the library was loaded (project opened, dialog confirmed); the saved user values are
 * read after this call and replace what it wrote. */
QD_USERLIB_EXPORT void InitValues(qd_extended* out, qd_extended* user);
QD_USERLIB_EXPORT void SimStart(qd_extended* in, qd_extended* out, qd_extended* user);
QD_USERLIB_EXPORT void Calculate(qd_extended* in, qd_extended* out, qd_extended* user);
QD_USERLIB_EXPORT void CalculateEx(qd_extended* in, qd_extended* out, qd_extended* user,
                                   char** texts);
QD_USERLIB_EXPORT void SimStop(qd_extended* in, qd_extended* out, qd_extended* user);
/* The dialog's "Configure..." button: show your own settings and keep them in `user`. */
QD_USERLIB_EXPORT void Configure(qd_extended* user);

/* ---- C family ---- */
/* The name of input/output `index` as a zero-terminated text (at most 255 characters). */
QD_USERLIB_EXPORT void GetInputName(int32_t index, char name[QD_USERLIB_NAME_SIZE]);
QD_USERLIB_EXPORT void GetOutputName(int32_t index, char name[QD_USERLIB_NAME_SIZE]);
QD_USERLIB_EXPORT void CInitValues(double* out, double* user);
QD_USERLIB_EXPORT void CSimStart(double* in, double* out, double* user);
QD_USERLIB_EXPORT void CCalculate(double* in, double* out, double* user);
QD_USERLIB_EXPORT void CCalculateEx(double* in, double* out, double* user, char** texts);
QD_USERLIB_EXPORT void CSimStop(double* in, double* out, double* user);
/* The dialog's "Configure..." button, after Configure. What it writes into `user` is kept only
 * when the dialog is confirmed with OK. */
QD_USERLIB_EXPORT void CConfigure(double* user);

#endif /* QUANDREL_USERLIB_H */

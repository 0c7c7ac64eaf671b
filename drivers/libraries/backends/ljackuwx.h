/* The back end of the LabJack U12 device: a shared library a user provides, mapped in
 * "Settings/Libraries.ini" as ljackuwx.dll (for example
 * `ljackuwx.dll=/usr/local/lib/libljackuwx.so`), typically an adapter over the vendor's own
 * U12 library. The program loads it when a U12 device is made; without it, or with one of the
 * three calls missing, the device stays idle.
 *
 * U12AISample and U12Exchange return 0 on success; any other result is an error and ends that
 * exchange (the program tries again 100 ms later). Pointer arguments are read back after the
 * call.
 */
#ifndef QUANDREL_LJACKUWX_H
#define QUANDREL_LJACKUWX_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Samples four analogue channels once. `channels` and `gains` are lists made by
 * U12PackList; `channelCount` is 4, `led` 1 to light the module's LED. The four voltages go to
 * volts0..volts3; `ioState` and `overVoltage` are not read by the program. */
int32_t U12AISample(int32_t* localId, int32_t demo, int32_t* ioState, int32_t updateIO, int32_t led,
                    int32_t channelCount, int32_t channels, int32_t gains, int32_t disableCal,
                    int32_t* overVoltage, float* volts0, float* volts1, float* volts2,
                    float* volts3);

/* Packs four small integers (channel numbers 0..11 or gain indexes 0..7) into one list value
 * for U12AISample. The encoding is the back end's own. */
int32_t U12PackList(int32_t a, int32_t b, int32_t c, int32_t d);

/* Sets both analogue outputs and the digital lines and reads them back. trisD/trisIO: a set
 * bit makes that line of D0..D15 / IO0..IO3 an input. stateD/stateIO: the output levels in,
 * the levels read out. `updateDigital` is 1; `resetCounter` 1 resets the counter after reading
 * it into `count`. */
int32_t U12Exchange(int32_t* localId, int32_t demo, int32_t trisD, int32_t trisIO, int32_t* stateD,
                    int32_t* stateIO, int32_t updateDigital, int32_t resetCounter, double* count,
                    float analogOut0, float analogOut1);

#ifdef __cplusplus
}
#endif

#endif

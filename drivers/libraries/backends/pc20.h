/* The back end of the BMC PC16/PC20 card: a shared library a user provides, mapped in
 * "Settings/Libraries.ini" as pc20.dll (for example `pc20.dll=/usr/local/lib/libpc20.so`).
 * Each PC20 device asks for an instance of its own when it is made; without the library, or
 * when PC20Create returns NULL, the device does not run.
 *
 * Every call but PC20Create returns 0 on success; any other result is an error the program
 * reports on the status line.
 */
#ifndef QUANDREL_PC20_H
#define QUANDREL_PC20_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void* PC20Create(void);
/* Selects the card by its number (1, 2, ...). */
int32_t PC20SetCardId(void* instance, int32_t card);
/* The analogue input range jumper: 0 = 10 V, 1 = 5 V, 2 = 2 V, 3 = 1 V. */
int32_t PC20SetAnalogInRange(void* instance, int32_t range);
/* Direction of a group of eight lines (group 0: lines 1..8 ... 3: lines 25..32): 1 output. */
int32_t PC20SetDirection(void* instance, int32_t group, int32_t output);
int32_t PC20AnalogIn(void* instance, int16_t channel, double* value); /* channel 1..16 */
int32_t PC20AnalogOut(void* instance, int16_t channel, double value); /* channel 1..2 */
/* line 1..32; *value > 0 is high. */
int32_t PC20DigitalIn(void* instance, int16_t line, int32_t* value);
int32_t PC20DigitalOut(void* instance, int16_t line, int32_t value);

#ifdef __cplusplus
}
#endif

#endif

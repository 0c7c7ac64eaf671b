/* The back end of the BMC meM-PIO and USB-PIO: a shared library a user provides, mapped in
 * "Settings/Libraries.ini" as mempio.dll (for example `mempio.dll=/usr/local/lib/libmempio.so`).
 * The module has 24 lines as an 8255 has them: port A (8 lines), port B (8 lines) and port C,
 * whose lines 0..3 and 4..7 each take a direction of their own.
 *
 * Each device asks for an instance of its own when it is made and frees it when it goes. When
 * the library is missing, lacks a call, MEMPIOCreate returns NULL or MEMPIOSetDisableErrors
 * fails, the device's dialog warns and the device does not run. Card number 0 means no module:
 * then the device calls nothing but MEMPIOSetCardId.
 *
 * Every call but MEMPIOCreate and MEMPIOFree returns 0 on success. The program shows no error: a
 * failed input leaves the pins as they were, a failed output is sent again in the next step.
 */
#ifndef QUANDREL_MEMPIO_H
#define QUANDREL_MEMPIO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void* MEMPIOCreate(void);
void MEMPIOFree(void* instance);
/* Called with 1 right after MEMPIOCreate: the back end must not show messages of its own. */
int32_t MEMPIOSetDisableErrors(void* instance, int32_t disable);
/* Selects the module by its card number (0 when the device is made, then at every start). */
int32_t MEMPIOSetCardId(void* instance, int32_t card);
/* group 1 port A, 2 port B, 3 port C lines 0..3, 4 port C lines 4..7; output 1, input 0 */
int32_t MEMPIOSetDirection(void* instance, int32_t group, int32_t output);
/* Called at most every 50 ms while a run steps: the module's periodic work. */
int32_t MEMPIOPoll(void* instance);
/* port 1 A, 2 B, 3 C; bit i = line i */
int32_t MEMPIODigitalIn(void* instance, int16_t port, int32_t* bits);
/* Port C is written whole: lines 0..3 and 4..7 in one call. */
int32_t MEMPIODigitalOut(void* instance, int16_t port, int32_t bits);

#ifdef __cplusplus
}
#endif

#endif

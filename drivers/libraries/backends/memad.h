/* The back end of the BMC meM analogue modules: shared libraries a user provides, mapped in
 * "Settings/Libraries.ini" as memadda.dll (meM-ADDA and USB-AD12) and memadfo.dll (meM-ADfo),
 * for example `memadda.dll=/usr/local/lib/libmemadda.so`. Both export these calls.
 *
 * Each device asks for an instance of its own when it is made and frees it when it goes. When
 * the library is missing, lacks a call, MEMADCreate returns NULL or MEMADSetDisableErrors
 * fails, the device's dialog warns and the device does not run.
 *
 * Every call but MEMADCreate and MEMADFree returns 0 on success. The program shows no error: a
 * failed input leaves the pins as they were, a failed output is sent again in the next step.
 */
#ifndef QUANDREL_MEMAD_H
#define QUANDREL_MEMAD_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void* MEMADCreate(void);
void MEMADFree(void* instance);
/* Called with 1 right after MEMADCreate: the back end must not show messages of its own. */
int32_t MEMADSetDisableErrors(void* instance, int32_t disable);
/* Selects the module by its card number (0 when the device is made, then at every start). */
int32_t MEMADSetCardId(void* instance, int32_t card);
/* Called at most every 50 ms while a run steps: the module's periodic work. */
int32_t MEMADPoll(void* instance);
/* channel 1..16, volts -5..5 */
int32_t MEMADAnalogIn(void* instance, int32_t channel, float* volts);
/* channel 1 */
int32_t MEMADAnalogOut(void* instance, int32_t channel, float volts);
/* port 1: the inputs (meM-ADDA 4 lines, meM-ADfo 8 opto inputs), bit i = line i + 1 */
int32_t MEMADDigitalIn(void* instance, int16_t port, int32_t* bits);
/* port 2: the outputs (meM-ADDA 4 lines, meM-ADfo 8 relays), bit i = line i + 1 */
int32_t MEMADDigitalOut(void* instance, int16_t port, int32_t bits);

#ifdef __cplusplus
}
#endif

#endif

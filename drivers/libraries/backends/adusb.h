/* The back ends of the Voltcraft AD-USB modules: shared libraries a user provides, mapped in
 * "Settings/Libraries.ini" as adusb.dll (AD-USB 4) and adusb2xx.dll (AD-USB 3). Both export
 * these calls; the AD-USB 3 library also exports ADUSBClose. Each device asks for an instance
 * of its own when it is made; without the library, or when ADUSBCreate returns NULL, the
 * device's dialog warns and the device does not run.
 *
 * ADUSBOpen returns 1 when the module answers; every other call returns 0 on success, and any
 * other result is an error the program reports on the status line.
 */
#ifndef QUANDREL_ADUSB_H
#define QUANDREL_ADUSB_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void* ADUSBCreate(void);
int32_t ADUSBOpen(void* instance, int16_t module); /* module 0..126 */
int32_t ADUSBAnalogIn(void* instance, int16_t module, int16_t channel, double* volts);
int32_t ADUSBAnalogOut(void* instance, int16_t module, int16_t channel, double volts);
/* bit i = digital input i */
int32_t ADUSBDigitalIn(void* instance, int16_t module, int16_t* bits);
int32_t ADUSBDigitalOut(void* instance, int16_t module, int16_t bits);
/* AD-USB 3 only: called at the end of a run. */
int32_t ADUSBClose(void* instance);

#ifdef __cplusplus
}
#endif

#endif

/* The back end of the BMC devices (USB-AD16f, the generic LIBADX device, iM-AD25a): a shared
 * library a user provides, mapped in "Settings/Libraries.ini" as libadx.dll (for example
 * `libadx.dll=/usr/local/lib/liblibadx.so`). Each device name the program opens gets an
 * instance of its own from LibadxCreate; devices with the same name share one instance.
 * Without the library, or when LibadxCreate returns NULL, the devices stay idle.
 *
 * Every call but LibadxCreate, LibadxFree and LibadxOpen returns 0 on success; any other result
 * is an error the program reports (the generic device sets its pin to 0 instead).
 */
#ifndef QUANDREL_LIBADX_H
#define QUANDREL_LIBADX_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void* LibadxCreate(void);
void LibadxFree(void* instance);
/* 1 when the device of that name ("usbbase", "im:" followed by an IP address...) is open. */
int32_t LibadxOpen(void* instance, const char* deviceName);
int32_t LibadxClose(void* instance);
int32_t LibadxAnalogIn(void* instance, int32_t index, int32_t range, float* value);
int32_t LibadxAnalogOut(void* instance, int32_t index, int32_t range, float value);
int32_t LibadxDigitalIn(void* instance, int32_t index, int32_t* value);
int32_t LibadxDigitalOut(void* instance, int32_t index, int32_t value);
/* *state: nonzero when the line is set. */
int32_t LibadxDigitalInLine(void* instance, int32_t index, int32_t line, int32_t* state);
int32_t LibadxDigitalOutLine(void* instance, int32_t index, int32_t line, int32_t state);
int32_t LibadxDigitalDirection(void* instance, int32_t index, int32_t value);

#ifdef __cplusplus
}
#endif

#endif

/*
 * Fixes the C signature under which each vendor function is called. The libraries are bound by
 * name at run time, so nothing compares these types with the real exports: a wrong width or order
 * compiles and shows only when the call is made. An entry is written with a signature, with a
 * signature and a note on its pointer arguments, with a second export name, or by name alone. A
 * driver passes the entry to the library object, which takes argument and result types from it.
 * The namespaces keep equal names apart, such as the three OpenDevice entries with their different
 * parameters.
 */
#pragma once
// The entry points of the vendor libraries, one declaration each (LibraryEntry.h), grouped by
// the library interface that exports them (`dll::k8055d::ReadCounter`). The loader's table
// (VendorLibraries.cpp) lists which of them each library file is fetched for; drivers call them
// through `TVendorLibrary::Call`.
#include <cstdint>

#include "drivers/libraries/LibraryEntry.h"
#include "drivers/libraries/backends/adusb.h"
#include "drivers/libraries/backends/libadx.h"
#include "drivers/libraries/backends/ljackuwx.h"
#include "drivers/libraries/backends/memad.h"
#include "drivers/libraries/backends/mempio.h"
#include "drivers/libraries/backends/pc20.h"

// "phidget20.dll": a device handle is a pointer; the open calls hand it back through their first
// argument.
namespace dll::phidget {
// Entries without a signature give a name only; a driver that wants to call one with typed
// arguments needs its parameters declared first.
QD_ENTRY_UNTYPED(CPhidget_getDeviceType);
QD_ENTRY_UNTYPED(CPhidget_getDeviceVersion);
QD_ENTRY_UNTYPED(CPhidget_getSerialNumber);
// The read entries of the interface kit, accelerometer, temperature sensor and RFID reader must
// keep one common signature, because the Phidgets driver puts them into one table and picks by
// module type.
QD_ENTRY(CPhidgetInterfaceKit_read, int32_t(void* handle));
// All six open entries share this form for the same reason. The driver passes 0 as the second
// argument and treats a non-zero result as failure.
QD_ENTRY(CPhidgetInterfaceKit_open, int32_t(void** handle, int32_t zero, int32_t serial));
// The only close entry of this group; the driver uses it for handles from every open call.
QD_ENTRY(CPhidgetInterfaceKit_close, int32_t(void* handle));
// The result is a status and the level comes back through the pointer, so the caller must test for
// 0 before it uses the state.
QD_ENTRY(CPhidgetInterfaceKit_getInputState, int32_t(void* handle, int32_t index, int32_t* state));
QD_ENTRY_UNTYPED(CPhidgetInterfaceKit_getOutputState);
QD_ENTRY(CPhidgetInterfaceKit_setOutputState, int32_t(void* handle, int32_t index, int32_t state));
// The three count getters have the same type, which lets the driver hand them to one helper. A
// mix-up between them compiles just as well.
QD_ENTRY(CPhidgetInterfaceKit_getNumOutputs, int32_t(void* handle, int32_t* count));
QD_ENTRY(CPhidgetInterfaceKit_getNumInputs, int32_t(void* handle, int32_t* count));
QD_ENTRY(CPhidgetInterfaceKit_getNumSensors, int32_t(void* handle, int32_t* count));
QD_ENTRY_UNTYPED(CPhidgetInterfaceKit_getSensorValue);
// Delivers a 32-bit integer, whereas the temperature, acceleration and motor getters write an
// eight-byte double. The variable behind the pointer must have the matching size.
QD_ENTRY(CPhidgetInterfaceKit_getSensorRawValue,
         int32_t(void* handle, int32_t index, int32_t* value));
QD_ENTRY_UNTYPED(CPhidgetInterfaceKit_getSensorNormalizeMinimum);
QD_ENTRY_UNTYPED(CPhidgetInterfaceKit_setSensorNormalizeMinimum);
QD_ENTRY_UNTYPED(CPhidgetInterfaceKit_getSensorNormalizeMaximum);
QD_ENTRY_UNTYPED(CPhidgetInterfaceKit_setSensorNormalizeMaximum);
QD_ENTRY_UNTYPED(CPhidgetInterfaceKit_getSensorChangeTrigger);
QD_ENTRY_UNTYPED(CPhidgetInterfaceKit_setSensorChangeTrigger);
QD_ENTRY_UNTYPED(CPhidgetInterfaceKit_set_OnSensorChange_Handler);
QD_ENTRY_UNTYPED(CPhidgetInterfaceKit_set_OnInputChange_Handler);
QD_ENTRY(CPhidgetTemperatureSensor_open, int32_t(void** handle, int32_t zero, int32_t serial));
QD_ENTRY(CPhidgetTemperatureSensor_read, int32_t(void* handle));
QD_ENTRY_UNTYPED(CPhidgetTemperatureSensor_getNumTemperatureInputs);
QD_ENTRY(CPhidgetTemperatureSensor_getTemperature,
         int32_t(void* handle, int32_t index, double* value));
QD_ENTRY(CPhidgetAccelerometer_open, int32_t(void** handle, int32_t zero, int32_t serial));
QD_ENTRY(CPhidgetAccelerometer_read, int32_t(void* handle));
QD_ENTRY_UNTYPED(CPhidgetAccelerometer_getNumAxis);
QD_ENTRY(CPhidgetAccelerometer_getAcceleration,
         int32_t(void* handle, int32_t index, double* value));
QD_ENTRY(CPhidgetRFID_open, int32_t(void** handle, int32_t zero, int32_t serial));
QD_ENTRY(CPhidgetRFID_read, int32_t(void* handle));
QD_ENTRY_UNTYPED(CPhidgetRFID_getLastTag);
QD_ENTRY_UNTYPED(CPhidgetRFID_setOutputState);
QD_ENTRY(CPhidgetEncoder_open, int32_t(void** handle, int32_t zero, int32_t serial));
// Has no signature, so it cannot join the driver's read table; the encoder position is fetched
// without it.
QD_ENTRY_UNTYPED(CPhidgetEncoder_read);
QD_ENTRY(CPhidgetEncoder_getEncoderPosition, int32_t(void* handle, int32_t index, int32_t* value));
QD_ENTRY_UNTYPED(CPhidgetEncoder_setEncoderPosition);
QD_ENTRY(CPhidgetServo_open, int32_t(void** handle, int32_t zero, int32_t serial));
QD_ENTRY(CPhidgetServo_getMotorPosition, int32_t(void* handle, int32_t index, double* value));
// The position goes in by value as a double; the getter above returns it through a pointer.
QD_ENTRY(CPhidgetServo_setMotorPosition, int32_t(void* handle, int32_t index, double value));
}  // namespace dll::phidget

// "iowkit.dll": device handles are pointers; reports are byte buffers with their length.
namespace dll::iowkit {
QD_ENTRY(IowKitOpenDevice, void*());
QD_ENTRY(IowKitCloseDevice, void(void* handle));
// The note refers to arguments by position counted from 1: argument 3 is a buffer that is sent,
// argument 4 its length. Moving a parameter means changing the note as well.
QD_ENTRY_NOTE(IowKitWrite, "3:<@4",
              uint32_t(void* handle, uint32_t pipe, const void* buffer, uint32_t length));
QD_ENTRY_UNTYPED(IowKitRead);
// The arrow is turned round compared with IowKitWrite, since the library fills this buffer. The
// driver takes a result above 0 as data received and leaves its pins alone otherwise.
QD_ENTRY_NOTE(IowKitReadNonBlocking, "3:>@4",
              uint32_t(void* handle, uint32_t pipe, void* buffer, uint32_t length));
// Hands back exactly 32 bits, enough for four eight-bit ports. The chip with seven ports is
// therefore read through IowKitReadNonBlocking. A result of 0 means that the value must not be
// used.
QD_ENTRY(IowKitReadImmediate, int32_t(void* handle, uint32_t* value));
QD_ENTRY(IowKitGetNumDevs, uint32_t());
// Takes the chip's position in the library's list; the driver's dialog numbers the chips from 1
// and keeps 0 for none.
QD_ENTRY(IowKitGetDeviceHandle, void*(uint32_t number));
QD_ENTRY_UNTYPED(IowKitSetLegacyOpenMode);
QD_ENTRY(IowKitGetProductId, uint32_t(void* handle));
QD_ENTRY_UNTYPED(IowKitGetRevision);
QD_ENTRY_UNTYPED(IowKitGetThreadHandle);
QD_ENTRY_UNTYPED(IowKitGetSerialNumber);
QD_ENTRY(IowKitSetTimeout, int32_t(void* handle, uint32_t ms));
QD_ENTRY_UNTYPED(IowKitSetWriteTimeout);
QD_ENTRY_UNTYPED(IowKitCancelIo);
QD_ENTRY_UNTYPED(IowKitVersion);
}  // namespace dll::iowkit

// "QLIB32.dll": card handles are 32-bit values (0: no card).
namespace dll::qlib {
// The returned handle goes into all the other calls of this group. As those report no status, 0
// from here is the one sign of failure.
QD_ENTRY(QAPIExtOpenCard, uint32_t(uint32_t cardId, uint32_t cardNumber));
QD_ENTRY(QAPIExtCloseCard, void(uint32_t handle));
QD_ENTRY(QAPIExtWriteDO8, void(uint32_t handle, uint32_t channel, uint32_t value, uint32_t mode));
QD_ENTRY(QAPIExtReadDI8, uint32_t(uint32_t handle, uint32_t channel, uint32_t mode));
}  // namespace dll::qlib

// "K8D.dll"
namespace dll::k8d {
QD_ENTRY(ReadADchannel, int32_t(int32_t channel));
// This entry and the next differ by one letter and have the same signature, so the compiler does
// not notice if one is used for the other.
QD_ENTRY(OutputDACchannel, void(int32_t channel, int32_t value));
QD_ENTRY(OutputDAchannel, void(int32_t channel, int32_t value));
QD_ENTRY(ReadIOchip, int32_t(int32_t chip));
QD_ENTRY(IOoutput, void(int32_t chip, int32_t value));
QD_ENTRY(ConfigAllIOasOutput, void());
QD_ENTRY(Start_K8000, void());
QD_ENTRY(Stop_K8000, void());
QD_ENTRY(SelectI2CprinterPort, void(int32_t port));
QD_ENTRY(SetI2CprinterPortAddress, void(int32_t address));
QD_ENTRY_UNTYPED(ClearIOchannel);
QD_ENTRY_UNTYPED(SetIOchannel);
}  // namespace dll::k8d

// "K8055D.dll"
namespace dll::k8055d {
// The card address appears in this call alone; the remaining calls of the group carry neither
// address nor handle.
QD_ENTRY(OpenDevice, int32_t(int32_t cardAddress));
QD_ENTRY(CloseDevice, void());
// Both channels come back together through two pointers and there is no status, so the caller
// cannot tell from this call whether the board answered.
QD_ENTRY(ReadAllAnalog, void(int32_t* data1, int32_t* data2));
QD_ENTRY(ReadAllDigital, int32_t());
QD_ENTRY(OutputAllAnalog, void(int32_t data1, int32_t data2));
QD_ENTRY(WriteAllDigital, void(int32_t data));
QD_ENTRY(ReadCounter, int32_t(int32_t counter));
QD_ENTRY(ResetCounter, void(int32_t counter));
QD_ENTRY(SetCounterDebounceTime, void(int32_t counter, int32_t ms));
}  // namespace dll::k8055d

// "FTLib.dll": device handles and the transfer area are pointers; results are status codes.
namespace dll::ftlib {
QD_ENTRY(InitFtLib, int32_t());
QD_ENTRY_UNTYPED(CloseFtLib);
QD_ENTRY(InitFtUsbDeviceList, int32_t());
// Two export names stand for one function, the declared one and the quoted alternative, so a
// library that offers either can serve the same driver code.
QD_ENTRY_OR(GetAnzFtUsbDevice, "GetNumFtUsbDevice", int32_t());
// An index into the device list gives the handle that opening, closing and the transfer area calls
// need.
QD_ENTRY(GetFtUsbDeviceHandle, void*(int32_t index));
QD_ENTRY(OpenFtUsbDevice, uint32_t(void* handle));
QD_ENTRY(CloseFtDevice, uint32_t(void* handle));
QD_ENTRY(StartFtTransferArea, uint32_t(void* handle, void* notify));
QD_ENTRY(StopFtTransferArea, uint32_t(void* handle));
QD_ENTRY(GetFtTransferAreaAddress, void*(void* handle));
// After the mode come three pairs, tolerance, level and repeat, each for sensor 1 and then sensor
// 2. All are 32-bit integers, so a swapped pair goes unnoticed by the compiler.
QD_ENTRY_OR(SetDistanceSensorMode, "SetFtDistanceSensorMode",
            uint32_t(void* handle, int32_t mode, int32_t tol1, int32_t tol2, int32_t level1,
                     int32_t level2, int32_t repeat1, int32_t repeat2));
QD_ENTRY_UNTYPED(GetFtShortNameStrg);
QD_ENTRY(GetFtLongNameStrg, const char*(void* handle));
}  // namespace dll::ftlib

// "LabJackUD.dll": the handle is a 32-bit value handed back by OpenLabJack; values are doubles,
// x1 a 32-bit integer, the user data of a request a double.
namespace dll::labjackud {
// The handle comes back through the last argument while the result is the error code. Later calls
// take the handle by value.
QD_ENTRY(OpenLabJack, int32_t(int32_t type, int32_t connection, const char* address, int32_t first,
                              int32_t* handle));
// The note marks the value as passed in and handed back, so it must be set before the call, unlike
// the value of GetResult, which is only written.
QD_ENTRY_NOTE(eGet, "4:&d",
              int32_t(int32_t handle, int32_t type, int32_t channel, double* value, int32_t x1));
QD_ENTRY(ePut, int32_t(int32_t handle, int32_t type, int32_t channel, double value, int32_t x1));
// Queues a request without carrying it out; GoOne runs the queue for the handle, and GetResult
// then fetches the value by the same type and channel.
QD_ENTRY(AddRequest, int32_t(int32_t handle, int32_t type, int32_t channel, double value,
                             int32_t x1, double userData));
QD_ENTRY(GoOne, int32_t(int32_t handle));
QD_ENTRY(GetResult, int32_t(int32_t handle, int32_t type, int32_t channel, double* value));
}  // namespace dll::labjackud

// "Wasco.dll": board handles are 16-bit values; the board information is a 336-byte buffer that
// starts with the board's name.
namespace dll::wasco {
// The caller must provide the full 336 bytes, as the call carries no length and only the note
// states the size.
QD_ENTRY_NOTE(wasco_getBoardInfo, "2:>336", int32_t(int32_t board, void* info));
// Writes a 16-bit handle, so the variable must be a uint16_t; the port calls below take it widened
// to 32 bits.
QD_ENTRY(wasco_openBoard, int32_t(uint16_t* handle, const char* info));
QD_ENTRY_UNTYPED(wasco_readAnalogInp);
QD_ENTRY_UNTYPED(wasco_setChannelProperties);
QD_ENTRY_UNTYPED(wasco_writeAnalogOut);
QD_ENTRY_UNTYPED(wasco_writeAnalogOutEx);
QD_ENTRY(wasco_inportB, int32_t(int32_t handle, int32_t offset));
QD_ENTRY(wasco_inportW, int32_t(int32_t handle, int32_t offset));
// Unsigned, unlike the byte and word reads, so that a value with bit 31 set does not turn
// negative.
QD_ENTRY(wasco_inportD, uint32_t(int32_t handle, int32_t offset));
QD_ENTRY(wasco_outportB, int32_t(int32_t handle, int32_t offset, int32_t value));
QD_ENTRY(wasco_outportW, int32_t(int32_t handle, int32_t offset, int32_t value));
QD_ENTRY(wasco_outportD, int32_t(int32_t handle, int32_t offset, uint32_t value));
}  // namespace dll::wasco

// "cbw32.dll": every entry point returns an error code; Word counts are 16-bit, Single values
// 32-bit floats.
namespace dll::cbw {
QD_ENTRY(cbSetConfig,
         int32_t(int32_t infoType, int32_t board, int32_t device, int32_t item, int32_t value));
// Writes two bytes only. A wider variable passed through a cast would keep its old upper half.
QD_ENTRY(cbAIn, int32_t(int32_t board, int32_t channel, int32_t range, uint16_t* value));
// Returns a float in place of the raw word and takes an options argument that cbAIn lacks, so the
// two are not interchangeable.
QD_ENTRY(cbVIn,
         int32_t(int32_t board, int32_t channel, int32_t range, float* value, int32_t options));
QD_ENTRY(cbAOut, int32_t(int32_t board, int32_t channel, int32_t range, uint16_t value));
QD_ENTRY(cbDBitIn, int32_t(int32_t board, int32_t port, int32_t bit, uint16_t* value));
QD_ENTRY(cbDBitOut, int32_t(int32_t board, int32_t port, int32_t bit, uint16_t value));
// Sets the direction of a single bit; the next entry does so for a whole port and has no bit
// argument.
QD_ENTRY(cbDConfigBit, int32_t(int32_t board, int32_t port, int32_t bit, int32_t direction));
QD_ENTRY(cbDConfigPort, int32_t(int32_t board, int32_t port, int32_t direction));
QD_ENTRY(cbDIn, int32_t(int32_t board, int32_t port, uint16_t* value));
QD_ENTRY(cbDOut, int32_t(int32_t board, int32_t port, uint16_t value));
// Counter values are 32 bits wide here, in contrast to the 16-bit analogue and digital values of
// this group.
QD_ENTRY(cbCLoad32, int32_t(int32_t board, int32_t counter, uint32_t value));
QD_ENTRY(cbCIn32, int32_t(int32_t board, int32_t counter, uint32_t* value));
QD_ENTRY(cbTIn,
         int32_t(int32_t board, int32_t channel, int32_t scale, float* value, int32_t options));
QD_ENTRY_UNTYPED(cbAInScan);
QD_ENTRY_UNTYPED(cbDInScan);
QD_ENTRY_UNTYPED(cbStopBackground);
QD_ENTRY_UNTYPED(cbWinBufToArray);
QD_ENTRY_UNTYPED(cbWinArrayToBuf);
QD_ENTRY_UNTYPED(cbWinBufAlloc);
QD_ENTRY_UNTYPED(cbWinBufFree);
QD_ENTRY_UNTYPED(cbGetStatus);
// Converts a raw word to a float, and cbFromEngUnits goes the other way. Both need the range that
// was used for the measurement or the output, otherwise the scale is wrong.
QD_ENTRY(cbToEngUnits, int32_t(int32_t board, int32_t range, uint16_t raw, float* value));
QD_ENTRY(cbFromEngUnits, int32_t(int32_t board, int32_t range, float value, uint16_t* raw));
}  // namespace dll::cbw

// The Meilhaus libraries: the card number first; every result is an error code nobody reads.
namespace dll::meilhaus {
// The digital getters of this group write a full 32-bit integer even where the name says byte or
// word, so the variable behind the pointer must be an int32_t.
QD_ENTRY(me1000DIGetLong, int32_t(int32_t card, int32_t port, int32_t* value));
QD_ENTRY(me1000DOSetLong, int32_t(int32_t card, int32_t port, int32_t value));
QD_ENTRY(me1000DIOSetPortDirection, int32_t(int32_t card, int32_t port, int32_t direction));
// The start value is 16 bits wide while the count is read back into 32 bits. The me4000 and me8100
// counter calls have the same shape.
QD_ENTRY(me1400CntWrite, int32_t(int32_t card, int32_t counter, int32_t mode, uint16_t start));
QD_ENTRY(me1400CntRead, int32_t(int32_t card, int32_t counter, int32_t* value));
QD_ENTRY(me1400CntInitSrc, int32_t(int32_t card, int32_t counter, int32_t source));
QD_ENTRY(me4000CntWrite, int32_t(int32_t card, int32_t counter, int32_t mode, uint16_t start));
QD_ENTRY(me4000CntRead, int32_t(int32_t card, int32_t counter, int32_t* value));
QD_ENTRY(me8100CntWrite, int32_t(int32_t card, int32_t counter, int32_t mode, uint16_t start));
QD_ENTRY(me8100CntRead, int32_t(int32_t card, int32_t counter, int32_t* value));
QD_ENTRY(me8100EnableInt, int32_t(int32_t card));
QD_ENTRY(me8100DisableInt, int32_t(int32_t card));
QD_ENTRY(me8100DIGetWord, int32_t(int32_t card, int32_t port, int32_t* value));
// The width of the value follows the setter: 32 bits for Long, 16 for Word, 8 for Byte. A larger
// number is cut to that width on the way in.
QD_ENTRY(me8100DOSetWord, int32_t(int32_t card, int32_t port, uint16_t value));
QD_ENTRY(me8100SetSinkSourceMode, int32_t(int32_t card, int32_t port, int32_t mode));
QD_ENTRY(me8100DIOSetTristateON, int32_t(int32_t card, int32_t port));
QD_ENTRY(me8100DIOSetTristateOFF, int32_t(int32_t card, int32_t port));
QD_ENTRY(me1400EnableInt, int32_t(int32_t card));
QD_ENTRY(me1400DisableInt, int32_t(int32_t card));
QD_ENTRY(me1400DIOSetPortDirection, int32_t(int32_t card, int32_t port, int32_t direction));
QD_ENTRY(me1400DIGetByte, int32_t(int32_t card, int32_t port, int32_t* value));
QD_ENTRY(me1400DOSetByte, int32_t(int32_t card, int32_t port, uint8_t value));
QD_ENTRY(me94DisableInt, int32_t(int32_t card));
QD_ENTRY(me96DisableInt, int32_t(int32_t card));
QD_ENTRY(me94DIGetByte, int32_t(int32_t card, int32_t port, int32_t* value));
QD_ENTRY(me96DIGetByte, int32_t(int32_t card, int32_t port, int32_t* value));
QD_ENTRY(me95DOSetByte, int32_t(int32_t card, int32_t port, uint8_t value));
QD_ENTRY(me96DOSetByte, int32_t(int32_t card, int32_t port, uint8_t value));
// The leading underscore is part of the exported name. C++ reserves such names only in the global
// namespace, so it is allowed here. These calls take no port number.
QD_ENTRY(_me630DIGetTTLByte, int32_t(int32_t card, int32_t* value));
QD_ENTRY(_me630DIGetOptoByte, int32_t(int32_t card, int32_t* value));
QD_ENTRY(_me630DOSetRelayWord, int32_t(int32_t card, uint16_t word));
QD_ENTRY(_me630DIGetRelayWord, int32_t(int32_t card, int32_t* value));
// Raw values are Words, volts doubles.
QD_ENTRY(me4000AISingle, int32_t(int32_t card, int32_t channel, int32_t range, int32_t mode,
                                 int32_t trigger, int32_t a, int32_t b, uint16_t* raw));
// Turns the raw word of me4000AISingle into volts and must be given the same range as that
// reading.
QD_ENTRY(me4000AIDigitToVolt, int32_t(uint16_t raw, int32_t range, double* volts));
// Runs before me4000AOSingle, which takes the raw word and not volts.
QD_ENTRY(me4000AOVoltToDigit, int32_t(double volts, uint16_t* raw));
QD_ENTRY(me4000AOSingle, int32_t(int32_t card, int32_t channel, int32_t trigger, int32_t a,
                                 int32_t b, uint16_t raw));
QD_ENTRY(me4000DIOConfig, int32_t(int32_t card, int32_t port, int32_t mode));
QD_ENTRY(me4000DIOGetByte, int32_t(int32_t card, int32_t port, int32_t* value));
QD_ENTRY(me4000DIOSetByte, int32_t(int32_t card, int32_t port, uint8_t value));
}  // namespace dll::meilhaus

// The HygroSens EZ-USB libraries: device indexes and bytes travel as 32-bit integers; blocks are
// byte buffers with their count.
namespace dll::ezusb {
QD_ENTRY(OpenDevice, int32_t(int32_t index, const char* name, int32_t a, int32_t b));
QD_ENTRY(CloseDevice, int32_t(int32_t index));
QD_ENTRY(SetDeviceEnabled, int32_t(int32_t index, int32_t enabled));
QD_ENTRY_UNTYPED(SetDeviceDisabled);
QD_ENTRY(PB_ReadByte, int32_t(int32_t index, int32_t outputs));
QD_ENTRY(GetDeviceError, int32_t(int32_t index));
// The library fills the buffer, and count tells how many bytes it may write; the caller must have
// at least that much room.
QD_ENTRY_NOTE(I2C_ReadBlock, "3:>@4",
              int32_t(int32_t index, int32_t address, void* buffer, int32_t count));
// The buffer is only sent. Its type lacks const, so the direction can be seen from the note alone.
QD_ENTRY_NOTE(I2C_WriteBlock, "3:<@4",
              int32_t(int32_t index, int32_t address, void* buffer, int32_t count));
QD_ENTRY_NOTE(PB_WriteBlockInc, "3:<@4",
              int32_t(int32_t index, int32_t address, void* buffer, int32_t count));
QD_ENTRY_NOTE(PB_ReadBlockInc, "3:>@4",
              int32_t(int32_t index, int32_t address, void* buffer, int32_t count));
}  // namespace dll::ezusb

// The D2XX calls: handles are pointer-sized numbers, statuses 32-bit. FT_ListDevices and
// FT_OpenEx take a pointer or a number in their first argument, by their flags.
namespace dll::d2xx {
// The third argument, the flags, decides how the first two are to be read. The note therefore
// lists one argument form for each flags value, and a driver that uses another value needs a
// further form here.
QD_ENTRY_NOTE(FT_ListDevices,
              "=u(*u,p,u)@3=0x80000000|u(u,>64,u)@3=0x40000002|u(u,>64,u)@3=0x40000001|"
              "u(u,*u,u)@3=0x40000004",
              uint32_t(void* a, void* b, uint32_t flags));
QD_ENTRY(FT_Open, uint32_t(int32_t index, uint64_t* handle));
// With flags equal to 4 the first argument is a number; otherwise it is a zero-terminated string.
// The handle comes back through the third argument in both cases.
QD_ENTRY_NOTE(FT_OpenEx, "=u(u,u,*Q)@2=4|u(s,u,*Q)",
              uint32_t(void* arg, uint32_t flags, uint64_t* handle));
QD_ENTRY(FT_Close, uint32_t(uint64_t handle));
// A successful status does not mean that size bytes arrived: after a timeout done holds the
// smaller number, and only that many bytes of the buffer are valid.
QD_ENTRY_NOTE(FT_Read, "2:>@3",
              uint32_t(uint64_t handle, void* buffer, uint32_t size, uint32_t* done));
QD_ENTRY_NOTE(FT_Write, "2:<@3",
              uint32_t(uint64_t handle, const void* buffer, uint32_t size, uint32_t* done));
QD_ENTRY(FT_ResetDevice, uint32_t(uint64_t handle));
QD_ENTRY(FT_SetBaudRate, uint32_t(uint64_t handle, uint32_t baud));
QD_ENTRY_UNTYPED(FT_SetDivisor);
// The three settings are single bytes of the same type, so their order, bits, stop, parity, has to
// be kept by the caller.
QD_ENTRY(FT_SetDataCharacteristics,
         uint32_t(uint64_t handle, uint8_t bits, uint8_t stop, uint8_t parity));
QD_ENTRY(FT_SetFlowControl, uint32_t(uint64_t handle, uint16_t flow, uint8_t xon, uint8_t xoff));
QD_ENTRY_UNTYPED(FT_SetDtr);
QD_ENTRY_UNTYPED(FT_ClrDtr);
QD_ENTRY_UNTYPED(FT_SetRts);
QD_ENTRY_UNTYPED(FT_ClrRts);
QD_ENTRY_UNTYPED(FT_GetModemStatus);
// Each character is followed by its own switch: the event character with eventOn, the error
// character with errorOn.
QD_ENTRY(FT_SetChars,
         uint32_t(uint64_t handle, uint8_t event, uint8_t eventOn, uint8_t error, uint8_t errorOn));
QD_ENTRY(FT_Purge, uint32_t(uint64_t handle, uint32_t mask));
// The read timeout comes before the write timeout, both in milliseconds. They limit how long
// FT_Read and FT_Write may block.
QD_ENTRY(FT_SetTimeouts, uint32_t(uint64_t handle, uint32_t readMs, uint32_t writeMs));
// Tells how many received bytes are waiting, so a driver can ask FT_Read for just that number and
// not run into the timeout.
QD_ENTRY(FT_GetQueueStatus, uint32_t(uint64_t handle, uint32_t* waiting));
QD_ENTRY_UNTYPED(FT_SetBreakOn);
QD_ENTRY_UNTYPED(FT_SetBreakOff);
QD_ENTRY_UNTYPED(FT_GetStatus);
QD_ENTRY_UNTYPED(FT_SetEventNotification);
QD_ENTRY_UNTYPED(FT_GetDeviceInfo);
QD_ENTRY_UNTYPED(FT_SetResetPipeRetryCount);
QD_ENTRY_UNTYPED(FT_StopInTask);
QD_ENTRY_UNTYPED(FT_RestartInTask);
QD_ENTRY_UNTYPED(FT_ResetPort);
QD_ENTRY_UNTYPED(FT_CyclePort);
QD_ENTRY_UNTYPED(FT_CreateDeviceInfoList);
QD_ENTRY_UNTYPED(FT_GetDeviceInfoList);
QD_ENTRY_UNTYPED(FT_GetDeviceInfoDetail);
QD_ENTRY_UNTYPED(FT_GetDriverVersion);
QD_ENTRY_UNTYPED(FT_GetLibraryVersion);
QD_ENTRY_UNTYPED(FT_EE_Read);
QD_ENTRY_UNTYPED(FT_EE_Program);
QD_ENTRY_UNTYPED(FT_ReadEE);
QD_ENTRY_UNTYPED(FT_WriteEE);
QD_ENTRY_UNTYPED(FT_EraseEE);
QD_ENTRY_UNTYPED(FT_EE_UARead);
QD_ENTRY_UNTYPED(FT_EE_UAWrite);
QD_ENTRY_UNTYPED(FT_EE_UASize);
QD_ENTRY_UNTYPED(FT_GetLatencyTimer);
QD_ENTRY_UNTYPED(FT_SetLatencyTimer);
QD_ENTRY_UNTYPED(FT_GetBitMode);
QD_ENTRY_UNTYPED(FT_SetBitMode);
QD_ENTRY_UNTYPED(FT_SetUSBParameters);
}  // namespace dll::d2xx

// "CH341DLL.dll" (and the output module's "UOUT9DLL.dll"): the device index first; BOOL results.
// Write texts go as zero-terminated strings; the read buffer is the 1001-byte transfer buffer.
namespace dll::ch341 {
// The result shows whether the device could be opened, but the calls below identify the device by
// its index and not by this pointer.
QD_ENTRY(CH341OpenDevice, void*(uint32_t index));
QD_ENTRY(CH341CloseDevice, void(uint32_t index));
// The length travels through a pointer and is handed back, so it needs a variable that is set
// before each call; a value left from the previous call would be used as the new length.
QD_ENTRY_NOTE(CH341MemWriteAddr0, "3:&u",
              int32_t(uint32_t index, const char* text, uint32_t* length));
QD_ENTRY_NOTE(CH341MemWriteAddr1, "3:&u",
              int32_t(uint32_t index, const char* text, uint32_t* length));
// The note gives the buffer a fixed size of 1001 bytes, whatever length is asked for, so a smaller
// buffer must not be passed.
QD_ENTRY_NOTE(CH341MemReadAddr0, "2:>1001 3:&u",
              int32_t(uint32_t index, void* buffer, uint32_t* length));
QD_ENTRY_NOTE(CH341MemReadAddr1, "2:>1001 3:&u",
              int32_t(uint32_t index, void* buffer, uint32_t* length));
QD_ENTRY_NOTE(CH341EppReadData, "2:>1001 3:&u",
              int32_t(uint32_t index, void* buffer, uint32_t* length));
QD_ENTRY_NOTE(CH341EppWriteData, "3:&u",
              int32_t(uint32_t index, const char* text, uint32_t* length));
QD_ENTRY_NOTE(CH341EppReadAddr, "2:>1001 3:&u",
              int32_t(uint32_t index, void* buffer, uint32_t* length));
QD_ENTRY_NOTE(CH341EppWriteAddr, "3:&u",
              int32_t(uint32_t index, const char* text, uint32_t* length));
QD_ENTRY(CH341EppSetAddr, int32_t(uint32_t index, uint8_t address));
QD_ENTRY(CH341GetStatus, int32_t(uint32_t index, uint32_t* status));
QD_ENTRY(CH341GetInput, int32_t(uint32_t index, uint32_t* status));
// Enable, direction and data are all 32-bit masks in this order; the next entry has no enable
// mask.
QD_ENTRY(CH341SetOutput,
         int32_t(uint32_t index, uint32_t enable, uint32_t direction, uint32_t data));
QD_ENTRY(CH341Set_D5_D0, int32_t(uint32_t index, uint32_t direction, uint32_t data));
// One call writes and then reads. Each length stands before its buffer, so argument 2 belongs to
// buffer 3 and argument 4 to buffer 5.
QD_ENTRY_NOTE(CH341StreamI2C, "3:<@2 5:>@4",
              int32_t(uint32_t index, uint32_t writeLength, const void* write, uint32_t readLength,
                      void* read));
// Transfers a single byte through the pointer, while CH341WriteI2C takes the byte by value.
QD_ENTRY(CH341ReadI2C, int32_t(uint32_t index, uint8_t device, uint8_t address, uint8_t* byte));
QD_ENTRY(CH341WriteI2C, int32_t(uint32_t index, uint8_t device, uint8_t address, uint8_t byte));
// The length is argument 4 and the buffer argument 5; reading fills the buffer, and the write
// entry below has the arrow reversed.
QD_ENTRY_NOTE(CH341ReadEEPROM, "5:>@4",
              int32_t(uint32_t index, uint32_t type, uint32_t address, uint32_t length,
                      void* buffer));
QD_ENTRY_NOTE(CH341WriteEEPROM, "5:<@4",
              int32_t(uint32_t index, uint32_t type, uint32_t address, uint32_t length,
                      const void* buffer));
QD_ENTRY(CH341SetStream, int32_t(uint32_t index, uint32_t mode));
// The buffer is sent and then overwritten with what was received, length bytes in each direction.
// Data that is needed again must be copied first.
QD_ENTRY_NOTE(CH341BitStreamSPI, "3:<>@2", int32_t(uint32_t index, uint32_t length, void* buffer));
// The chip select shifts the length to argument 3 and the buffer to argument 4, which is why the
// note differs from that of the bit stream.
QD_ENTRY_NOTE(CH341StreamSPI4, "4:<>@3",
              int32_t(uint32_t index, uint32_t chipSelect, uint32_t length, void* buffer));
QD_ENTRY_NOTE(CH341StreamSPI3, "4:<>@3",
              int32_t(uint32_t index, uint32_t chipSelect, uint32_t length, void* buffer));
}  // namespace dll::ch341

// "B32E.drv": EBTransmit takes the priority, the value and the integer value in and hands them
// back.
namespace dll::easybus {
QD_ENTRY(EBOpenCom, int32_t(int32_t com, int32_t baud, int32_t converter));
QD_ENTRY(EBCloseCom, int32_t());
// All three pointers are read before they are written, so each variable needs a value before the
// call, even one whose answer is not used.
QD_ENTRY_NOTE(EBTransmit, "3:&i 4:&d 5:&i",
              int32_t(int32_t address, int32_t function, int32_t* priority, double* value,
                      int32_t* intValue));
QD_ENTRY_UNTYPED(GetType);
QD_ENTRY_UNTYPED(GetUnit);
}  // namespace dll::easybus

// "K8061.dll": eight analogue values travel in an array of 32-bit integers.
namespace dll::k8061 {
QD_ENTRY(OpenDevice, int32_t());
QD_ENTRY(CloseDevices, void());
// No length is passed, so the array must have room for all eight channels even if a driver uses
// fewer.
QD_ENTRY_NOTE(ReadAllAnalog, "2:*i:8", void(int32_t card, int32_t* values));
QD_ENTRY(ReadAllDigital, int32_t(int32_t card));
// The whole set of eight is taken from the array. To change one channel, the other seven must hold
// their present values.
QD_ENTRY_NOTE(OutputAllAnalog, "2:&i:8", void(int32_t card, int32_t* values));
QD_ENTRY(OutputAllDigital, void(int32_t card, int32_t bits));
QD_ENTRY(OutputPWM, void(int32_t card, int32_t value));
}  // namespace dll::k8061

// "Oldaapi32.dll": board and subsystem handles are opaque pointers; voltages and gains doubles.
namespace dll::openlayers {
// Calls the callback for the boards found and passes data through to it, which lets a plain
// function reach the caller's object.
QD_ENTRY(olDaEnumBoards, int32_t(entry_detail::TEnumCallback callback, void* data));
// First step of the chain: the name gives a board, olDaGetDASS gives a subsystem of that board,
// and the other calls work on the subsystem. Release runs in reverse, subsystem first and board
// last.
QD_ENTRY(olDaInitialize, int32_t(const char* name, void** board));
QD_ENTRY(olDaTerminate, int32_t(void* board));
QD_ENTRY(olDaGetDASS, int32_t(void* board, int32_t kind, int32_t number, void** subsystem));
QD_ENTRY(olDaReleaseDASS, int32_t(void* subsystem));
// The value is a raw code. Encoding, resolution and range of the subsystem are needed to turn it
// into volts.
QD_ENTRY(olDaGetSingleValue,
         int32_t(void* subsystem, int32_t* value, int32_t channel, double gain));
QD_ENTRY(olDaPutSingleValue, int32_t(void* subsystem, int32_t value, int32_t channel, double gain));
QD_ENTRY(olDaSetDataFlow, int32_t(void* subsystem, int32_t flow));
// Applies the settings made before it, so it follows the olDaSet calls and precedes olDaStart or a
// single value.
QD_ENTRY(olDaConfig, int32_t(void* subsystem));
QD_ENTRY_UNTYPED(olDaSetChannelListEntry);
QD_ENTRY_UNTYPED(olDaSetChannelListSize);
// The upper limit comes first, here and in the other range calls. Both are doubles, so a reversed
// pair compiles.
QD_ENTRY(olDaSetRange, int32_t(void* subsystem, double max, double min));
QD_ENTRY(olDaGetRange, int32_t(void* subsystem, double* max, double* min));
QD_ENTRY(olDaSetChannelRange, int32_t(void* subsystem, int32_t channel, double max, double min));
QD_ENTRY(olDaGetChannelRange, int32_t(void* subsystem, int32_t channel, double* max, double* min));
QD_ENTRY(olDaSetChannelType, int32_t(void* subsystem, int32_t type));
QD_ENTRY(olDaGetChannelType, int32_t(void* subsystem, int32_t* type));
QD_ENTRY(olDaGetEncoding, int32_t(void* subsystem, int32_t* encoding));
QD_ENTRY(olDaGetResolution, int32_t(void* subsystem, int32_t* bits));
QD_ENTRY(olDaSetCTMode, int32_t(void* subsystem, int32_t mode));
QD_ENTRY(olDaSetClockSource, int32_t(void* subsystem, int32_t source));
QD_ENTRY(olDaSetGateType, int32_t(void* subsystem, int32_t type));
QD_ENTRY(olDaSetCascadeMode, int32_t(void* subsystem, int32_t mode));
QD_ENTRY(olDaSetPulseType, int32_t(void* subsystem, int32_t type));
QD_ENTRY(olDaSetMeasureStartEdge, int32_t(void* subsystem, int32_t edge));
QD_ENTRY(olDaSetMeasureStopEdge, int32_t(void* subsystem, int32_t edge));
QD_ENTRY(olDaSetClockFrequency, int32_t(void* subsystem, double frequency));
QD_ENTRY(olDaSetPulseWidth, int32_t(void* subsystem, double width));
// The count is unsigned and comes back through the pointer; the result is only the status.
QD_ENTRY(olDaReadEvents, int32_t(void* subsystem, uint32_t* count));
QD_ENTRY(olDaStart, int32_t(void* subsystem));
QD_ENTRY(olDaStop, int32_t(void* subsystem));
}  // namespace dll::openlayers

// The back ends of this project's own adapter interfaces (backends/*.h): their C declarations
// are the types.
namespace dll::ljackuwx {
// The leading :: reaches the C function from the back end's header and not the entry of the same
// name. A changed declaration there changes this type by itself, but the note counts arguments by
// position and must be adjusted by hand.
QD_ENTRY_NOTE(U12AISample, "1:&i 3:&i", decltype(::U12AISample));
QD_ENTRY(U12PackList, decltype(::U12PackList));
QD_ENTRY_NOTE(U12Exchange, "1:&i 5:&i 6:&i 9:&d", decltype(::U12Exchange));
}  // namespace dll::ljackuwx
namespace dll::libadx {
QD_ENTRY(LibadxCreate, decltype(::LibadxCreate));
QD_ENTRY(LibadxFree, decltype(::LibadxFree));
QD_ENTRY(LibadxOpen, decltype(::LibadxOpen));
QD_ENTRY(LibadxClose, decltype(::LibadxClose));
QD_ENTRY(LibadxAnalogIn, decltype(::LibadxAnalogIn));
QD_ENTRY(LibadxAnalogOut, decltype(::LibadxAnalogOut));
QD_ENTRY(LibadxDigitalIn, decltype(::LibadxDigitalIn));
QD_ENTRY(LibadxDigitalOut, decltype(::LibadxDigitalOut));
// The entries ending in Line stand beside the ones without it and are separate exports, so both
// pairs have to stay in the list.
QD_ENTRY(LibadxDigitalInLine, decltype(::LibadxDigitalInLine));
QD_ENTRY(LibadxDigitalOutLine, decltype(::LibadxDigitalOutLine));
QD_ENTRY(LibadxDigitalDirection, decltype(::LibadxDigitalDirection));
}  // namespace dll::libadx
namespace dll::pc20 {
QD_ENTRY(PC20Create, decltype(::PC20Create));
QD_ENTRY(PC20SetCardId, decltype(::PC20SetCardId));
QD_ENTRY(PC20SetAnalogInRange, decltype(::PC20SetAnalogInRange));
QD_ENTRY(PC20SetDirection, decltype(::PC20SetDirection));
QD_ENTRY(PC20AnalogIn, decltype(::PC20AnalogIn));
QD_ENTRY(PC20AnalogOut, decltype(::PC20AnalogOut));
QD_ENTRY(PC20DigitalIn, decltype(::PC20DigitalIn));
QD_ENTRY(PC20DigitalOut, decltype(::PC20DigitalOut));
}  // namespace dll::pc20
namespace dll::adusb {
QD_ENTRY(ADUSBCreate, decltype(::ADUSBCreate));
QD_ENTRY(ADUSBOpen, decltype(::ADUSBOpen));
QD_ENTRY(ADUSBAnalogIn, decltype(::ADUSBAnalogIn));
QD_ENTRY(ADUSBAnalogOut, decltype(::ADUSBAnalogOut));
QD_ENTRY(ADUSBDigitalIn, decltype(::ADUSBDigitalIn));
QD_ENTRY(ADUSBDigitalOut, decltype(::ADUSBDigitalOut));
QD_ENTRY(ADUSBClose, decltype(::ADUSBClose));
}  // namespace dll::adusb
namespace dll::memx {
// Two back ends share this namespace, declared in memad.h and mempio.h; the MEMAD and MEMPIO
// prefixes keep their otherwise similar names apart.
QD_ENTRY(MEMADCreate, decltype(::MEMADCreate));
QD_ENTRY(MEMADFree, decltype(::MEMADFree));
QD_ENTRY(MEMADSetDisableErrors, decltype(::MEMADSetDisableErrors));
QD_ENTRY(MEMADSetCardId, decltype(::MEMADSetCardId));
QD_ENTRY(MEMADPoll, decltype(::MEMADPoll));
QD_ENTRY(MEMADAnalogIn, decltype(::MEMADAnalogIn));
QD_ENTRY(MEMADAnalogOut, decltype(::MEMADAnalogOut));
QD_ENTRY(MEMADDigitalIn, decltype(::MEMADDigitalIn));
QD_ENTRY(MEMADDigitalOut, decltype(::MEMADDigitalOut));
QD_ENTRY(MEMPIOCreate, decltype(::MEMPIOCreate));
QD_ENTRY(MEMPIOFree, decltype(::MEMPIOFree));
QD_ENTRY(MEMPIOSetDisableErrors, decltype(::MEMPIOSetDisableErrors));
QD_ENTRY(MEMPIOSetCardId, decltype(::MEMPIOSetCardId));
QD_ENTRY(MEMPIOPoll, decltype(::MEMPIOPoll));
// Exists for MEMPIO only, which in turn has no analogue entries.
QD_ENTRY(MEMPIOSetDirection, decltype(::MEMPIOSetDirection));
QD_ENTRY(MEMPIODigitalIn, decltype(::MEMPIODigitalIn));
QD_ENTRY(MEMPIODigitalOut, decltype(::MEMPIODigitalOut));
}  // namespace dll::memx

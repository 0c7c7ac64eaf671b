#include "drivers/libraries/VendorLibraries.h"

#include "drivers/libraries/backends/libadx.h"

#include <array>
#include <stdexcept>

#include "hardware/Io_ports.h"  // ShowDriverMissing
#include "platform/Cp1252.h"
#include "platform/Paths.h"
#include "services/Desktop.h"

namespace {

#define E(n) TEntryName{n}
#define S(n, sig) TEntryName{n, nullptr, sig}
// A module handle is a pointer; the open calls hand it back through their first argument.
const TEntryName kPhidget[] = {
    E("CPhidget_getDeviceType"), E("CPhidget_getDeviceVersion"), E("CPhidget_getSerialNumber"),
    S("CPhidgetInterfaceKit_read", "i(p)"), S("CPhidgetInterfaceKit_open", "i(*Q,i,i)"),
    S("CPhidgetInterfaceKit_close", "i(p)"), S("CPhidgetInterfaceKit_getInputState", "i(p,i,*i)"),
    E("CPhidgetInterfaceKit_getOutputState"), S("CPhidgetInterfaceKit_setOutputState", "i(p,i,i)"),
    S("CPhidgetInterfaceKit_getNumOutputs", "i(p,*i)"),
    S("CPhidgetInterfaceKit_getNumInputs", "i(p,*i)"),
    S("CPhidgetInterfaceKit_getNumSensors", "i(p,*i)"), E("CPhidgetInterfaceKit_getSensorValue"),
    S("CPhidgetInterfaceKit_getSensorRawValue", "i(p,i,*i)"),
    E("CPhidgetInterfaceKit_getSensorNormalizeMinimum"),
    E("CPhidgetInterfaceKit_setSensorNormalizeMinimum"),
    E("CPhidgetInterfaceKit_getSensorNormalizeMaximum"),
    E("CPhidgetInterfaceKit_setSensorNormalizeMaximum"),
    E("CPhidgetInterfaceKit_getSensorChangeTrigger"), E("CPhidgetInterfaceKit_setSensorChangeTrigger"),
    E("CPhidgetInterfaceKit_set_OnSensorChange_Handler"),
    E("CPhidgetInterfaceKit_set_OnInputChange_Handler"),
    S("CPhidgetTemperatureSensor_open", "i(*Q,i,i)"), S("CPhidgetTemperatureSensor_read", "i(p)"),
    E("CPhidgetTemperatureSensor_getNumTemperatureInputs"),
    S("CPhidgetTemperatureSensor_getTemperature", "i(p,i,*d)"),
    S("CPhidgetAccelerometer_open", "i(*Q,i,i)"), S("CPhidgetAccelerometer_read", "i(p)"),
    E("CPhidgetAccelerometer_getNumAxis"), S("CPhidgetAccelerometer_getAcceleration", "i(p,i,*d)"),
    S("CPhidgetRFID_open", "i(*Q,i,i)"), S("CPhidgetRFID_read", "i(p)"), E("CPhidgetRFID_getLastTag"),
    E("CPhidgetRFID_setOutputState"), S("CPhidgetEncoder_open", "i(*Q,i,i)"),
    E("CPhidgetEncoder_read"), S("CPhidgetEncoder_getEncoderPosition", "i(p,i,*i)"),
    E("CPhidgetEncoder_setEncoderPosition"), S("CPhidgetServo_open", "i(*Q,i,i)"),
    S("CPhidgetServo_getMotorPosition", "i(p,i,*d)"),
    S("CPhidgetServo_setMotorPosition", "i(p,i,d)")};
// Device handles are pointers; reports are byte buffers with their length.
const TEntryName kIowKit[] = {
    S("IowKitOpenDevice", "p()"), S("IowKitCloseDevice", "v(p)"),
    S("IowKitWrite", "u(p,u,<@4,u)"), E("IowKitRead"),
    S("IowKitReadNonBlocking", "u(p,u,>@4,u)"), S("IowKitReadImmediate", "i(p,*u)"),
    S("IowKitGetNumDevs", "u()"), S("IowKitGetDeviceHandle", "p(u)"),
    E("IowKitSetLegacyOpenMode"), S("IowKitGetProductId", "u(p)"), E("IowKitGetRevision"),
    E("IowKitGetThreadHandle"), E("IowKitGetSerialNumber"), S("IowKitSetTimeout", "i(p,u)"),
    E("IowKitSetWriteTimeout"), E("IowKitCancelIo"), E("IowKitVersion")};
// Card handles are 32-bit values (0: no card).
const TEntryName kQLib[] = {S("QAPIExtOpenCard", "u(u,u)"), S("QAPIExtCloseCard", "v(u)"),
                            S("QAPIExtWriteDO8", "v(u,u,u,u)"), S("QAPIExtReadDI8", "u(u,u,u)")};
const TEntryName kK8D[] = {
    S("ReadADchannel", "i(i)"), S("OutputDACchannel", "v(i,i)"), S("OutputDAchannel", "v(i,i)"),
    S("ReadIOchip", "i(i)"), S("IOoutput", "v(i,i)"), S("ConfigAllIOasOutput", "v()"),
    S("Start_K8000", "v()"), S("Stop_K8000", "v()"), S("SelectI2CprinterPort", "v(i)"),
    S("SetI2CprinterPortAddress", "v(i)"), E("ClearIOchannel"), E("SetIOchannel")};
const TEntryName kK8055[] = {
    S("OpenDevice", "i(i)"), S("CloseDevice", "v()"), S("ReadAllAnalog", "v(*i,*i)"),
    S("ReadAllDigital", "i()"), S("OutputAllAnalog", "v(i,i)"), S("WriteAllDigital", "v(i)"),
    S("ReadCounter", "i(i)"), S("ResetCounter", "v(i)"), S("SetCounterDebounceTime", "v(i,i)")};
// Device handles and the transfer area are pointers; results are status codes.
const TEntryName kFtLib[] = {
    S("InitFtLib", "i()"), E("CloseFtLib"), S("InitFtUsbDeviceList", "i()"),
    TEntryName{"GetAnzFtUsbDevice", "GetNumFtUsbDevice", "i()"},
    S("GetFtUsbDeviceHandle", "p(i)"), S("OpenFtUsbDevice", "u(p)"), S("CloseFtDevice", "u(p)"),
    S("StartFtTransferArea", "u(p,p)"), S("StopFtTransferArea", "u(p)"),
    S("GetFtTransferAreaAddress", "p(p)"),
    TEntryName{"SetDistanceSensorMode", "SetFtDistanceSensorMode", "u(p,i,i,i,i,i,i,i)"},
    E("GetFtShortNameStrg"), S("GetFtLongNameStrg", "s(p)")};
// The handle is a 32-bit value handed back by OpenLabJack; values are doubles, x1 a 32-bit
// integer, the user data of a request a double.
const TEntryName kLabJack[] = {S("OpenLabJack", "i(i,i,s,i,*i)"), S("eGet", "i(i,i,i,&d,i)"),
                               S("ePut", "i(i,i,i,d,i)"), S("AddRequest", "i(i,i,i,d,i,d)"),
                               S("GoOne", "i(i)"), S("GetResult", "i(i,i,i,*d)")};
// Board handles are 16-bit values; the board information is a 336-byte buffer that starts
// with the board's name.
const TEntryName kWasco[] = {
    S("wasco_getBoardInfo", "i(i,>336)"), S("wasco_openBoard", "i(*H,s)"),
    E("wasco_readAnalogInp"), E("wasco_setChannelProperties"), E("wasco_writeAnalogOut"),
    E("wasco_writeAnalogOutEx"), S("wasco_inportB", "i(i,i)"), S("wasco_inportW", "i(i,i)"),
    S("wasco_inportD", "u(i,i)"), S("wasco_outportB", "i(i,i,i)"),
    S("wasco_outportW", "i(i,i,i)"), S("wasco_outportD", "i(i,i,u)")};
// Every entry point returns an error code; Word counts are 16-bit, Single values 32-bit floats.
const TEntryName kCbw32[] = {
    S("cbSetConfig", "i(i,i,i,i,i)"), S("cbAIn", "i(i,i,i,*H)"), S("cbVIn", "i(i,i,i,*f,i)"),
    S("cbAOut", "i(i,i,i,H)"), S("cbDBitIn", "i(i,i,i,*H)"), S("cbDBitOut", "i(i,i,i,H)"),
    S("cbDConfigBit", "i(i,i,i,i)"), S("cbDConfigPort", "i(i,i,i)"), S("cbDIn", "i(i,i,*H)"),
    S("cbDOut", "i(i,i,H)"), S("cbCLoad32", "i(i,i,u)"), S("cbCIn32", "i(i,i,*u)"),
    S("cbTIn", "i(i,i,i,*f,i)"), E("cbAInScan"), E("cbDInScan"), E("cbStopBackground"),
    E("cbWinBufToArray"), E("cbWinArrayToBuf"), E("cbWinBufAlloc"), E("cbWinBufFree"),
    E("cbGetStatus"), S("cbToEngUnits", "i(i,i,H,*f)"), S("cbFromEngUnits", "i(i,i,f,*H)")};
// The Meilhaus libraries: the card number first; every result is an error code nobody reads.
const TEntryName kME1000[] = {S("me1000DIGetLong", "i(i,i,*i)"), S("me1000DOSetLong", "i(i,i,i)"),
                              S("me1000DIOSetPortDirection", "i(i,i,i)")};
const TEntryName kME1400Cnt[] = {S("me1400CntWrite", "i(i,i,i,H)"), S("me1400CntRead", "i(i,i,*i)"),
                                 S("me1400CntInitSrc", "i(i,i,i)")};
const TEntryName kME4000Cnt[] = {S("me4000CntWrite", "i(i,i,i,H)"), S("me4000CntRead", "i(i,i,*i)")};
const TEntryName kME8100Cnt[] = {S("me8100CntWrite", "i(i,i,i,H)"), S("me8100CntRead", "i(i,i,*i)")};
const TEntryName kME8100[] = {
    S("me8100EnableInt", "i(i)"), S("me8100DisableInt", "i(i)"), S("me8100DIGetWord", "i(i,i,*i)"),
    S("me8100DOSetWord", "i(i,i,H)"), S("me8100SetSinkSourceMode", "i(i,i,i)"),
    S("me8100DIOSetTristateON", "i(i,i)"), S("me8100DIOSetTristateOFF", "i(i,i)")};
const TEntryName kME1400[] = {S("me1400EnableInt", "i(i)"), S("me1400DisableInt", "i(i)"),
                              S("me1400DIOSetPortDirection", "i(i,i,i)"),
                              S("me1400DIGetByte", "i(i,i,*i)"), S("me1400DOSetByte", "i(i,i,C)")};
const TEntryName kME9x[] = {S("me94DisableInt", "i(i)"),         S("me96DisableInt", "i(i)"),
                            S("me94DIGetByte", "i(i,i,*i)"),     S("me96DIGetByte", "i(i,i,*i)"),
                            S("me95DOSetByte", "i(i,i,C)"),      S("me96DOSetByte", "i(i,i,C)")};
const TEntryName kME630[] = {S("_me630DIGetTTLByte", "i(i,*i)"), S("_me630DIGetOptoByte", "i(i,*i)"),
                             S("_me630DOSetRelayWord", "i(i,H)"),
                             S("_me630DIGetRelayWord", "i(i,*i)")};
// Raw values are Words, volts doubles.
const TEntryName kME4000[] = {S("me4000AISingle", "i(i,i,i,i,i,i,i,*H)"),
                              S("me4000AIDigitToVolt", "i(H,i,*d)"),
                              S("me4000AOVoltToDigit", "i(d,*H)"),
                              S("me4000AOSingle", "i(i,i,i,i,i,H)"),
                              S("me4000DIOConfig", "i(i,i,i)"), S("me4000DIOGetByte", "i(i,i,*i)"),
                              S("me4000DIOSetByte", "i(i,i,C)")};
// Device indexes and bytes travel as 32-bit integers; blocks are byte buffers with their count.
const TEntryName kUSB8IOADD[] = {
    S("OpenDevice", "i(i,s,i,i)"), S("CloseDevice", "i(i)"), S("SetDeviceEnabled", "i(i,i)"),
    E("SetDeviceDisabled"), S("PB_ReadByte", "i(i,i)"), S("GetDeviceError", "i(i)"),
    S("I2C_ReadBlock", "i(i,i,>@4,i)"), S("I2C_WriteBlock", "i(i,i,<@4,i)")};
const TEntryName kUSB32IO[] = {
    S("OpenDevice", "i(i,s,i,i)"), S("CloseDevice", "i(i)"), S("SetDeviceEnabled", "i(i,i)"),
    E("SetDeviceDisabled"), S("PB_WriteBlockInc", "i(i,i,<@4,i)"),
    S("PB_ReadBlockInc", "i(i,i,>@4,i)"), S("GetDeviceError", "i(i)")};
const TEntryName kUSB8IO[] = {S("OpenDevice", "i(i,s,i,i)"), S("CloseDevice", "i(i)"),
                              S("SetDeviceEnabled", "i(i,i)"), E("SetDeviceDisabled"),
                              S("PB_ReadByte", "i(i,i)"), S("GetDeviceError", "i(i)")};
// The D2XX calls: handles are pointer-sized, statuses 32-bit. FT_ListDevices and FT_OpenEx
// take a pointer or a number in their first argument, by their flags.
#define D2XX_LIST                                                                    \
  "u(*u,p,u)@3=0x80000000|u(u,>64,u)@3=0x40000002|u(u,>64,u)@3=0x40000001|"          \
  "u(u,*u,u)@3=0x40000004"
#define D2XX_OPENEX "u(u,u,*Q)@2=4|u(s,u,*Q)"
const TEntryName kUAD8[] = {S("FT_Open", "u(i,*Q)"), S("FT_Close", "u(Q)"),
                            S("FT_SetBaudRate", "u(Q,u)"),
                            S("FT_SetDataCharacteristics", "u(Q,C,C,C)"),
                            S("FT_Write", "u(Q,<@3,u,*u)"), S("FT_Read", "u(Q,>@3,u,*u)"),
                            S("FT_GetQueueStatus", "u(Q,*u)"), S("FT_ListDevices", D2XX_LIST)};
const TEntryName kFTD2XX[] = {
    S("FT_ListDevices", D2XX_LIST), S("FT_ListDevices", D2XX_LIST), S("FT_Open", "u(i,*Q)"),
    S("FT_OpenEx", D2XX_OPENEX), S("FT_OpenEx", D2XX_OPENEX), S("FT_Close", "u(Q)"),
    S("FT_Read", "u(Q,>@3,u,*u)"), S("FT_Write", "u(Q,<@3,u,*u)"), S("FT_ResetDevice", "u(Q)"),
    S("FT_SetBaudRate", "u(Q,u)"), E("FT_SetDivisor"),
    S("FT_SetDataCharacteristics", "u(Q,C,C,C)"), S("FT_SetFlowControl", "u(Q,H,C,C)"),
    E("FT_SetDtr"), E("FT_ClrDtr"), E("FT_SetRts"), E("FT_ClrRts"), E("FT_GetModemStatus"),
    S("FT_SetChars", "u(Q,C,C,C,C)"), S("FT_Purge", "u(Q,u)"), S("FT_SetTimeouts", "u(Q,u,u)"),
    S("FT_GetQueueStatus", "u(Q,*u)"), E("FT_SetBreakOn"),
    E("FT_SetBreakOff"), E("FT_GetStatus"), E("FT_SetEventNotification"), E("FT_GetDeviceInfo"),
    E("FT_SetResetPipeRetryCount"), E("FT_StopInTask"), E("FT_RestartInTask"), E("FT_ResetPort"),
    E("FT_CyclePort"), E("FT_CreateDeviceInfoList"), E("FT_GetDeviceInfoList"),
    E("FT_GetDeviceInfoDetail"), E("FT_GetDriverVersion"), E("FT_GetLibraryVersion"),
    E("FT_EE_Read"), E("FT_EE_Program"), E("FT_ReadEE"), E("FT_WriteEE"), E("FT_EraseEE"),
    E("FT_EE_UARead"), E("FT_EE_UAWrite"), E("FT_EE_UASize"), E("FT_GetLatencyTimer"),
    E("FT_SetLatencyTimer"), E("FT_GetBitMode"), E("FT_SetBitMode"), E("FT_SetUSBParameters")};
// The device index first; BOOL results. Write texts go as zero-terminated strings; the read
// buffer is the 1001-byte transfer buffer.
const TEntryName kCH341[] = {
    S("CH341OpenDevice", "p(u)"), S("CH341CloseDevice", "v(u)"),
    S("CH341MemWriteAddr0", "i(u,s,&u)"), S("CH341MemWriteAddr1", "i(u,s,&u)"),
    S("CH341MemReadAddr0", "i(u,>1001,&u)"), S("CH341MemReadAddr1", "i(u,>1001,&u)"),
    S("CH341EppReadData", "i(u,>1001,&u)"), S("CH341EppWriteData", "i(u,s,&u)"),
    S("CH341EppReadAddr", "i(u,>1001,&u)"), S("CH341EppWriteAddr", "i(u,s,&u)"),
    S("CH341EppSetAddr", "i(u,C)"), S("CH341GetStatus", "i(u,*u)"), S("CH341GetInput", "i(u,*u)"),
    S("CH341SetOutput", "i(u,u,u,u)"), S("CH341Set_D5_D0", "i(u,u,u)"),
    S("CH341StreamI2C", "i(u,u,<@2,u,>@4)"), S("CH341ReadI2C", "i(u,C,C,*C)"),
    S("CH341WriteI2C", "i(u,C,C,C)"), S("CH341ReadEEPROM", "i(u,u,u,u,>@4)"),
    S("CH341WriteEEPROM", "i(u,u,u,u,<@4)"), S("CH341SetStream", "i(u,u)"),
    S("CH341BitStreamSPI", "i(u,u,<>@2)"), S("CH341StreamSPI4", "i(u,u,u,<>@3)"),
    S("CH341StreamSPI3", "i(u,u,u,<>@3)")};
// EBTransmit takes the priority, the value and the integer value in and hands them back.
const TEntryName kEasyBus[] = {S("EBOpenCom", "i(i,i,i)"), S("EBCloseCom", "i()"),
                               S("EBTransmit", "i(i,i,&i,&d,&i)"), E("GetType"), E("GetUnit")};
const TEntryName kUOut9[] = {S("CH341OpenDevice", "p(u)"), S("CH341CloseDevice", "v(u)"),
                             S("CH341SetOutput", "i(u,u,u,u)")};
// Eight analogue values travel in an array of 32-bit integers.
const TEntryName kK8061[] = {S("OpenDevice", "i()"), S("CloseDevices", "v()"),
                             S("ReadAllAnalog", "v(i,*i:8)"), S("ReadAllDigital", "i(i)"),
                             S("OutputAllAnalog", "v(i,&i:8)"), S("OutputAllDigital", "v(i,i)"),
                             S("OutputPWM", "v(i,i)")};
// Board and subsystem handles are opaque pointers; voltages and gains doubles.
const TEntryName kOpenLayers[] = {
    S("olDaEnumBoards", "i(k,p)"), S("olDaInitialize", "i(s,*Q)"), S("olDaTerminate", "i(p)"),
    S("olDaGetDASS", "i(p,i,i,*Q)"), S("olDaReleaseDASS", "i(p)"),
    S("olDaGetSingleValue", "i(p,*i,i,d)"), S("olDaPutSingleValue", "i(p,i,i,d)"),
    S("olDaSetDataFlow", "i(p,i)"), S("olDaConfig", "i(p)"), E("olDaSetChannelListEntry"),
    E("olDaSetChannelListSize"), S("olDaSetRange", "i(p,d,d)"), S("olDaGetRange", "i(p,*d,*d)"),
    S("olDaSetChannelRange", "i(p,i,d,d)"), S("olDaGetChannelRange", "i(p,i,*d,*d)"),
    S("olDaSetChannelType", "i(p,i)"), S("olDaGetChannelType", "i(p,*i)"),
    S("olDaGetEncoding", "i(p,*i)"), S("olDaGetResolution", "i(p,*i)"),
    S("olDaSetCTMode", "i(p,i)"), S("olDaSetClockSource", "i(p,i)"),
    S("olDaSetGateType", "i(p,i)"), S("olDaSetCascadeMode", "i(p,i)"),
    S("olDaSetPulseType", "i(p,i)"), S("olDaSetMeasureStartEdge", "i(p,i)"),
    S("olDaSetMeasureStopEdge", "i(p,i)"), S("olDaSetClockFrequency", "i(p,d)"),
    S("olDaSetPulseWidth", "i(p,d)"), S("olDaReadEvents", "i(p,*u)"), S("olDaStart", "i(p)"),
    S("olDaStop", "i(p)")};
const TEntryName kUIO88[] = {
    S("FT_OpenEx", D2XX_OPENEX), S("FT_Close", "u(Q)"), S("FT_SetBaudRate", "u(Q,u)"),
    S("FT_SetDataCharacteristics", "u(Q,C,C,C)"), S("FT_SetFlowControl", "u(Q,H,C,C)"),
    S("FT_SetTimeouts", "u(Q,u,u)"), S("FT_Write", "u(Q,<@3,u,*u)"),
    S("FT_Read", "u(Q,>@3,u,*u)"), S("FT_Purge", "u(Q,u)"), S("FT_ListDevices", D2XX_LIST),
    S("FT_ListDevices", D2XX_LIST), S("FT_SetChars", "u(Q,C,C,C,C)")};
#undef D2XX_LIST
#undef D2XX_OPENEX
// The LabJack U12 back end (drivers/libraries/backends/ljackuwx.h).
const TEntryName kLjackuwx[] = {S("U12AISample", "i(&i,i,&i,i,i,i,i,i,i,*i,*f,*f,*f,*f)"),
                                S("U12PackList", "i(i,i,i,i)"),
                                S("U12Exchange", "i(&i,i,i,i,&i,&i,i,i,&d,f,f)")};
// The BMC back ends (drivers/libraries/backends/libadx.h and pc20.h): an instance handle first.
const TEntryName kLibadx[] = {
    S("LibadxCreate", "p()"), S("LibadxFree", "v(p)"), S("LibadxOpen", "i(p,s)"),
    S("LibadxClose", "i(p)"), S("LibadxAnalogIn", "i(p,i,i,*f)"),
    S("LibadxAnalogOut", "i(p,i,i,f)"), S("LibadxDigitalIn", "i(p,i,*i)"),
    S("LibadxDigitalOut", "i(p,i,i)"), S("LibadxDigitalInLine", "i(p,i,i,*i)"),
    S("LibadxDigitalOutLine", "i(p,i,i,i)"), S("LibadxDigitalDirection", "i(p,i,i)")};
const TEntryName kPC20[] = {
    S("PC20Create", "p()"), S("PC20SetCardId", "i(p,i)"), S("PC20SetAnalogInRange", "i(p,i)"),
    S("PC20SetDirection", "i(p,i,i)"), S("PC20AnalogIn", "i(p,h,*d)"),
    S("PC20AnalogOut", "i(p,h,d)"), S("PC20DigitalIn", "i(p,h,*i)"),
    S("PC20DigitalOut", "i(p,h,i)")};
// The Voltcraft AD-USB back ends (drivers/libraries/backends/adusb.h).
#define ADUSB_CALLS                                                                            \
  S("ADUSBCreate", "p()"), S("ADUSBOpen", "i(p,h)"), S("ADUSBAnalogIn", "i(p,h,h,*d)"),        \
      S("ADUSBAnalogOut", "i(p,h,h,d)"), S("ADUSBDigitalIn", "i(p,h,*h)"),                     \
      S("ADUSBDigitalOut", "i(p,h,h)")
const TEntryName kADUSB4[] = {ADUSB_CALLS};
const TEntryName kADUSB3[] = {ADUSB_CALLS, S("ADUSBClose", "i(p)")};
#undef ADUSB_CALLS
// The BMC meM back ends (drivers/libraries/backends/memad.h and mempio.h).
#define MEM_CALLS(P)                                                                           \
  S(P "Create", "p()"), S(P "Free", "v(p)"), S(P "SetDisableErrors", "i(p,i)"),                \
      S(P "SetCardId", "i(p,i)"), S(P "Poll", "i(p)")
const TEntryName kMEMAD[] = {MEM_CALLS("MEMAD"), S("MEMADAnalogIn", "i(p,i,*f)"),
                             S("MEMADAnalogOut", "i(p,i,f)"), S("MEMADDigitalIn", "i(p,h,*i)"),
                             S("MEMADDigitalOut", "i(p,h,i)")};
const TEntryName kMEMPIO[] = {MEM_CALLS("MEMPIO"), S("MEMPIOSetDirection", "i(p,i,i)"),
                              S("MEMPIODigitalIn", "i(p,h,*i)"), S("MEMPIODigitalOut", "i(p,h,i)")};
#undef MEM_CALLS
#undef S
#undef E

using F = TLibraryFolder;
using R = TLibraryFreed;
// In the order of TVendorLib.
const TVendorLibraryRow kRows[] = {
    {"phidget20.dll", "DLL_Phidgets", "LoadPhidget20", nullptr, F::Search, kPhidget, R::Never},
    {"iowkit.dll", "DLL_IOWarrior", "LoadIowKit", "UnloadIowKit", F::Search, kIowKit, R::ProgramEnd},
    {"QLIB32.dll", "QLIB", "LoadQLib", nullptr, F::Search, kQLib, R::Never},
    {"K8D.dll", "DLL_Velleman_K8D", "LoadK8D", nullptr, F::Search, kK8D, R::Never},
    {"K8055D.dll", "DLL_Velleman_K8055d", "LoadK8055D", nullptr, F::Search, kK8055, R::Never},
    {"FTLib.dll", "DLL_Fischertechnik_RoboInterface", "LoadFtLib", nullptr, F::Search, kFtLib,
     R::Never},
    {"LabJackUD.dll", "DLL_LabJack_U3", "LoadLabJackUD", nullptr, F::Search, kLabJack, R::Never},
    {"Wasco.dll", "DLL_wasco", "LoadWasco", "UnloadWasco", F::Search, kWasco, R::ProgramEnd},
    {"cbw32.dll", "UniLab", "LoadCbw32", "UnloadCbw32", F::Search, kCbw32, R::ProgramEnd},
    {"ME1000.dll", "me1000dll", "LoadME1000", nullptr, F::Search, kME1000, R::Never},
    {"ME1400.dll", "me8254dll", "LoadME8254Counter", nullptr, F::Search, kME1400Cnt, R::Never},
    {"ME4000.dll", "me8254dll", "LoadME8254Counter", nullptr, F::Search, kME4000Cnt, R::Never},
    {"ME8100.dll", "me8254dll", "LoadME8254Counter", nullptr, F::Search, kME8100Cnt, R::Never},
    {"ME8100.dll", "me8100dll", "LoadME8100", "UnloadME8100", F::Search, kME8100, R::ProgramEnd},
    {"ME1400.dll", "me1400dll", "LoadME1400", "UnloadME1400", F::Search, kME1400, R::ProgramEnd},
    {"ME9x_32.dll", "me9xDLL", "LoadME9x", "UnloadME9x", F::Search, kME9x, R::ProgramEnd},
    {"ME630.dll", "me630DLL", "LoadME630", "UnloadME630", F::Search, kME630, R::ProgramEnd},
    {"ME4000.dll", "me4000dll", "LoadME4000", "UnloadME4000", F::Search, kME4000, R::ProgramEnd},
    {"USB8IOADD.DLL", "DLL_HygroSens_USB_8841", "LoadUSB8IOADD", nullptr, F::ProgramFolder,
     kUSB8IOADD, R::Never, false, 0x400},
    {"USB32IO.DLL", "DLL_HygroSens_USB_32In_32Out", "LoadUSB32IO", "UnloadUSB32IO",
     F::ProgramFolder, kUSB32IO, R::ProgramEnd, false, 0x200},
    {"USB8IO.DLL", "DLL_HygroSens_USB_Relaiskarte", "LoadUSB8IO", "UnloadUSB8IO",
     F::ProgramFolder, kUSB8IO, R::ProgramEnd, false, 0x100},
    {"FTD2XX.dll", "DLL_ELV_UAD8", "LoadUAD8D2xx", nullptr, F::Search, kUAD8, R::Never},
    {"FTD2XX.DLL", "DLL_FTDI_D2XX", "LoadFTD2XX", nullptr, F::Search, kFTD2XX, R::Never},
    {"CH341DLL.dll", "DLL_CH341A", "LoadCH341", nullptr, F::Search, kCH341, R::Never},
    {"B32E.drv", "DLL_EasyBus", "LoadEasyBus", nullptr, F::ProgramFolder, kEasyBus, R::Never},
    {"UOUT9DLL.dll", "DLL_USBOUT9", "LoadUOut9", nullptr, F::Search, kUOut9, R::Never},
    {"K8061.dll", "DLL_Velleman_K8061", "LoadK8061", "UnloadK8061", F::Search, kK8061,
     R::SimulationStop},
    {"Oldaapi32.dll", "DLL_DataTranslation", "LoadOpenLayers", nullptr, F::Search, kOpenLayers,
     R::Never},
    {"UIO88.DLL", "IO_ELV_UIO88", "LoadUIO88", nullptr, F::ProgramFolder, kUIO88, R::Never, true},
    {"ljackuwx.dll", "IO_LabJack_U12", "LoadLjackuwx", nullptr, F::Search, kLjackuwx, R::Never},
    {"libadx.dll", "LIBADX_TLB", "LoadLibadx", nullptr, F::Search, kLibadx, R::Never},
    {"pc20.dll", "PC20Lib_TLB", "LoadPC20", nullptr, F::Search, kPC20, R::Never},
    {"adusb.dll", "AD_USBLib_TLB", "LoadADUSB4", nullptr, F::Search, kADUSB4, R::Never},
    {"adusb2xx.dll", "AD_USB2XXLib_TLB", "LoadADUSB3", nullptr, F::Search, kADUSB3, R::Never},
    {"memadda.dll", "MEMXLib_TLB", "LoadMEMADDA", nullptr, F::Search, kMEMAD, R::Never},
    {"memadfo.dll", "MEMXLib_TLB", "LoadMEMADFO", nullptr, F::Search, kMEMAD, R::Never},
    {"mempio.dll", "MEMXLib_TLB", "LoadMEMPIO", nullptr, F::Search, kMEMPIO, R::Never},
};
static_assert(std::size(kRows) == size_t(TVendorLib::Count));

// The IO-Warrior unit opens its device while loading and closes it before freeing.
using TIowKitOpen = void* (*)();
using TIowKitClose = void (*)(void*);

std::array<std::unique_ptr<TVendorLibrary>, size_t(TVendorLib::Count)>& Libraries() {
  static std::array<std::unique_ptr<TVendorLibrary>, size_t(TVendorLib::Count)> libs = [] {
    std::array<std::unique_ptr<TVendorLibrary>, size_t(TVendorLib::Count)> a;
    for (size_t i = 0; i < a.size(); ++i) a[i] = std::make_unique<TVendorLibrary>(kRows[i]);
    TVendorLibrary& iow = *a[size_t(TVendorLib::IowKit)];
    iow.AfterLoad = [](TVendorLibrary& lib) {
      if (auto open = lib.Get<TIowKitOpen>(0)) lib.DeviceHandle = open();
    };
    iow.BeforeUnload = [](TVendorLibrary& lib) {
      if (auto close = lib.Get<TIowKitClose>(1)) close(lib.DeviceHandle);
      lib.DeviceHandle = nullptr;
    };
    return a;
  }();
  return libs;
}

std::string FolderFor(const TVendorLibraryRow& row) {
  return row.Folder == TLibraryFolder::ProgramFolder ? paths::ExecutableDir() : std::string();
}

}  // namespace

TVendorLibrary::TVendorLibrary(const TVendorLibraryRow& row)
    : row_(&row), entries_(row.Entries.size(), nullptr) {}

TVendorLibrary::~TVendorLibrary() {
  // The process is ending: the library goes with it. Closing it here could run its teardown
  // after the objects it relies on are gone.
}

int TVendorLibrary::IndexOf(std::string_view name) const {
  for (size_t i = 0; i < row_->Entries.size(); ++i)
    if (name == row_->Entries[i].Name) return int(i);
  return -1;
}

void TVendorLibrary::FetchEntries() {
  for (size_t i = 0; i < row_->Entries.size(); ++i) {
    const TEntryName& e = row_->Entries[i];
    void* p = dynlib::Symbol(handle_, e.Name);
    if (!p && e.Alternative) p = dynlib::Symbol(handle_, e.Alternative);
    entries_[i] = p;
  }
}

bool TVendorLibrary::Load() {
  if (row_->RefetchAlways) {
    if (!handle_) {
      tried_.clear();
      handle_ = dynlib::OpenMapped(row_->File, FolderFor(*row_), &tried_);
      if (handle_) ++loadCount_;
    }
    if (handle_) FetchEntries();
    return handle_ != nullptr;
  }
  if (loaded_) return true;
  tried_.clear();
  handle_ = dynlib::OpenMapped(row_->File, FolderFor(*row_), &tried_);
  if (!handle_) return false;
  loadedFrom_ = tried_.empty() ? std::string() : tried_.back();
  ++loadCount_;
  FetchEntries();
  if (AfterLoad) AfterLoad(*this);
  loaded_ = true;
  return true;
}

void TVendorLibrary::Unload() {
  if (!loaded_) return;
  if (BeforeUnload) BeforeUnload(*this);
  dynlib::Close(handle_);
  handle_ = nullptr;
  std::fill(entries_.begin(), entries_.end(), nullptr);
  loaded_ = false;
}

std::span<const TVendorLibraryRow> VendorLibraryRows() { return kRows; }

TVendorLibrary& VendorLibrary(TVendorLib lib) { return *Libraries()[size_t(lib)]; }

TVendorLibrary* FindVendorLibrary(std::string_view name) {
  for (auto& lib : Libraries()) {
    const TVendorLibraryRow& r = lib->Row();
    if (cp1252::SameText(r.LoadName, name) || (r.UnloadName && cp1252::SameText(r.UnloadName, name)))
      return lib.get();
  }
  for (auto& lib : Libraries())
    if (cp1252::SameText(lib->Row().File, name)) return lib.get();
  return nullptr;
}

bool LoadME8254Counter(int cardType) {
  static constexpr TVendorLib kByType[] = {TVendorLib::ME1400Counter, TVendorLib::ME4000Counter,
                                           TVendorLib::ME8100Counter};
  if (cardType < 0 || cardType > 2) return false;
  return VendorLibrary(kByType[cardType]).Load();
}

void LoadUIO88() { VendorLibrary(TVendorLib::UIO88).Load(); }

int FindEzUsbBoard(TVendorLibrary& lib, int boardNumber) {
  using TOpen = int32_t (*)(int32_t index, const char* name, int32_t a, int32_t b);
  using TError = int32_t (*)(int32_t index);
  using TClose = int32_t (*)(int32_t index);
  auto open = lib.Get<TOpen>(size_t(lib.IndexOf("OpenDevice")));
  auto error = lib.Get<TError>(size_t(lib.IndexOf("GetDeviceError")));
  auto close = lib.Get<TClose>(size_t(lib.IndexOf("CloseDevice")));
  if (!open || !error || !close || lib.Row().EzUsbIdBase == 0) return 255;
  for (int32_t index = 0; index <= 31; ++index) {
    uint16_t id = uint16_t(open(index, "EZUSB", 0, 0) & 0xFFFF);
    if (error(index) != 0) continue;  // no board there: nothing to close
    close(index);
    if (id == uint16_t(lib.Row().EzUsbIdBase + boardNumber)) return index;
  }
  return 255;
}

bool RequireDeviceLibrary(TVendorLibrary& lib, const std::string& deviceName) {
  bool loaded = lib.Load();
  if (!loaded) ShowDriverMissing(deviceName);
  return loaded;
}

void ForEachProgramEndUnload(
    const std::function<void(const std::string& name, std::function<void()> unload)>& f) {
  for (auto& lib : Libraries()) {
    const TVendorLibraryRow& r = lib->Row();
    if (r.Freed != TLibraryFreed::ProgramEnd || !r.UnloadName) continue;
    TVendorLibrary* p = lib.get();
    f(r.UnloadName, [p] { p->Unload(); });
  }
}

// ---- LIBADX ----

namespace {
enum : size_t {
  kLxCreate, kLxFree, kLxOpen, kLxClose, kLxAnalogIn, kLxAnalogOut, kLxDigitalIn, kLxDigitalOut,
  kLxDigitalInLine, kLxDigitalOutLine, kLxDigitalDirection
};

class TLibraryLibadxControl : public TLibadxControl {
public:
  TLibraryLibadxControl(TVendorLibrary& lib, void* instance) : lib_(lib), instance_(instance) {}
  ~TLibraryLibadxControl() override {
    if (auto f = lib_.Get<decltype(&LibadxFree)>(kLxFree)) f(instance_);
  }
  bool Open(const std::string& name) override {
    auto f = lib_.Get<decltype(&LibadxOpen)>(kLxOpen);
    return f && f(instance_, name.c_str()) != 0;
  }
  void Close() override { Check(Fn<decltype(&LibadxClose)>(kLxClose)(instance_)); }
  float AnalogIn(int32_t index, int32_t range) override {
    float v = 0;
    Check(Fn<decltype(&LibadxAnalogIn)>(kLxAnalogIn)(instance_, index, range, &v));
    return v;
  }
  void AnalogOut(int32_t index, int32_t range, float value) override {
    Check(Fn<decltype(&LibadxAnalogOut)>(kLxAnalogOut)(instance_, index, range, value));
  }
  int32_t DigitalIn(int32_t index) override {
    int32_t v = 0;
    Check(Fn<decltype(&LibadxDigitalIn)>(kLxDigitalIn)(instance_, index, &v));
    return v;
  }
  void DigitalOut(int32_t index, int32_t value) override {
    Check(Fn<decltype(&LibadxDigitalOut)>(kLxDigitalOut)(instance_, index, value));
  }
  bool DigitalInLine(int32_t index, int32_t line) override {
    int32_t v = 0;
    Check(Fn<decltype(&LibadxDigitalInLine)>(kLxDigitalInLine)(instance_, index, line, &v));
    return v != 0;
  }
  void DigitalOutLine(int32_t index, int32_t line, bool value) override {
    Check(Fn<decltype(&LibadxDigitalOutLine)>(kLxDigitalOutLine)(instance_, index, line, value ? 1 : 0));
  }
  void DigitalDirection(int32_t index, int32_t value) override {
    Check(Fn<decltype(&LibadxDigitalDirection)>(kLxDigitalDirection)(instance_, index, value));
  }

private:
  template <class F>
  F Fn(size_t i) const {
    F f = lib_.Get<F>(i);
    if (!f) throw std::runtime_error(std::string("libadx.dll lacks ") + lib_.Row().Entries[i].Name);
    return f;
  }
  static void Check(int32_t result) {
    if (result != 0) throw std::runtime_error("LIBADX error " + std::to_string(result));
  }
  TVendorLibrary& lib_;
  void* instance_;
};

std::unique_ptr<TLibadxControl> LibraryControl() {
  TVendorLibrary& lib = VendorLibrary(TVendorLib::Libadx);
  if (!lib.Load()) return nullptr;
  auto create = lib.Get<decltype(&LibadxCreate)>(kLxCreate);
  void* instance = create ? create() : nullptr;
  if (!instance) return nullptr;
  return std::make_unique<TLibraryLibadxControl>(lib, instance);
}

TLibadxManager*& ManagerPointer() {
  static TLibadxManager* manager = nullptr;
  return manager;
}
}  // namespace

TLibadxManager& TLibadxManager::Instance() {
  // Never freed, as drivers may outlive it.
  if (!ManagerPointer()) ManagerPointer() = new TLibadxManager;
  return *ManagerPointer();
}

bool TLibadxManager::Exists() { return ManagerPointer() != nullptr; }

TLibadxControl* TLibadxManager::AcquireControl(const std::string& deviceName) {
  for (Entry& e : entries_)
    if (e.Name == deviceName) {
      ++e.UseCount;
      return e.Control.get();
    }
  entries_.push_back(Entry{deviceName, nullptr, 1});
  Entry& e = entries_.back();
  try {
    TDesktop& desktop = Desktop();
    e.Control = desktop.HasMaker<TLibadxControl>() ? desktop.Make<TLibadxControl>() : LibraryControl();
  } catch (...) {
    e.Control.reset();
  }
  if (e.Control) {
    try {
      e.Control->Open(deviceName);  // the result is the caller's to check
    } catch (...) {
    }
  }
  return e.Control.get();
}

void TLibadxManager::ReleaseControl(const std::string& deviceName) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->Name != deviceName) continue;
    if (--it->UseCount > 0) return;
    if (it->Control) {
      try {
        it->Control->Close();
      } catch (...) {
        // The device is let go in any case.
      }
    }
    entries_.erase(it);
    return;
  }
}

int TLibadxManager::UseCount(const std::string& deviceName) const {
  for (const Entry& e : entries_)
    if (e.Name == deviceName) return e.UseCount;
  return 0;
}

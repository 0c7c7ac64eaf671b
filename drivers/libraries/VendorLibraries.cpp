/*
 * Describes each vendor library by a row with its file, its load and unload names and the entry
 * points to fetch, and keeps one TVendorLibrary object per row. Load opens the module and fills
 * the entry pointers, calls then go through those pointers, and Unload takes both away again. The
 * objects sit in one static array indexed by TVendorLib, so the rows must follow that enumeration.
 * Helpers find a library by name, by card type or by device, and list those to be freed at program
 * end. The last part wraps the LIBADX library as a control and shares each opened device among its
 * users by counting them.
 */
#include "drivers/libraries/VendorLibraries.h"

#include <array>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"  // TIOInterface
#include "platform/Cp1252.h"
#include "platform/Paths.h"
#include "services/Desktop.h"

namespace {

// Which declared entry points (LibraryEntries.h) each library is fetched for, in fetch order.
// clang-format off
const TEntryName* const kPhidget[] = {&dll::phidget::CPhidget_getDeviceType,
    &dll::phidget::CPhidget_getDeviceVersion, &dll::phidget::CPhidget_getSerialNumber,
    &dll::phidget::CPhidgetInterfaceKit_read, &dll::phidget::CPhidgetInterfaceKit_open,
    &dll::phidget::CPhidgetInterfaceKit_close, &dll::phidget::CPhidgetInterfaceKit_getInputState,
    &dll::phidget::CPhidgetInterfaceKit_getOutputState,
    &dll::phidget::CPhidgetInterfaceKit_setOutputState,
    &dll::phidget::CPhidgetInterfaceKit_getNumOutputs,
    &dll::phidget::CPhidgetInterfaceKit_getNumInputs,
    &dll::phidget::CPhidgetInterfaceKit_getNumSensors,
    &dll::phidget::CPhidgetInterfaceKit_getSensorValue,
    &dll::phidget::CPhidgetInterfaceKit_getSensorRawValue,
    &dll::phidget::CPhidgetInterfaceKit_getSensorNormalizeMinimum,
    &dll::phidget::CPhidgetInterfaceKit_setSensorNormalizeMinimum,
    &dll::phidget::CPhidgetInterfaceKit_getSensorNormalizeMaximum,
    &dll::phidget::CPhidgetInterfaceKit_setSensorNormalizeMaximum,
    &dll::phidget::CPhidgetInterfaceKit_getSensorChangeTrigger,
    &dll::phidget::CPhidgetInterfaceKit_setSensorChangeTrigger,
    &dll::phidget::CPhidgetInterfaceKit_set_OnSensorChange_Handler,
    &dll::phidget::CPhidgetInterfaceKit_set_OnInputChange_Handler,
    &dll::phidget::CPhidgetTemperatureSensor_open, &dll::phidget::CPhidgetTemperatureSensor_read,
    &dll::phidget::CPhidgetTemperatureSensor_getNumTemperatureInputs,
    &dll::phidget::CPhidgetTemperatureSensor_getTemperature,
    &dll::phidget::CPhidgetAccelerometer_open, &dll::phidget::CPhidgetAccelerometer_read,
    &dll::phidget::CPhidgetAccelerometer_getNumAxis,
    &dll::phidget::CPhidgetAccelerometer_getAcceleration, &dll::phidget::CPhidgetRFID_open,
    &dll::phidget::CPhidgetRFID_read, &dll::phidget::CPhidgetRFID_getLastTag,
    &dll::phidget::CPhidgetRFID_setOutputState, &dll::phidget::CPhidgetEncoder_open,
    &dll::phidget::CPhidgetEncoder_read, &dll::phidget::CPhidgetEncoder_getEncoderPosition,
    &dll::phidget::CPhidgetEncoder_setEncoderPosition, &dll::phidget::CPhidgetServo_open,
    &dll::phidget::CPhidgetServo_getMotorPosition, &dll::phidget::CPhidgetServo_setMotorPosition};
// IowKitOpenDevice and IowKitCloseDevice must stay in this list: the load and unload hooks set up
// in Libraries() call them.
const TEntryName* const kIowKit[] = {&dll::iowkit::IowKitOpenDevice,
    &dll::iowkit::IowKitCloseDevice, &dll::iowkit::IowKitWrite, &dll::iowkit::IowKitRead,
    &dll::iowkit::IowKitReadNonBlocking, &dll::iowkit::IowKitReadImmediate,
    &dll::iowkit::IowKitGetNumDevs, &dll::iowkit::IowKitGetDeviceHandle,
    &dll::iowkit::IowKitSetLegacyOpenMode, &dll::iowkit::IowKitGetProductId,
    &dll::iowkit::IowKitGetRevision, &dll::iowkit::IowKitGetThreadHandle,
    &dll::iowkit::IowKitGetSerialNumber, &dll::iowkit::IowKitSetTimeout,
    &dll::iowkit::IowKitSetWriteTimeout, &dll::iowkit::IowKitCancelIo, &dll::iowkit::IowKitVersion};
const TEntryName* const kQLib[] = {&dll::qlib::QAPIExtOpenCard, &dll::qlib::QAPIExtCloseCard,
    &dll::qlib::QAPIExtWriteDO8, &dll::qlib::QAPIExtReadDI8};
const TEntryName* const kK8D[] = {&dll::k8d::ReadADchannel, &dll::k8d::OutputDACchannel,
    &dll::k8d::OutputDAchannel, &dll::k8d::ReadIOchip, &dll::k8d::IOoutput,
    &dll::k8d::ConfigAllIOasOutput, &dll::k8d::Start_K8000, &dll::k8d::Stop_K8000,
    &dll::k8d::SelectI2CprinterPort, &dll::k8d::SetI2CprinterPortAddress, &dll::k8d::ClearIOchannel,
    &dll::k8d::SetIOchannel};
const TEntryName* const kK8055[] = {&dll::k8055d::OpenDevice, &dll::k8055d::CloseDevice,
    &dll::k8055d::ReadAllAnalog, &dll::k8055d::ReadAllDigital, &dll::k8055d::OutputAllAnalog,
    &dll::k8055d::WriteAllDigital, &dll::k8055d::ReadCounter, &dll::k8055d::ResetCounter,
    &dll::k8055d::SetCounterDebounceTime};
const TEntryName* const kFtLib[] = {&dll::ftlib::InitFtLib, &dll::ftlib::CloseFtLib,
    &dll::ftlib::InitFtUsbDeviceList, &dll::ftlib::GetAnzFtUsbDevice,
    &dll::ftlib::GetFtUsbDeviceHandle, &dll::ftlib::OpenFtUsbDevice, &dll::ftlib::CloseFtDevice,
    &dll::ftlib::StartFtTransferArea, &dll::ftlib::StopFtTransferArea,
    &dll::ftlib::GetFtTransferAreaAddress, &dll::ftlib::SetDistanceSensorMode,
    &dll::ftlib::GetFtShortNameStrg, &dll::ftlib::GetFtLongNameStrg};
const TEntryName* const kLabJack[] = {&dll::labjackud::OpenLabJack, &dll::labjackud::eGet,
    &dll::labjackud::ePut, &dll::labjackud::AddRequest, &dll::labjackud::GoOne,
    &dll::labjackud::GetResult};
const TEntryName* const kWasco[] = {&dll::wasco::wasco_getBoardInfo, &dll::wasco::wasco_openBoard,
    &dll::wasco::wasco_readAnalogInp, &dll::wasco::wasco_setChannelProperties,
    &dll::wasco::wasco_writeAnalogOut, &dll::wasco::wasco_writeAnalogOutEx,
    &dll::wasco::wasco_inportB, &dll::wasco::wasco_inportW, &dll::wasco::wasco_inportD,
    &dll::wasco::wasco_outportB, &dll::wasco::wasco_outportW, &dll::wasco::wasco_outportD};
const TEntryName* const kCbw32[] = {&dll::cbw::cbSetConfig, &dll::cbw::cbAIn, &dll::cbw::cbVIn,
    &dll::cbw::cbAOut, &dll::cbw::cbDBitIn, &dll::cbw::cbDBitOut, &dll::cbw::cbDConfigBit,
    &dll::cbw::cbDConfigPort, &dll::cbw::cbDIn, &dll::cbw::cbDOut, &dll::cbw::cbCLoad32,
    &dll::cbw::cbCIn32, &dll::cbw::cbTIn, &dll::cbw::cbAInScan, &dll::cbw::cbDInScan,
    &dll::cbw::cbStopBackground, &dll::cbw::cbWinBufToArray, &dll::cbw::cbWinArrayToBuf,
    &dll::cbw::cbWinBufAlloc, &dll::cbw::cbWinBufFree, &dll::cbw::cbGetStatus,
    &dll::cbw::cbToEngUnits, &dll::cbw::cbFromEngUnits};
const TEntryName* const kME1000[] = {&dll::meilhaus::me1000DIGetLong,
    &dll::meilhaus::me1000DOSetLong, &dll::meilhaus::me1000DIOSetPortDirection};
// This list and the next two serve the three card types of LoadME8254Counter. Only this one has an
// entry for choosing the counter's source.
const TEntryName* const kME1400Cnt[] = {&dll::meilhaus::me1400CntWrite,
    &dll::meilhaus::me1400CntRead, &dll::meilhaus::me1400CntInitSrc};
const TEntryName* const kME4000Cnt[] = {&dll::meilhaus::me4000CntWrite,
    &dll::meilhaus::me4000CntRead};
const TEntryName* const kME8100Cnt[] = {&dll::meilhaus::me8100CntWrite,
    &dll::meilhaus::me8100CntRead};
const TEntryName* const kME8100[] = {&dll::meilhaus::me8100EnableInt,
    &dll::meilhaus::me8100DisableInt, &dll::meilhaus::me8100DIGetWord,
    &dll::meilhaus::me8100DOSetWord, &dll::meilhaus::me8100SetSinkSourceMode,
    &dll::meilhaus::me8100DIOSetTristateON, &dll::meilhaus::me8100DIOSetTristateOFF};
const TEntryName* const kME1400[] = {&dll::meilhaus::me1400EnableInt,
    &dll::meilhaus::me1400DisableInt, &dll::meilhaus::me1400DIOSetPortDirection,
    &dll::meilhaus::me1400DIGetByte, &dll::meilhaus::me1400DOSetByte};
// One library serves three card families here: the me94 entries only read, the me95 entry only
// writes, and me96 has both.
const TEntryName* const kME9x[] = {&dll::meilhaus::me94DisableInt, &dll::meilhaus::me96DisableInt,
    &dll::meilhaus::me94DIGetByte, &dll::meilhaus::me96DIGetByte, &dll::meilhaus::me95DOSetByte,
    &dll::meilhaus::me96DOSetByte};
const TEntryName* const kME630[] = {&dll::meilhaus::_me630DIGetTTLByte,
    &dll::meilhaus::_me630DIGetOptoByte, &dll::meilhaus::_me630DOSetRelayWord,
    &dll::meilhaus::_me630DIGetRelayWord};
const TEntryName* const kME4000[] = {&dll::meilhaus::me4000AISingle,
    &dll::meilhaus::me4000AIDigitToVolt, &dll::meilhaus::me4000AOVoltToDigit,
    &dll::meilhaus::me4000AOSingle, &dll::meilhaus::me4000DIOConfig,
    &dll::meilhaus::me4000DIOGetByte, &dll::meilhaus::me4000DIOSetByte};
// This list and the next two draw on the same dll::ezusb declarations, though each belongs to a
// different file. All three must keep OpenDevice, GetDeviceError and CloseDevice, since
// FindEzUsbBoard gives up with 255 if one of them cannot be had.
const TEntryName* const kUSB8IOADD[] = {&dll::ezusb::OpenDevice, &dll::ezusb::CloseDevice,
    &dll::ezusb::SetDeviceEnabled, &dll::ezusb::SetDeviceDisabled, &dll::ezusb::PB_ReadByte,
    &dll::ezusb::GetDeviceError, &dll::ezusb::I2C_ReadBlock, &dll::ezusb::I2C_WriteBlock};
const TEntryName* const kUSB32IO[] = {&dll::ezusb::OpenDevice, &dll::ezusb::CloseDevice,
    &dll::ezusb::SetDeviceEnabled, &dll::ezusb::SetDeviceDisabled, &dll::ezusb::PB_WriteBlockInc,
    &dll::ezusb::PB_ReadBlockInc, &dll::ezusb::GetDeviceError};
// The same as kUSB8IOADD without the two I2C entries.
const TEntryName* const kUSB8IO[] = {&dll::ezusb::OpenDevice, &dll::ezusb::CloseDevice,
    &dll::ezusb::SetDeviceEnabled, &dll::ezusb::SetDeviceDisabled, &dll::ezusb::PB_ReadByte,
    &dll::ezusb::GetDeviceError};
// A short list for the same FTDI library that kFTD2XX covers in full. The two have separate rows,
// so each has its own handle and its own pointers.
const TEntryName* const kUAD8[] = {&dll::d2xx::FT_Open, &dll::d2xx::FT_Close,
    &dll::d2xx::FT_SetBaudRate, &dll::d2xx::FT_SetDataCharacteristics, &dll::d2xx::FT_Write,
    &dll::d2xx::FT_Read, &dll::d2xx::FT_GetQueueStatus, &dll::d2xx::FT_ListDevices};
// The loader keeps two pointers each to FT_ListDevices and FT_OpenEx (and UIO88's to
// FT_ListDevices): the lists stand as it has them.
const TEntryName* const kFTD2XX[] = {&dll::d2xx::FT_ListDevices, &dll::d2xx::FT_ListDevices,
    &dll::d2xx::FT_Open, &dll::d2xx::FT_OpenEx, &dll::d2xx::FT_OpenEx, &dll::d2xx::FT_Close,
    &dll::d2xx::FT_Read, &dll::d2xx::FT_Write, &dll::d2xx::FT_ResetDevice,
    &dll::d2xx::FT_SetBaudRate, &dll::d2xx::FT_SetDivisor, &dll::d2xx::FT_SetDataCharacteristics,
    &dll::d2xx::FT_SetFlowControl, &dll::d2xx::FT_SetDtr, &dll::d2xx::FT_ClrDtr,
    &dll::d2xx::FT_SetRts, &dll::d2xx::FT_ClrRts, &dll::d2xx::FT_GetModemStatus,
    &dll::d2xx::FT_SetChars, &dll::d2xx::FT_Purge, &dll::d2xx::FT_SetTimeouts,
    &dll::d2xx::FT_GetQueueStatus, &dll::d2xx::FT_SetBreakOn, &dll::d2xx::FT_SetBreakOff,
    &dll::d2xx::FT_GetStatus, &dll::d2xx::FT_SetEventNotification, &dll::d2xx::FT_GetDeviceInfo,
    &dll::d2xx::FT_SetResetPipeRetryCount, &dll::d2xx::FT_StopInTask, &dll::d2xx::FT_RestartInTask,
    &dll::d2xx::FT_ResetPort, &dll::d2xx::FT_CyclePort, &dll::d2xx::FT_CreateDeviceInfoList,
    &dll::d2xx::FT_GetDeviceInfoList, &dll::d2xx::FT_GetDeviceInfoDetail,
    &dll::d2xx::FT_GetDriverVersion, &dll::d2xx::FT_GetLibraryVersion, &dll::d2xx::FT_EE_Read,
    &dll::d2xx::FT_EE_Program, &dll::d2xx::FT_ReadEE, &dll::d2xx::FT_WriteEE,
    &dll::d2xx::FT_EraseEE, &dll::d2xx::FT_EE_UARead, &dll::d2xx::FT_EE_UAWrite,
    &dll::d2xx::FT_EE_UASize, &dll::d2xx::FT_GetLatencyTimer, &dll::d2xx::FT_SetLatencyTimer,
    &dll::d2xx::FT_GetBitMode, &dll::d2xx::FT_SetBitMode, &dll::d2xx::FT_SetUSBParameters};
const TEntryName* const kCH341[] = {&dll::ch341::CH341OpenDevice, &dll::ch341::CH341CloseDevice,
    &dll::ch341::CH341MemWriteAddr0, &dll::ch341::CH341MemWriteAddr1,
    &dll::ch341::CH341MemReadAddr0, &dll::ch341::CH341MemReadAddr1, &dll::ch341::CH341EppReadData,
    &dll::ch341::CH341EppWriteData, &dll::ch341::CH341EppReadAddr, &dll::ch341::CH341EppWriteAddr,
    &dll::ch341::CH341EppSetAddr, &dll::ch341::CH341GetStatus, &dll::ch341::CH341GetInput,
    &dll::ch341::CH341SetOutput, &dll::ch341::CH341Set_D5_D0, &dll::ch341::CH341StreamI2C,
    &dll::ch341::CH341ReadI2C, &dll::ch341::CH341WriteI2C, &dll::ch341::CH341ReadEEPROM,
    &dll::ch341::CH341WriteEEPROM, &dll::ch341::CH341SetStream, &dll::ch341::CH341BitStreamSPI,
    &dll::ch341::CH341StreamSPI4, &dll::ch341::CH341StreamSPI3};
const TEntryName* const kEasyBus[] = {&dll::easybus::EBOpenCom, &dll::easybus::EBCloseCom,
    &dll::easybus::EBTransmit, &dll::easybus::GetType, &dll::easybus::GetUnit};
// Uses the CH341 declarations, but the row fetches them from UOUT9DLL.dll, so these pointers are
// independent of those fetched for kCH341.
const TEntryName* const kUOut9[] = {&dll::ch341::CH341OpenDevice, &dll::ch341::CH341CloseDevice,
    &dll::ch341::CH341SetOutput};
const TEntryName* const kK8061[] = {&dll::k8061::OpenDevice, &dll::k8061::CloseDevices,
    &dll::k8061::ReadAllAnalog, &dll::k8061::ReadAllDigital, &dll::k8061::OutputAllAnalog,
    &dll::k8061::OutputAllDigital, &dll::k8061::OutputPWM};
const TEntryName* const kOpenLayers[] = {&dll::openlayers::olDaEnumBoards,
    &dll::openlayers::olDaInitialize, &dll::openlayers::olDaTerminate,
    &dll::openlayers::olDaGetDASS, &dll::openlayers::olDaReleaseDASS,
    &dll::openlayers::olDaGetSingleValue, &dll::openlayers::olDaPutSingleValue,
    &dll::openlayers::olDaSetDataFlow, &dll::openlayers::olDaConfig,
    &dll::openlayers::olDaSetChannelListEntry, &dll::openlayers::olDaSetChannelListSize,
    &dll::openlayers::olDaSetRange, &dll::openlayers::olDaGetRange,
    &dll::openlayers::olDaSetChannelRange, &dll::openlayers::olDaGetChannelRange,
    &dll::openlayers::olDaSetChannelType, &dll::openlayers::olDaGetChannelType,
    &dll::openlayers::olDaGetEncoding, &dll::openlayers::olDaGetResolution,
    &dll::openlayers::olDaSetCTMode, &dll::openlayers::olDaSetClockSource,
    &dll::openlayers::olDaSetGateType, &dll::openlayers::olDaSetCascadeMode,
    &dll::openlayers::olDaSetPulseType, &dll::openlayers::olDaSetMeasureStartEdge,
    &dll::openlayers::olDaSetMeasureStopEdge, &dll::openlayers::olDaSetClockFrequency,
    &dll::openlayers::olDaSetPulseWidth, &dll::openlayers::olDaReadEvents,
    &dll::openlayers::olDaStart, &dll::openlayers::olDaStop};
// The names are those of the FTDI library, but they are looked up in UIO88.DLL. That row has
// RefetchAlways set, so the whole list is fetched again on each Load.
const TEntryName* const kUIO88[] = {&dll::d2xx::FT_OpenEx, &dll::d2xx::FT_Close,
    &dll::d2xx::FT_SetBaudRate, &dll::d2xx::FT_SetDataCharacteristics,
    &dll::d2xx::FT_SetFlowControl, &dll::d2xx::FT_SetTimeouts, &dll::d2xx::FT_Write,
    &dll::d2xx::FT_Read, &dll::d2xx::FT_Purge, &dll::d2xx::FT_ListDevices,
    &dll::d2xx::FT_ListDevices, &dll::d2xx::FT_SetChars};
const TEntryName* const kLjackuwx[] = {&dll::ljackuwx::U12AISample, &dll::ljackuwx::U12PackList,
    &dll::ljackuwx::U12Exchange};
const TEntryName* const kLibadx[] = {&dll::libadx::LibadxCreate, &dll::libadx::LibadxFree,
    &dll::libadx::LibadxOpen, &dll::libadx::LibadxClose, &dll::libadx::LibadxAnalogIn,
    &dll::libadx::LibadxAnalogOut, &dll::libadx::LibadxDigitalIn, &dll::libadx::LibadxDigitalOut,
    &dll::libadx::LibadxDigitalInLine, &dll::libadx::LibadxDigitalOutLine,
    &dll::libadx::LibadxDigitalDirection};
const TEntryName* const kPC20[] = {&dll::pc20::PC20Create, &dll::pc20::PC20SetCardId,
    &dll::pc20::PC20SetAnalogInRange, &dll::pc20::PC20SetDirection, &dll::pc20::PC20AnalogIn,
    &dll::pc20::PC20AnalogOut, &dll::pc20::PC20DigitalIn, &dll::pc20::PC20DigitalOut};
const TEntryName* const kADUSB4[] = {&dll::adusb::ADUSBCreate, &dll::adusb::ADUSBOpen,
    &dll::adusb::ADUSBAnalogIn, &dll::adusb::ADUSBAnalogOut, &dll::adusb::ADUSBDigitalIn,
    &dll::adusb::ADUSBDigitalOut};
// The six entries of kADUSB4 plus ADUSBClose, which only the adusb2xx.dll row asks for.
const TEntryName* const kADUSB3[] = {&dll::adusb::ADUSBCreate, &dll::adusb::ADUSBOpen,
    &dll::adusb::ADUSBAnalogIn, &dll::adusb::ADUSBAnalogOut, &dll::adusb::ADUSBDigitalIn,
    &dll::adusb::ADUSBDigitalOut, &dll::adusb::ADUSBClose};
// Shared by the memadda.dll and memadfo.dll rows, so a change here affects both libraries.
const TEntryName* const kMEMAD[] = {&dll::memx::MEMADCreate, &dll::memx::MEMADFree,
    &dll::memx::MEMADSetDisableErrors, &dll::memx::MEMADSetCardId, &dll::memx::MEMADPoll,
    &dll::memx::MEMADAnalogIn, &dll::memx::MEMADAnalogOut, &dll::memx::MEMADDigitalIn,
    &dll::memx::MEMADDigitalOut};
const TEntryName* const kMEMPIO[] = {&dll::memx::MEMPIOCreate, &dll::memx::MEMPIOFree,
    &dll::memx::MEMPIOSetDisableErrors, &dll::memx::MEMPIOSetCardId, &dll::memx::MEMPIOPoll,
    &dll::memx::MEMPIOSetDirection, &dll::memx::MEMPIODigitalIn, &dll::memx::MEMPIODigitalOut};
// clang-format on

using F = TLibraryFolder;
using R = TLibraryFreed;
// In the order of TVendorLib.
const TVendorLibraryRow kRows[] = {
    {"phidget20.dll", "DLL_Phidgets", "LoadPhidget20", nullptr, F::Search, kPhidget, R::Never},
    {"iowkit.dll", "DLL_IOWarrior", "LoadIowKit", "UnloadIowKit", F::Search, kIowKit,
     R::ProgramEnd},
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
    {"USB8IO.DLL", "DLL_HygroSens_USB_Relaiskarte", "LoadUSB8IO", "UnloadUSB8IO", F::ProgramFolder,
     kUSB8IO, R::ProgramEnd, false, 0x100},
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
// Catches a row that was added or dropped without its enumerator. Two rows swapped would still
// pass, and VendorLibrary would then hand out the wrong library, so the order has to be checked by
// eye.
static_assert(std::size(kRows) == size_t(TVendorLib::Count));

// Holds the one TVendorLibrary per row that all the functions below share. Creating the objects
// opens no module; that waits for Load.
std::array<std::unique_ptr<TVendorLibrary>, size_t(TVendorLib::Count)>& Libraries() {
  // The lambda is called on the spot, so the objects and the hooks are set up exactly once, on
  // first use, and no other code sees the array half filled.
  static std::array<std::unique_ptr<TVendorLibrary>, size_t(TVendorLib::Count)> libs = [] {
    std::array<std::unique_ptr<TVendorLibrary>, size_t(TVendorLib::Count)> a;
    for (size_t i = 0; i < a.size(); ++i) a[i] = std::make_unique<TVendorLibrary>(kRows[i]);
    TVendorLibrary& iow = *a[size_t(TVendorLib::IowKit)];
    // The IO-Warrior unit opens its device while loading and closes it before freeing.
    iow.AfterLoad = [](TVendorLibrary& lib) {
      // Load runs this hook after fetching the entries, so the call can go through. If it yields
      // no result, DeviceHandle stays as it was and loading still succeeds.
      if (auto handle = lib.Call(dll::iowkit::IowKitOpenDevice)) lib.DeviceHandle = *handle;
    };
    // Unload runs this hook before it closes the module, while the entry pointers are still valid.
    iow.BeforeUnload = [](TVendorLibrary& lib) {
      lib.Call(dll::iowkit::IowKitCloseDevice, lib.DeviceHandle);
      // Cleared so that the closed handle cannot be used again after a later Load whose open call
      // gives no result.
      lib.DeviceHandle = nullptr;
    };
    // Moving the array moves only the unique_ptrs. The library objects stay where they are on the
    // heap, so references to them remain good.
    return a;
  }();
  return libs;
}

// Only rows marked ProgramFolder name a folder, that of the executable. For the others OpenMapped
// gets an empty one.
std::string FolderFor(const TVendorLibraryRow& row) {
  return row.Folder == TLibraryFolder::ProgramFolder ? paths::ExecutableDir() : std::string();
}

}  // namespace

// Keeps a pointer to the row, so the row must outlive the object; those in kRows are static. The
// pointer table gets one null slot per listed entry, and slot i belongs to row_->Entries[i] from
// then on.
TVendorLibrary::TVendorLibrary(const TVendorLibraryRow& row)
    : row_(&row), entries_(row.Entries.size(), nullptr) {}

TVendorLibrary::~TVendorLibrary() {
  // The process is ending: the library goes with it. Closing it here could run its teardown
  // after the objects it relies on are gone.
}

// Compares the text of the names exactly and gives the first match, or -1. Where a list names an
// entry twice, as kFTD2XX does with FT_OpenEx, the later slot is never the answer.
int TVendorLibrary::IndexOf(std::string_view name) const {
  for (size_t i = 0; i < row_->Entries.size(); ++i)
    if (name == row_->Entries[i]->Name) return int(i);
  return -1;
}

// Compares addresses, not text: an entry counts only if this very declaration is in the list.
// Several namespaces declare an OpenDevice, and one of them is not taken for another here.
int TVendorLibrary::IndexOf(const TEntryName& entry) const {
  for (size_t i = 0; i < row_->Entries.size(); ++i)
    if (row_->Entries[i] == &entry) return int(i);
  return -1;
}

// Looks each entry up under its main name first and then, if it has one, under its alternative. An
// entry found under neither leaves a null slot and does not make Load fail, so a library lacking
// some functions can still be used for the rest. Running it again overwrites all the slots.
void TVendorLibrary::FetchEntries() {
  for (size_t i = 0; i < row_->Entries.size(); ++i) {
    const TEntryName& e = *row_->Entries[i];
    void* p = dynlib::Symbol(handle_, e.Name);
    if (!p && e.Alternative) p = dynlib::Symbol(handle_, e.Alternative);
    entries_[i] = p;
  }
}

// Returns whether the module is open. An ordinary library is opened and its entries fetched once,
// and further calls return at once. A RefetchAlways library keeps its handle too, but fetches its
// entries anew on every call. That branch neither runs AfterLoad nor sets loaded_, so Unload does
// nothing for such a library.
bool TVendorLibrary::Load() {
  if (row_->RefetchAlways) {
    // Opens only while there is no handle, so a failed attempt is made again on the next call,
    // while a successful one is kept and counted once.
    if (!handle_) {
      tried_.clear();
      handle_ = dynlib::OpenMapped(row_->File, FolderFor(*row_), &tried_);
      if (handle_) ++loadCount_;
    }
    if (handle_) FetchEntries();
    return handle_ != nullptr;
  }
  if (loaded_) return true;
  // Emptied before each attempt, so the list shows the places tried by the latest one only.
  tried_.clear();
  handle_ = dynlib::OpenMapped(row_->File, FolderFor(*row_), &tried_);
  // Nothing else has changed at this point, so the library stays unloaded and a later call starts
  // afresh.
  if (!handle_) return false;
  // Takes the last place noted in tried_ as the one that worked, or an empty string when none was
  // noted.
  loadedFrom_ = tried_.empty() ? std::string() : tried_.back();
  ++loadCount_;
  FetchEntries();
  // Must follow FetchEntries, because the hook may call into the library, as the IO-Warrior one
  // does to open its device.
  if (AfterLoad) AfterLoad(*this);
  loaded_ = true;
  return true;
}

// Undoes Load in reverse: first the hook, which still needs the library's functions, then the
// module, then the pointers. A library that was never loaded, or is already unloaded, is left
// alone, so calling twice does no harm. Afterwards Load can open it again.
void TVendorLibrary::Unload() {
  if (!loaded_) return;
  if (BeforeUnload) BeforeUnload(*this);
  dynlib::Close(handle_);
  handle_ = nullptr;
  // The addresses lead into the closed module, so they are reset to null lest a later call jump to
  // them. The slots themselves stay, as their number comes from the row.
  std::fill(entries_.begin(), entries_.end(), nullptr);
  loaded_ = false;
}

// The order is that of TVendorLib, so the index of a row is also the value of its enumerator.
std::span<const TVendorLibraryRow> VendorLibraryRows() { return kRows; }

// Builds the text of a function's signature from the letters of its result and arguments. A null
// or empty letter in args is a gap that the annotations must fill. They are notes of the form
// number:letters, separated by blanks and counting arguments from 1. With result "i", args "i" and
// null, and the note "2:p", the text is "i(i,p)"; without the note the gap at argument 2 throws
// std::logic_error. With no arguments it is "i()".
std::string entry_detail::Describe(const char* result, const char* const* args, int count,
                                   const char* annotations) {
  std::string notes = annotations ? annotations : "";
  // A leading equals sign replaces the whole description: the rest is returned as it stands, and
  // neither the result nor the arguments are looked at.
  if (!notes.empty() && notes[0] == '=') return notes.substr(1);
  std::vector<std::string> letters;
  for (int i = 0; i < count; ++i) letters.push_back(args[i] ? args[i] : "");
  std::istringstream in(notes);
  for (std::string note; in >> note;) {
    size_t colon = note.find(':');
    // A note without a colon, or with no digits before it, gives 0 here and so fails the range
    // check below together with numbers that are too large.
    int n = colon == std::string::npos ? 0 : std::atoi(note.substr(0, colon).c_str());
    if (n < 1 || n > count) throw std::logic_error("annotation " + note + " names no argument");
    // Also replaces a letter that args already gave, and of two notes for the same argument the
    // later one wins.
    letters[size_t(n - 1)] = note.substr(colon + 1);
  }
  std::string text = std::string(result) + "(";
  for (int i = 0; i < count; ++i) {
    // Also reached when a note has nothing after its colon, as in "2:", since that leaves the
    // letter empty.
    if (letters[size_t(i)].empty())
      throw std::logic_error("argument " + std::to_string(i + 1) + " needs an annotation");
    text += (i ? "," : "") + letters[size_t(i)];
  }
  return text + ")";
}

// Hands out the shared object without loading it. The index is not checked, so lib has to be a
// real library and not TVendorLib::Count.
TVendorLibrary& VendorLibrary(TVendorLib lib) { return *Libraries()[size_t(lib)]; }

// Looks through all load and unload names before any file name, and returns null if neither fits.
// Names that several rows share lead to the first of them: "LoadME8254Counter" gives the ME1400
// counter row, and "ME8100.dll" gives the counter row, not the one loaded by LoadME8100.
TVendorLibrary* FindVendorLibrary(std::string_view name) {
  for (auto& lib : Libraries()) {
    const TVendorLibraryRow& r = lib->Row();
    if (cp1252::SameText(r.LoadName, name) ||
        (r.UnloadName && cp1252::SameText(r.UnloadName, name)))
      return lib.get();
  }
  for (auto& lib : Libraries())
    if (cp1252::SameText(lib->Row().File, name)) return lib.get();
  return nullptr;
}

// Picks the library of a counter card by its type: 0 is ME1400, 1 is ME4000 and 2 is ME8100. The
// result is that of Load, and any other type gives false without touching a library.
bool LoadME8254Counter(int cardType) {
  static constexpr TVendorLib kByType[] = {TVendorLib::ME1400Counter, TVendorLib::ME4000Counter,
                                           TVendorLib::ME8100Counter};
  // The upper limit of 2 is the last index of kByType, so the two have to change together.
  if (cardType < 0 || cardType > 2) return false;
  return VendorLibrary(kByType[cardType]).Load();
}

// Drops the result of Load, so a caller learns of a failure only from the missing entries. Each
// call fetches the entries again, because of the row's RefetchAlways.
void LoadUIO88() { VendorLibrary(TVendorLib::UIO88).Load(); }

// Searches the device indexes 0 to 31 for the board whose id is the row's EzUsbIdBase plus
// boardNumber, and returns its index, or 255 if there is none. For the USB8IOADD row, with base
// 0x400, board 3 is the one that reports 0x403. The library has to be loaded beforehand, as
// nothing here calls Load.
int FindEzUsbBoard(TVendorLibrary& lib, int boardNumber) {
  auto open = lib.Fn(dll::ezusb::OpenDevice);
  auto error = lib.Fn(dll::ezusb::GetDeviceError);
  auto close = lib.Fn(dll::ezusb::CloseDevice);
  // A base of 0 means the row has no board ids to compare with, so it gets the same answer as a
  // missing entry point.
  if (!open || !error || !close || lib.Row().EzUsbIdBase == 0) return 255;
  for (int32_t index = 0; index <= 31; ++index) {
    // Only the low 16 bits of the returned value are the id; the comparison below cuts the
    // expected id to the same width.
    uint16_t id = uint16_t(open(index, "EZUSB", 0, 0) & 0xFFFF);
    if (error(index) != 0) continue;  // no board there: nothing to close
    // Closed before the id is compared, so the matching board is closed as well. The caller
    // receives just an index and opens the board itself.
    close(index);
    if (id == uint16_t(lib.Row().EzUsbIdBase + boardNumber)) return index;
  }
  return 255;
}

// Goes from a device through its class row to the shared library object. The class must name a
// library, since value() throws when there is none.
TVendorLibrary& RowLibrary(const TIOInterface& device) {
  return VendorLibrary(device.Class().Library.value());
}

// Sets the function through which device code loads a library by its enumerator. No library is
// loaded until that function is called. The result is always true, which allows the call to
// initialise a variable.
bool InstallDeviceLibraryLoader() {
  SetDeviceLibraryLoader([](TVendorLib lib) { return VendorLibrary(lib).Load(); });
  return true;
}

// Calls f once for each library that is freed at program end, in row order, with its unload name
// and a function that unloads it. Nothing is unloaded here; f decides when to run or keep that
// function. Rows with another TLibraryFreed value are passed over even if they have an unload
// name, as K8061 has.
void ForEachProgramEndUnload(
    const std::function<void(const std::string& name, std::function<void()> unload)>& f) {
  for (auto& lib : Libraries()) {
    const TVendorLibraryRow& r = lib->Row();
    if (r.Freed != TLibraryFreed::ProgramEnd || !r.UnloadName) continue;
    TVendorLibrary* p = lib.get();
    // The function holds a plain pointer into the static array, so it must run before static
    // objects are destroyed. For a library that was never loaded it does nothing, because Unload
    // checks that.
    f(r.UnloadName, [p] { p->Unload(); });
  }
}

// ---- LIBADX ----

namespace {
namespace lx = dll::libadx;

// Turns the methods of a LIBADX control into calls of the library's functions, each with the
// instance made by LibadxCreate as first argument. It owns that instance and frees it on
// destruction. Open reports failure by returning false, while the other methods throw
// std::runtime_error through Checked.
class TLibraryLibadxControl : public TLibadxControl {
public:
  TLibraryLibadxControl(TVendorLibrary& lib, void* instance) : lib_(lib), instance_(instance) {}
  // Uses Call directly and ignores the result, since Checked throws and an exception leaving a
  // destructor would end the program.
  ~TLibraryLibadxControl() override { lib_.Call(lx::LibadxFree, instance_); }
  bool Open(const std::string& name) override {
    // Here a result other than 0 means success, the reverse of the convention in Checked. A
    // missing entry point counts as a failed open.
    return lib_.Call(lx::LibadxOpen, instance_, name.c_str()).value_or(0) != 0;
  }
  // Ends the connection but keeps the instance, which is freed only by the destructor.
  void Close() override { Checked(lx::LibadxClose, instance_); }
  float AnalogIn(int32_t index, int32_t range) override {
    float v = 0;
    // The library writes the value through the pointer. If the call fails, Checked throws, so the
    // initial 0 is not returned as a reading.
    Checked(lx::LibadxAnalogIn, instance_, index, range, &v);
    return v;
  }
  void AnalogOut(int32_t index, int32_t range, float value) override {
    Checked(lx::LibadxAnalogOut, instance_, index, range, value);
  }
  int32_t DigitalIn(int32_t index) override {
    int32_t v = 0;
    Checked(lx::LibadxDigitalIn, instance_, index, &v);
    return v;
  }
  void DigitalOut(int32_t index, int32_t value) override {
    Checked(lx::LibadxDigitalOut, instance_, index, value);
  }
  bool DigitalInLine(int32_t index, int32_t line) override {
    int32_t v = 0;
    Checked(lx::LibadxDigitalInLine, instance_, index, line, &v);
    return v != 0;
  }
  void DigitalOutLine(int32_t index, int32_t line, bool value) override {
    Checked(lx::LibadxDigitalOutLine, instance_, index, line, value ? 1 : 0);
  }
  void DigitalDirection(int32_t index, int32_t value) override {
    Checked(lx::LibadxDigitalDirection, instance_, index, value);
  }

private:
  // A missing entry point and an error result are both errors of the back end.
  template <class E, class... Args>
  void Checked(const E& entry, Args... args) const {
    // The arguments are taken by value, which also suits the output parameters, as they are passed
    // as pointers. A result of 0 is success, and 5 would throw "LIBADX error 5".
    auto result = lib_.Call(entry, args...);
    if (!result) throw std::runtime_error(std::string("libadx.dll lacks ") + entry.Name);
    if (*result != 0) throw std::runtime_error("LIBADX error " + std::to_string(*result));
  }
  // Not owned: the object belongs to the static array behind VendorLibrary, and it must still be
  // there when the destructor calls LibadxFree.
  TVendorLibrary& lib_;
  void* instance_;
};

// Makes a control backed by the real library, or returns null if the module cannot be opened or
// LibadxCreate is missing or gives no instance. The new control takes over the instance.
std::unique_ptr<TLibadxControl> LibraryControl() {
  TVendorLibrary& lib = VendorLibrary(TVendorLib::Libadx);
  if (!lib.Load()) return nullptr;
  void* instance = lib.Call(lx::LibadxCreate).value_or(nullptr);
  if (!instance) return nullptr;
  return std::make_unique<TLibraryLibadxControl>(lib, instance);
}

// Returns the pointer by reference, so that Instance can set it while Exists merely looks at it.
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

// Asks without creating the manager, which Instance would do.
bool TLibadxManager::Exists() { return ManagerPointer() != nullptr; }

// Returns the control for a device, shared by all who ask for the same name, which is compared
// exactly. The first request creates and opens it, and later ones only raise the count. The
// manager keeps ownership. Null means that no control could be made, but the request is counted
// even then, so each call needs its ReleaseControl.
TLibadxControl* TLibadxManager::AcquireControl(const std::string& deviceName) {
  for (Entry& e : entries_)
    if (e.Name == deviceName) {
      ++e.UseCount;
      // For an entry without a control this is null again; no new attempt is made until the entry
      // has been released completely.
      return e.Control.get();
    }
  // Entered before the control exists, with a count of 1, so that a failure below still leaves an
  // entry for ReleaseControl to remove.
  entries_.push_back(Entry{deviceName, nullptr, 1});
  Entry& e = entries_.back();
  try {
    TDesktop& desktop = Desktop();
    // A maker registered with the desktop takes precedence, and the vendor library is tried only
    // when there is none.
    e.Control =
        desktop.HasMaker<TLibadxControl>() ? desktop.Make<TLibadxControl>() : LibraryControl();
  } catch (...) {
    // Whatever was thrown, the caller just sees a null control.
    e.Control.reset();
  }
  if (e.Control) {
    try {
      // An open that returns false or throws changes nothing here: the control stays in its entry
      // and is returned all the same.
      e.Control->Open(deviceName);  // the result is the caller's to check
    } catch (...) {}
  }
  return e.Control.get();
}

// Gives back one AcquireControl. After two of them the first release only lowers the count to 1,
// and the second closes the device and removes the entry. An unknown name is ignored.
void TLibadxManager::ReleaseControl(const std::string& deviceName) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->Name != deviceName) continue;
    if (--it->UseCount > 0) return;
    if (it->Control) {
      try {
        // Close may throw, for example when LIBADX reports an error, and that must not keep the
        // entry from being removed.
        it->Control->Close();
      } catch (...) {
        // The device is let go in any case.
      }
    }
    // Destroys the control, and with it the LIBADX instance if it has one, so pointers from
    // AcquireControl are dead from here on. The loop has to end as well, because the iterator is
    // no longer valid.
    entries_.erase(it);
    return;
  }
}

// Gives 0 for a name without an entry. An existing entry has a count of at least 1, as
// ReleaseControl removes it on reaching 0.
int TLibadxManager::UseCount(const std::string& deviceName) const {
  for (const Entry& e : entries_)
    if (e.Name == deviceName) return e.UseCount;
  return 0;
}

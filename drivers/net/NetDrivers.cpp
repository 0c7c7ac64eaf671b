/*
 * Gathers the rows of the TCP and Modbus device classes in one table and passes it to a device
 * class registry; a device added here needs its header included and its row listed.
 */
#include "drivers/net/NetDrivers.h"

#include "drivers/net/IO_AvrNetIo.h"
#include "drivers/net/IO_Modbus.h"
#include "drivers/net/IO_RemotePanel.h"
#include "drivers/net/IO_TCP.h"
#include "drivers/net/IO_TCP_Pure.h"

std::span<const TDeviceClass* const> NetDriverTable() {
  // Static because the returned span only points at this array and does not own it; an automatic
  // array would be gone on return.
  static const TDeviceClass* const rows[] = {
      &TTCP::Row,
      &TPureTCP::Row,
      &TflTCP::Row,
      &TNetAVRTCP::Row,
      &TModbusRTU::Row,
      &TModbusRTU_ReadCoils::Row,
      &TModbusRTU_ReadDiscreteInputs::Row,
      &TModbusRTU_ReadRegs::Row,
      &TModbusRTU_ReadInputRegs::Row,
      &TModbusRTU_WriteSingleCoil::Row,
      &TModbusRTU_WriteSingleReg::Row,
      &TModbusRTU_WriteCoils::Row,
      &TModbusRTU_WriteRegs::Row,
      &TModbusTCP::Row,
      &TModbus_ReadCoils::Row,
      &TModbus_ReadDiscreteInputs::Row,
      &TModbus_ReadRegs::Row,
      &TModbus_ReadInputRegs::Row,
      &TModbus_WriteSingleCoil::Row,
      &TModbus_WriteSingleReg::Row,
      &TModbus_WriteCoils::Row,
      &TModbus_WriteRegs::Row,
  };
  return rows;
}

// Called without an argument, it registers into `DeviceClasses()`, the default given in the
// header.
void RegisterNetDrivers(TDeviceClassRegistry& registry) { registry.Register(NetDriverTable()); }

#pragma once
// The OPC client devices: a read client shows the values of a server's items on its outputs, a
// write client writes its inputs into the items while its enable input is high. The server is
// reached through platform/Opc.h (OPC UA on this system); while the simulation runs the client
// holds one group "ZavaZode" of its items and exchanges values at most once per update period.
//
// A server that cannot be reached is reported once per run on the status line (the device
// delivers nothing), and in the dialog as a message; it never ends the operation that met it.
//
// Reads and writes of a server on the network are made on a thread of the run's own: the step
// hands one exchange over and takes its outcome in a later step, keeping the last values while
// it is pending, so a slow server never holds the circuit.
#include <memory>
#include <string>
#include <vector>

#include "comm/opc/DLG_OPC_DA2_Client.h"
#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"
#include "platform/Opc.h"

struct TItemData {
  std::string Name;           // the item ID
  uint32_t ServerHandle = 0;  // 0: the server did not take it
  uint16_t CanonicalType = 0;
  std::string ValueText;
  uint16_t Quality = 0;
};

class TOPC_DA2_Client_Port : public TIOPort {
public:
  // Read: "$R0".. string outputs; write: "W0".. inputs and the enable input "EN" last.
  void SetItemCount(int n, bool read);
};

class TOPC_DA2_Client : public TIOInterface {
public:
  std::string Host;
  std::string ServerProgID;
  std::vector<TItemData> Items;
  int UpdateRate = 500;
  uint32_t LastTick = 0;  // a 32-bit millisecond count, as the exchange period is measured
  std::unique_ptr<opc::Server> Server;
  bool HasGroup = false;
  uint32_t GroupHandle = 0;
  TOPC_DA2_Client_Port* Port = nullptr;

  virtual bool IsReader() const = 0;
  ~TOPC_DA2_Client() override;

  void SimStart() override;
  void SimStop() override;
  void MachEsJetzt() override;
  void getKonfigData() override;
  void setKonfigData() override;
  int ShowKonfigDialog() override;
  void RecordFields(TRecordFields& f) override;
  bool ReadsStoredName() const override { return true; }

  // The dialog while it is open (made by getKonfigData).
  std::unique_ptr<TOPCclientDlg> Dialog;

  // Connects (when needed), adds the group and the items; false when the server cannot be
  // reached (`error` says why).
  bool Connect(std::string& error);
  void ReleaseServer();
  // An exchange handed to the calling thread has not come back yet.
  bool ExchangePending() const { return pending_; }

  struct Calls;

protected:
  explicit TOPC_DA2_Client(const TDeviceClass& row);

private:
  struct Call {
    uint32_t Handle = 0;
    bool Write = false;
    std::string Text;
    uint16_t Quality = 0;
    int Result = opc::kFail;
  };
  void Exchange();
  void RunCalls(std::vector<Call>& calls);
  void TakeCalls(std::vector<Call>& calls);
  // Declared after `Server`, so it goes first: its thread may still be in a call of it.
  std::unique_ptr<Calls> calls_;
  bool pending_ = false;
};

class TOPC_DA2_ReadClient : public TOPC_DA2_Client {
public:
  static const TDeviceClass Row;
  TOPC_DA2_ReadClient();
  bool IsReader() const override { return true; }
};

class TOPC_DA2_WriteClient : public TOPC_DA2_Client {
public:
  static const TDeviceClass Row;
  TOPC_DA2_WriteClient();
  bool IsReader() const override { return false; }
};

std::span<const TDeviceClass* const> OpcDriverTable();
void RegisterOpcDrivers(TDeviceClassRegistry& registry);

#pragma once
// EASYBUS sensor modules behind an interface converter, through the bus driver library
// "B32E.drv" from the program folder. Each falling edge of the trigger input asks for one bus
// transfer (function code, a floating-point, an integer and a priority value to one bus
// address). A transfer blocks for as long as the bus needs, so it runs on a worker thread; the
// step only looks whether it has finished. All devices share the one bus and take turns, one
// transfer at a time.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "drivers/libraries/LibraryEntries.h"
#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"

class TEasyBusOutPort : public TIOPort {
public:
  TEasyBusOutPort();
};

class TEasyBusInPort : public TIOPort {
public:
  TEasyBusInPort();
};

// One transfer. The step fills the inputs before the thread starts; the thread writes the results
// and only then sets Terminated; the step reads them only after seeing it.
class TTransmitThread {
public:
  using TTransmit = decltype(dll::easybus::EBTransmit)::Pointer;
  int32_t Address = 0, Function = 0, Priority = 0, IntValue = 0;
  double Value = 0;

  explicit TTransmitThread(TTransmit transmit) : transmit_(transmit) {}
  ~TTransmitThread() { Wait(); }
  TTransmitThread(const TTransmitThread&) = delete;
  TTransmitThread& operator=(const TTransmitThread&) = delete;

  void Start();
  bool Terminated() const { return terminated_.load(std::memory_order_acquire); }
  // Waits for the transfer's end (nothing when it never started).
  void Wait();

private:
  TTransmit transmit_;
  std::thread thread_;
  std::atomic<bool> terminated_{false};
};

class TEasyBus : public TIOInterface {
public:
  static const TDeviceClass Row;

  TEasyBus();
  ~TEasyBus() override;
  static const TFieldTable<TEasyBus>& Fields();
  const TDriverFields* ClassFields() const override;
  void PrepareHardware() override;
  void SimStart() override;
  void SimStop() override;
  void MachEsJetzt() override;
  void WriteIni(TIniFile& ini, const std::string& section) override;
  void ReadIni(TIniFile& ini, const std::string& section) override;

  int Converter = 8;  // interface converter type 0..19
  int ComPort = 0;    // COM number of the converter, 0 = none
  int Function = 0;   // function code 0..512
  bool Pending = false;
  std::unique_ptr<TTransmitThread> Thread;
  TEasyBusOutPort* OutPort = nullptr;
  TEasyBusInPort* InPort = nullptr;

  // The devices in the order of their start, and whose turn it is (shared by all devices).
  static std::unique_ptr<std::vector<TEasyBus*>> EasyBusDevices;
  static int EasyBusTurn;
  // Runs on the worker thread right before the library call (tests hold a transfer there).
  static std::function<void()> BeforeTransmit;

  // The dialog's lists, built once for all devices.
  static const std::vector<std::string>& ComNames();
  static const std::vector<std::string>& ConverterNames();
  static const std::vector<std::string>& FunctionNames();

private:
  void PassTurn();
};

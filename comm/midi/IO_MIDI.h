#pragma once
// The MIDI devices of the hardware block and the administrator that shares the physical devices.
//
// `TMIDIInterface` sends one kind of message, `TMIDIReceiveInterface` receives one kind,
// `TMIDIThruInterface` routes an input to an output while the simulation runs. Each send or
// receive device owns one message port (comm/midi/Midi_Port.h) chosen by its message type. The
// selected physical device is BaseAddress: 0 none, n the system's device n - 1.
//
// The administrator opens each physical device once for all devices that use it. Input arrives
// on the MIDI back end's thread and reaches only the ports of the clients of the device it came
// from; the client lists are guarded by a mutex that the back end's thread takes only to walk
// them, and no back-end call is made while it is held.
#include <mutex>
#include <string>
#include <vector>

#include "comm/midi/Midi_Port.h"
#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"

class TMIDIInterface;
class TComboProp;
class TCheckProp;
class TProp;

struct TMidiClient {
  TMIDIInterface* Owner = nullptr;
  int DeviceId = 0;
  midi::Handle Handle = 0;
};

class TMidiAdministrator {
public:
  midi::Handle OpenIn(TMIDIInterface& owner, int deviceId);
  void CloseIn(TMIDIInterface& owner);
  midi::Handle OpenOut(TMIDIInterface& owner, int deviceId);
  void CloseOut(TMIDIInterface& owner);
  // Input thread: hands the message to the port of every input client of `deviceId`.
  void DispatchMessage(int deviceId, uint32_t message);

  size_t InClientCount() const;
  size_t OutClientCount() const;

private:
  mutable std::mutex mutex_;
  std::vector<TMidiClient> in_, out_;
};

// The program's one administrator.
TMidiAdministrator& MidiAdministrator();
// The function handed to the back end for every input opened.
void MidiInCallback(int kind, intptr_t instance, uint32_t message);

// Entry 0 Translate("Kein"), then the devices' names in device order (FillMidiDeviceLists).
std::vector<std::string>& MidiOutDeviceNames();
std::vector<std::string>& MidiInDeviceNames();
void FillMidiDeviceLists();
// The 15 names of the "MSG" row.
const std::vector<std::string>& MidiMessageTypeNames();

class TMIDIInterface : public TIOInterface {
public:
  static const TDeviceClass Row;
  TMIDIInterface();
  ~TMIDIInterface() override;

  uint8_t MessageType = 1;
  midi::Handle MidiHandle = 0;
  midi::Handle ThruOutHandle = 0;
  int ThruTarget = 0;
  TMidiPort* Port = nullptr;

  virtual void SetMessageType(int index);
  virtual bool IsReceiver() const { return false; }
  virtual bool IsThru() const { return false; }

  void SimStart() override;
  void SimStop() override;
  void getKonfigData() override;
  void setKonfigData() override;
  void RecordFields(TRecordFields& f) override;
  void WriteIni(TIniFile& ini, const std::string& section) override;
  void ReadIni(TIniFile& ini, const std::string& section) override;

  void OpenMidi();
  void CloseMidi();
  // Rebuilds the port for the type chosen in the dialog and shows the filter rows it has.
  void UpdateFilterRows();

  static const TFieldTable<TMIDIInterface>& Fields();

protected:
  explicit TMIDIInterface(const TDeviceClass& row);
  // The port of message type `index` (0..14).
  virtual std::unique_ptr<TMidiPort> MakePort(int index);
  void ReplacePort(int index);

private:
  TComboProp* typeRow_ = nullptr;
  TProp* filterSection_ = nullptr;
  TCheckProp* channelRow_ = nullptr;
  TCheckProp* dataRow_ = nullptr;
};

class TMIDIReceiveInterface : public TMIDIInterface {
public:
  static const TDeviceClass Row;
  TMIDIReceiveInterface();
  bool IsReceiver() const override { return true; }

protected:
  std::unique_ptr<TMidiPort> MakePort(int index) override;
};

class TMIDIThruInterface : public TMIDIInterface {
public:
  static const TDeviceClass Row;
  TMIDIThruInterface();
  bool IsThru() const override { return true; }
  void SetMessageType(int index) override;
  void getKonfigData() override;
};

std::span<const TDeviceClass* const> MidiDriverTable();
void RegisterMidiDrivers(TDeviceClassRegistry& registry);

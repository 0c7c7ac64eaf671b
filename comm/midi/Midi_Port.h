#pragma once
// The MIDI message ports: one port per kind of message, its pins the message's values.
//
// Send ports turn pin values into short messages when the watched value changes or the clock
// input falls. Receive ports take matching messages from the input thread (`AcceptMessage`) into
// a bounded queue and show them one at a time on their pins in the step, each with a falling
// edge on the clock output: low for 6 steps, high for at least 6, so one message per 12 steps.
//
// Threads: AcceptMessage runs on the MIDI input thread and touches no pin; the filter values it
// compares with are copied from the pins in every step (and at start and on a filter change) into
// atomics. Everything else runs on the GUI thread.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "hardware/Io_ports.h"
#include "platform/Midi.h"

// Pin value conversions (halves to the even neighbour).
uint8_t MidiChannel(Extended x);   // 0..15, NaN or below 0 gives 0
uint8_t MidiDataByte(Extended x);  // 0..127
Word Midi14Bit(Extended x);        // 0..16383: low 7 bits in the low byte, high 7 in the high byte
constexpr uint32_t PackMidiMessage(uint8_t status, uint8_t data1, uint8_t data2) {
  return midi::Pack(status, data1, data2);
}

class TMidiPort : public TIOPort {
public:
  // Messages waiting in a receive port; more are dropped (and counted) until the port shows some.
  static constexpr size_t kQueueCapacity = 1024;

  TMidiPort();

  bool ChannelFilter = false;
  bool DataFilter = false;
  TPin* ClockPin = nullptr;
  midi::Handle OutHandle = 0;
  bool SendNow = false;
  bool LastClock = false;
  uint8_t Countdown = 0;
  uint8_t MessageType = 0;  // the "others" ports: low nibble of the system status byte
  int LastSent = 0;         // send ports: the last watched value sent (ON state for notes)

  void MachEsJetzt() override;
  void SimStart() override;

  // Input thread: queues the message when it is of this port's kind and passes the filters.
  // False when it is not taken (other kind, filtered, queue full).
  virtual bool AcceptMessage(uint32_t message);
  // Sets the data pins from one message (GUI thread).
  virtual void ApplyMessage(uint32_t message) {}
  virtual void SetChannelFilter(bool on);
  virtual void SetDataFilter(bool on);
  // Receive ports: the message is of the port's kind (status byte test only).
  virtual bool KindMatches(uint32_t message) const { return false; }

  size_t QueueSize() const;
  uint64_t Dropped() const { return dropped_.load(); }
  bool Receives() const { return IsInput != 0; }

protected:
  // Receive ports name the pins that turn into filter inputs (-1: none).
  int ChannelFilterPin = -1;
  int DataFilterPin = -1;
  void Send(uint32_t message);
  // Copies the filter pins' values for the input thread.
  void SnapshotFilters();
  Extended PinValue(int index) const { return Pins[(size_t)index]->GetValue(); }
  void SetPin(int index, Extended x) { Pins[(size_t)index]->SetValue(x); }
  // The pin shows message values (its filter is off).
  void SetPinShows(int index, bool shows);

private:
  bool Pop(uint32_t& message);
  void Clear();

  std::atomic<bool> channelOn_{false}, dataOn_{false};
  std::atomic<int> channelWanted_{0}, dataWanted_{0};
  mutable std::mutex queueMutex_;
  std::array<uint32_t, kQueueCapacity> queue_{};
  size_t head_ = 0, count_ = 0;
  std::atomic<uint64_t> dropped_{0};
};

// ---- send ports ----

class TMidiSendNotePort : public TMidiPort {
public:
  TMidiSendNotePort();
  void MachEsJetzt() override;
};

// A port sending one channel message whose watched value is one of its pins.
class TMidiSendValuePort : public TMidiPort {
public:
  void MachEsJetzt() override;

protected:
  // status: high nibble; data1Pin / data2Pin: the pins of the two data bytes (-1: 0);
  // watchedPin: the value compared with LastSent; pitch: the 14-bit pitch word is both bytes.
  TMidiSendValuePort(uint8_t status, int data1Pin, int data2Pin, int watchedPin,
                     bool pitch = false);

private:
  uint8_t status_;
  int data1_, data2_, watched_;
  bool pitch_;
};

class TMidiSendPolyAftertouchPort : public TMidiSendValuePort {
public:
  TMidiSendPolyAftertouchPort();
};
class TMidiSendControlChangePort : public TMidiSendValuePort {
public:
  TMidiSendControlChangePort();
};
class TMidiSendPrgChangePort : public TMidiSendValuePort {
public:
  TMidiSendPrgChangePort();
};
class TMidiSendChannelAftertouchPort : public TMidiSendValuePort {
public:
  TMidiSendChannelAftertouchPort();
};
class TMidiSendPitchwheelPort : public TMidiSendValuePort {
public:
  TMidiSendPitchwheelPort();
};

class TMidiSendOthersPort : public TMidiPort {
public:
  TMidiSendOthersPort();
  void SetMessageType(uint8_t type);
  void MachEsJetzt() override;
};

// ---- receive ports ----

class TMidiReceiveNotePort : public TMidiPort {
public:
  TMidiReceiveNotePort();
  bool KindMatches(uint32_t message) const override;
  void ApplyMessage(uint32_t message) override;
};
class TMidiReceivePolyAftertouchPort : public TMidiPort {
public:
  TMidiReceivePolyAftertouchPort();
  bool KindMatches(uint32_t message) const override { return (message & 0xF0) == 0xA0; }
  void ApplyMessage(uint32_t message) override;
};
class TMidiReceiveControlChangePort : public TMidiPort {
public:
  TMidiReceiveControlChangePort();
  bool KindMatches(uint32_t message) const override { return (message & 0xF0) == 0xB0; }
  void ApplyMessage(uint32_t message) override;
};
class TMidiReceivePrgChangePort : public TMidiPort {
public:
  TMidiReceivePrgChangePort();
  bool KindMatches(uint32_t message) const override { return (message & 0xF0) == 0xC0; }
  void ApplyMessage(uint32_t message) override;
};
class TMidiReceiveChannelAftertouchPort : public TMidiPort {
public:
  TMidiReceiveChannelAftertouchPort();
  bool KindMatches(uint32_t message) const override { return (message & 0xF0) == 0xD0; }
  void ApplyMessage(uint32_t message) override;
};
class TMidiReceivePitchwheelPort : public TMidiPort {
public:
  TMidiReceivePitchwheelPort();
  bool KindMatches(uint32_t message) const override { return (message & 0xF0) == 0xE0; }
  void ApplyMessage(uint32_t message) override;
};
class TMidiReceiveOthersPort : public TMidiPort {
public:
  TMidiReceiveOthersPort();
  void SetMessageType(uint8_t type);
  bool KindMatches(uint32_t message) const override {
    return (message & 0xFF) == 0xF0u + MessageType;
  }
  void ApplyMessage(uint32_t message) override;
};

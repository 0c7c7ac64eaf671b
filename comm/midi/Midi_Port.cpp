/*
 * Converts between pin values of the simulation and MIDI short messages. Send ports let the base
 * step look for a falling clock edge, then pack their pins into a message. Receive ports queue
 * filtered messages on the input thread; the base step takes them out one at a time, has
 * ApplyMessage set the pins and signals each with a clock pulse. The queue, guarded by its mutex,
 * and the filter snapshot link the two threads. Ports address their pins by position, and the
 * clock must be the last pin.
 */
#include "comm/midi/Midi_Port.h"

#include <cmath>

namespace {
long RoundEven(Extended x) { return std::lrintl(x); }  // the default mode sends halves to even

// A message holds the status in its lowest byte, then the two data bytes: 0x643C90 is status 0x90,
// note 60, velocity 100. The mask keeps the 7 bits a MIDI data byte has.
uint8_t Data1(uint32_t m) { return uint8_t(m >> 8) & 0x7F; }
uint8_t Data2(uint32_t m) { return uint8_t(m >> 16) & 0x7F; }

// Block inputs are channels the device outputs (IsOutput 1), block outputs the others.
void Direction(TPin& p, bool blockInput) { p.IsOutput = blockInput ? 1 : 0; }
}  // namespace

// The negated comparison also sends NaN to 0. Limits apply before rounding, so the result fits
// four bits; halves go to the even number, 2.5 to 2 and 3.5 to 4.
uint8_t MidiChannel(Extended x) {
  if (!(x >= 0)) return 0;
  if (x > 15) return 15;
  return (uint8_t)RoundEven(x);
}

uint8_t MidiDataByte(Extended x) {
  if (!(x >= 0)) return 0;
  if (x > 127) return 127;
  return (uint8_t)RoundEven(x);
}

// Splits a value of 0 to 16383 into two 7-bit halves, the low one in the low byte: 1000 is 7 * 128
// + 104 and gives 0x0768.
Word Midi14Bit(Extended x) {
  long v = !(x >= 0) ? 0 : x > 16383 ? 16383 : RoundEven(x);
  return Word((v & 0x7F) | ((v >> 7) & 0x7F) << 8);
}

// ---- the base ----

TMidiPort::TMidiPort() {
  Name = "MIDI";
  SetIsInput(false);
}

void TMidiPort::Send(uint32_t message) { midi::Current().ShortMsg(OutHandle, message); }

// An index outside the pins is ignored, so the filter setters also work on ports without such a
// pin.
void TMidiPort::SetPinShows(int index, bool shows) {
  if (index >= 0 && index < (int)Pins.size()) Direction(*Pins[(size_t)index], !shows);
}

// With the filter on, the pin becomes a block input that holds the wanted channel; off, it shows
// the channel received. The flag is set first because SnapshotFilters reads it.
void TMidiPort::SetChannelFilter(bool on) {
  ChannelFilter = on;
  SetPinShows(ChannelFilterPin, !on);
  SnapshotFilters();
}

void TMidiPort::SetDataFilter(bool on) {
  DataFilter = on;
  SetPinShows(DataFilterPin, !on);
  SnapshotFilters();
}

// Copies the wanted values out of the pins, so that AcceptMessage does not read pins on the input
// thread. The values are stored ahead of the flags that put them to use. Receive ports repeat this
// in each step, so a changed pin value counts from then on.
void TMidiPort::SnapshotFilters() {
  bool ch = ChannelFilter && ChannelFilterPin >= 0 && ChannelFilterPin < (int)Pins.size();
  bool data = DataFilter && DataFilterPin >= 0 && DataFilterPin < (int)Pins.size();
  if (ch) channelWanted_ = MidiChannel(PinValue(ChannelFilterPin));
  if (data) dataWanted_ = MidiDataByte(PinValue(DataFilterPin));
  channelOn_ = ch;
  dataOn_ = data;
}

// Runs on the input thread. Kind and filters are checked before the mutex is taken, so unwanted
// messages neither wait nor use up queue space.
bool TMidiPort::AcceptMessage(uint32_t message) {
  if (!KindMatches(message)) return false;
  if (channelOn_ && (int)(message & 0x0F) != channelWanted_) return false;
  if (dataOn_ && (int)Data1(message) != dataWanted_) return false;
  std::lock_guard lock(queueMutex_);
  // When the queue is full the new message is dropped and counted; those already waiting keep
  // their order.
  if (count_ == kQueueCapacity) {
    ++dropped_;
    return false;
  }
  // The slot behind the newest entry, wrapping at the end: with head_ on the last slot and two
  // entries waiting, this is slot 1.
  queue_[(head_ + count_) % kQueueCapacity] = message;
  ++count_;
  return true;
}

// Takes the oldest message; on an empty queue `message` stays as it was.
bool TMidiPort::Pop(uint32_t& message) {
  std::lock_guard lock(queueMutex_);
  if (count_ == 0) return false;
  message = queue_[head_];
  head_ = (head_ + 1) % kQueueCapacity;
  --count_;
  return true;
}

void TMidiPort::Clear() {
  std::lock_guard lock(queueMutex_);
  head_ = count_ = 0;
}

size_t TMidiPort::QueueSize() const {
  std::lock_guard lock(queueMutex_);
  return count_;
}

void TMidiPort::SimStart() {
  // Counting the clock as high before the run makes a clock that is low in the first step a
  // falling edge, which sends at once.
  LastClock = true;
  Countdown = 0;
  Clear();
  dropped_ = 0;
  // A receive clock starts low, so the first step raises it.
  if (Receives() && !Pins.empty()) Pins.back()->SetValue(0.0L);
  SnapshotFilters();
  TIOPort::SimStart();
}

// One simulation step, which the send ports run before their own work. SendNow holds for this step
// only.
void TMidiPort::MachEsJetzt() {
  SendNow = false;
  ClockPin = Pins.empty() ? nullptr : Pins.back().get();
  if (!ClockPin) return;
  // A clock driven by the circuit marks a send port: only the change from high to low asks for
  // sending.
  if (ClockPin->IsOutput) {
    bool clk = ClockPin->GetBool();
    if (clk != LastClock) {
      if (LastClock && !clk) SendNow = true;
      LastClock = clk;
    }
    return;
  }
  // The receive clock alternates between high and low with a pause of five steps after each
  // change. From the start, step 1 raises it, steps 2 to 6 count down and step 7 may take a
  // message and lower it; step 13 raises it again and step 19 may take the next. A full queue thus
  // empties by one message every 12 steps.
  SnapshotFilters();
  bool high = ClockPin->GetBool();
  if (high && Countdown == 0) {
    uint32_t message;
    // With nothing waiting the clock stays high and the queue is asked again in the next step.
    if (!Pop(message)) return;
    // The pins get their values before the clock falls, so a circuit reacting to that edge reads
    // the new message.
    ApplyMessage(message);
    ClockPin->SetValue(0.0L);
    Countdown = 5;
  } else if (!high && Countdown == 0) {
    ClockPin->SetValue(5.0L);
    Countdown = 5;
  } else if (Countdown > 0) {
    --Countdown;
  }
}

// ---- send ports ----

TMidiSendNotePort::TMidiSendNotePort() {
  Name = "Send Note ON/OFF";
  AddPin("ON/OFF", "ON", 0, 5, false);
  AddPin("Channel", "CHN", 0, 15, false);
  AddPin("Note", "NOTE", 0, 127, false);
  AddPin("Velocity", "VEL", 0, 127, false);
  AddPin("Clock", "|CLK", 0, 5, false);
  SetIsInput(false);
}

// Sends when ON/OFF changes, and on a falling clock repeats the current state with the present
// channel, note and velocity.
void TMidiSendNotePort::MachEsJetzt() {
  TMidiPort::MachEsJetzt();
  if (Pins.size() < 5) return;
  bool on = Pins[0]->GetBool();
  bool send = SendNow;
  if ((int)on != LastSent) {
    LastSent = on;
    send = true;
  }
  if (!send) return;
  // The channel is at most 15, so it cannot spill into the message kind: channel 2 gives 0x92 for
  // on and 0x82 for off.
  uint8_t status = uint8_t((LastSent ? 0x90 : 0x80) + MidiChannel(PinValue(1)));
  Send(PackMidiMessage(status, MidiDataByte(PinValue(2)), MidiDataByte(PinValue(3))));
}

// The numbers are pin positions, with -1 for a data byte the message lacks. A change of the
// watched pin triggers sending; with `pitch` that pin supplies both data bytes.
TMidiSendValuePort::TMidiSendValuePort(uint8_t status, int data1Pin, int data2Pin, int watchedPin,
                                       bool pitch)
    : status_(status), data1_(data1Pin), data2_(data2Pin), watched_(watchedPin), pitch_(pitch) {}

// Pin 0 is the channel in every port built on this class.
void TMidiSendValuePort::MachEsJetzt() {
  TMidiPort::MachEsJetzt();
  if ((int)Pins.size() <= std::max({data1_, data2_, watched_})) return;
  uint8_t channel = MidiChannel(PinValue(0));
  uint8_t d1 = 0, d2 = 0;
  int watched;
  if (pitch_) {
    Word w = Midi14Bit(PinValue(watched_));
    d1 = uint8_t(w & 0xFF);
    d2 = uint8_t(w >> 8);
    watched = w;
  } else {
    if (data1_ >= 0) d1 = MidiDataByte(PinValue(data1_));
    if (data2_ >= 0) d2 = MidiDataByte(PinValue(data2_));
    watched = MidiDataByte(PinValue(watched_));
  }
  // Compares the converted value, so a pin moving from 64.1 to 64.3 sends nothing. A new channel,
  // note or control number alone does not send either; it goes out with the next value change or
  // falling clock.
  if (watched == LastSent && !SendNow) return;
  Send(PackMidiMessage(uint8_t(status_ + channel), d1, d2));
  LastSent = watched;
}

TMidiSendPolyAftertouchPort::TMidiSendPolyAftertouchPort() : TMidiSendValuePort(0xA0, 1, 2, 2) {
  Name = "Send Poly Aftertouch";
  AddPin("Channel", "CHN", 0, 15, false);
  AddPin("Note", "NOTE", 0, 127, false);
  AddPin("Polyphonic Aftertouch", "PAT", 0, 127, false);
  AddPin("Clock", "|CLK", 0, 0, false);
  SetIsInput(false);
}

TMidiSendControlChangePort::TMidiSendControlChangePort() : TMidiSendValuePort(0xB0, 1, 2, 2) {
  Name = "Send Control Change";
  AddPin("Channel", "CHN", 0, 15, false);
  AddPin("Control", "CTL", 0, 127, false);
  AddPin("Value", "VAL", 0, 127, false);
  AddPin("Clock", "|CLK", 0, 0, false);
  SetIsInput(false);
}

// The program is both the only data byte and the watched value; the second data byte stays 0.
TMidiSendPrgChangePort::TMidiSendPrgChangePort() : TMidiSendValuePort(0xC0, 1, -1, 1) {
  Name = "Send Program Change";
  AddPin("Channel", "CHN", 0, 15, false);
  AddPin("Program", "PRG", 0, 127, false);
  AddPin("Clock", "|CLK", 0, 0, false);
  SetIsInput(false);
}

TMidiSendChannelAftertouchPort::TMidiSendChannelAftertouchPort()
    : TMidiSendValuePort(0xD0, 1, -1, 1) {
  Name = "Send Channel Aftertouch";
  AddPin("Channel", "CHN", 0, 15, false);
  AddPin("Channel Aftertouch", "CAT", 0, 127, false);
  AddPin("Clock", "|CLK", 0, 0, false);
  SetIsInput(false);
}

// Has no separate data pins: pin 1 is split by Midi14Bit, so 8192 goes out as the bytes 0 and 64.
TMidiSendPitchwheelPort::TMidiSendPitchwheelPort() : TMidiSendValuePort(0xE0, -1, -1, 1, true) {
  Name = "Send Pitchwheel";
  AddPin("Channel", "CHN", 0, 15, false);
  AddPin("Pitchwheel", "PTCH", 0, 16383, false);
  AddPin("Clock", "|CLK", 0, 0, false);
  SetIsInput(false);
}

namespace {
const char* OthersName(uint8_t type) {
  switch (type) {
    case 2: return "Song Position";
    case 3: return "Song Select";
    case 6: return "Tune Request";
    case 8: return "Timing Clock";
    case 10: return "Start";
    case 11: return "Continue";
    case 12: return "Stop";
    case 14: return "Active Sensing";
    case 15: return "System Reset";
    default: return "System";
  }
}
}  // namespace

// Starts as type 10, so the port has a name and a clock even before MakePort gives it its own
// type.
TMidiSendOthersPort::TMidiSendOthersPort() { SetMessageType(10); }

// Rebuilds the pins, as only types 2 and 3 have a value. It is added ahead of the clock, which
// keeps the value at position 0 and the clock last.
void TMidiSendOthersPort::SetMessageType(uint8_t type) {
  MessageType = type & 0x0F;
  ClearPins();
  Name = std::string("Send ") + OthersName(MessageType);
  if (MessageType == 2) AddPin("Position", "POS", 0, 0, false);
  if (MessageType == 3) AddPin("Song", "SONG", 0, 0, false);
  AddPin("Clock", "|CLK", 0, 0, false);
  SetIsInput(false);
}

// Sends on the falling clock alone; a changed value does not trigger it. Song position 300 goes
// out as 0xF2, 44, 2, because 300 is 2 * 128 + 44.
void TMidiSendOthersPort::MachEsJetzt() {
  TMidiPort::MachEsJetzt();
  if (!SendNow) return;
  uint8_t d1 = 0, d2 = 0;
  if (MessageType == 2 && Pins.size() >= 2) {
    Word w = Midi14Bit(PinValue(0));
    d1 = uint8_t(w & 0xFF);
    d2 = uint8_t(w >> 8);
  } else if (MessageType == 3 && Pins.size() >= 2) {
    d1 = MidiDataByte(PinValue(0));
  }
  Send(PackMidiMessage(uint8_t(0xF0 + MessageType), d1, d2));
}

// ---- receive ports ----

TMidiReceiveNotePort::TMidiReceiveNotePort() {
  Name = "Receive Note ON/OFF";
  SetIsInput(true);
  Direction(AddPin("ON/OFF", "ON", 0, 5, false), false);
  Direction(AddPin("Channel", "CHN", 0, 15, false), true);
  Direction(AddPin("Note", "NOTE", 0, 127, false), true);
  Direction(AddPin("Velocity", "VEL", 0, 127, false), false);
  Direction(AddPin("Clock", "|CLK", 0, 5, false), false);
  // These positions tell the base class which pins change direction with the filters and supply
  // the wanted values.
  ChannelFilterPin = 1;
  DataFilterPin = 2;
}

bool TMidiReceiveNotePort::KindMatches(uint32_t m) const {
  return (m & 0xF0) == 0x80 || (m & 0xF0) == 0x90;
}

// A Note On with velocity 0 counts as Note Off, as MIDI defines it, so ON/OFF goes to 0.
void TMidiReceiveNotePort::ApplyMessage(uint32_t m) {
  SetPin(3, Data2(m));
  SetPin(0, (m & 0xF0) == 0x90 && Data2(m) > 0 ? 5.0L : 0.0L);
  // With a filter on, the pin is an input holding the wanted value and must not be overwritten by
  // the message.
  if (!ChannelFilter) SetPin(1, m & 0x0F);
  if (!DataFilter) SetPin(2, Data1(m));
}

TMidiReceivePolyAftertouchPort::TMidiReceivePolyAftertouchPort() {
  Name = "Receive Poly Aftertouch";
  SetIsInput(true);
  Direction(AddPin("Channel", "CHN", 0, 15, false), true);
  Direction(AddPin("Note", "NOTE", 0, 127, false), true);
  Direction(AddPin("PolyAftertouch", "PAT", 0, 127, false), false);
  Direction(AddPin("Clock", "|CLK", 0, 5, false), false);
  ChannelFilterPin = 0;
  DataFilterPin = 1;
}

void TMidiReceivePolyAftertouchPort::ApplyMessage(uint32_t m) {
  if (!ChannelFilter) SetPin(0, m & 0x0F);
  if (!DataFilter) SetPin(1, Data1(m));
  SetPin(2, Data2(m));
}

TMidiReceiveControlChangePort::TMidiReceiveControlChangePort() {
  Name = "Receive Control Change";
  SetIsInput(true);
  Direction(AddPin("Channel", "CHN", 0, 15, false), true);
  Direction(AddPin("Control", "CTL", 0, 127, false), true);
  Direction(AddPin("Value", "VAL", 0, 127, false), false);
  Direction(AddPin("Clock", "|CLK", 0, 5, false), false);
  ChannelFilterPin = 0;
  DataFilterPin = 1;
}

void TMidiReceiveControlChangePort::ApplyMessage(uint32_t m) {
  if (!ChannelFilter) SetPin(0, m & 0x0F);
  if (!DataFilter) SetPin(1, Data1(m));
  SetPin(2, Data2(m));
}

// The data filter works on the program itself. With it on, the program pin is an input, and the
// clock pulse alone reports that the wanted program arrived.
TMidiReceivePrgChangePort::TMidiReceivePrgChangePort() {
  Name = "Receive Program Change";
  SetIsInput(true);
  Direction(AddPin("Channel", "CHN", 0, 15, false), true);
  Direction(AddPin("Program", "PRG", 0, 127, false), false);
  Direction(AddPin("Clock", "|CLK", 0, 5, false), false);
  ChannelFilterPin = 0;
  DataFilterPin = 1;
}

void TMidiReceivePrgChangePort::ApplyMessage(uint32_t m) {
  if (!ChannelFilter) SetPin(0, m & 0x0F);
  if (!DataFilter) SetPin(1, Data1(m));
}

TMidiReceiveChannelAftertouchPort::TMidiReceiveChannelAftertouchPort() {
  Name = "Receive Channel Aftertouch";
  SetIsInput(true);
  Direction(AddPin("Channel", "CHN", 0, 15, false), true);
  Direction(AddPin("Channel Aftertouch", "CAT", 0, 127, false), false);
  Direction(AddPin("Clock", "|CLK", 0, 5, false), false);
  ChannelFilterPin = 0;
}

void TMidiReceiveChannelAftertouchPort::ApplyMessage(uint32_t m) {
  if (!ChannelFilter) SetPin(0, m & 0x0F);
  SetPin(1, Data1(m));
}

TMidiReceivePitchwheelPort::TMidiReceivePitchwheelPort() {
  Name = "Receive Pitchwheel";
  SetIsInput(true);
  Direction(AddPin("Channel", "CHN", 0, 15, false), true);
  Direction(AddPin("Pitchwheel", "PTCH", 0, 127, false), false);
  Direction(AddPin("Clock", "|CLK", 0, 5, false), false);
  ChannelFilterPin = 0;
}

// Joins the two halves that Midi14Bit separates: data bytes 0 and 64 give 64 * 128 + 0 = 8192.
void TMidiReceivePitchwheelPort::ApplyMessage(uint32_t m) {
  if (!ChannelFilter) SetPin(0, m & 0x0F);
  SetPin(1, Data2(m) * 128 + Data1(m));
}

TMidiReceiveOthersPort::TMidiReceiveOthersPort() { SetMessageType(10); }

// Follows the pin order of the send port of the same type, with the value pin and the clock as
// block outputs.
void TMidiReceiveOthersPort::SetMessageType(uint8_t type) {
  MessageType = type & 0x0F;
  ClearPins();
  Name = std::string("Receive ") + OthersName(MessageType);
  SetIsInput(true);
  if (MessageType == 2) Direction(AddPin("Song Position", "POS", 0, 0, false), false);
  if (MessageType == 3) Direction(AddPin("Song", "SONG", 0, 0, false), false);
  Direction(AddPin("Clock", "|CLK", 0, 0, false), false);
}

// Types other than 2 and 3 carry no value; for them the clock pulse from the base step is the
// whole result.
void TMidiReceiveOthersPort::ApplyMessage(uint32_t m) {
  if (MessageType == 2 && Pins.size() >= 2) SetPin(0, Data2(m) * 128 + Data1(m));
  if (MessageType == 3 && Pins.size() >= 2) SetPin(0, Data1(m));
}

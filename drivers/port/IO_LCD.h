#pragma once
// A character LCD module (8-bit bus: data lines, register select, read/write, enable) on a
// parallel port, plus a backlight line. 256 screens of inserts (hardware/LCD_Screens.h); eight
// screen-select pins choose the one shown, eight string-capable inputs feed the inserts.
//
// The display is never written directly: every change of a visible line becomes bus operations
// in a first-in first-out queue, and one queued operation is carried out per step, waiting its
// delay with the busy wait (which keeps the board stepping). The control port's pins mirror the
// bus as it is driven, so a circuit (or a test) sees the sequence even without a port.
//
// Wiring (registers from BaseAddress): data lines on the data register +0; on the control
// register +2 (read, one bit changed, written back): E bit 0 (1 clears it), R/W bit 1 (1
// clears it), RS bit 2 (1 sets it), backlight bit 3 (on clears it). Below address 256 nothing
// is accessed.
#include <array>
#include <memory>
#include <vector>

#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"
#include "hardware/LCD_Screens.h"

struct TOutputCommand {
  enum TKind : uint8_t { E = 0, RS = 1, RW = 2, Data = 3 };
  uint8_t Kind = E;
  uint8_t Value = 0;  // line level 0/1, or the data byte
  int DelayMs = 0;
};

class TLCDControlPort : public TDInPort {
public:
  TLCDControlPort();
  void MachEsJetzt() override;
  void SimStart() override;

  uint8_t DisplayType = 11;  // 4x16
  uint8_t Backlight = 0;
  // The text last written to each display line.
  std::array<std::string, kLcdLineCount> ShownLines;
  // Set while the stop works the queue off: the waits then only wait.
  bool Draining = false;

  // ---- the queue (each only appends) ----
  void QueueCommand(uint8_t kind, uint8_t value, int delayMs);
  void PulseEnable();
  void WriteByte(uint8_t b, int delayMs);
  void SetAddress(uint8_t address);
  void WriteText(const std::string& s);
  void InitDisplay();
  size_t QueuedCount() const { return queue_.size() - head_; }
  const TOutputCommand& Queued(size_t i) const { return queue_[head_ + i]; }
  void ClearQueue();

  // Writes the visible lines of `screen` that differ from what the display shows.
  void RenderScreen(TLCDScreen& screen);

private:
  void SetControlBit(uint8_t mask, bool set);
  // Kept with its capacity, so queueing in a step allocates nothing once it has grown.
  std::vector<TOutputCommand> queue_;
  size_t head_ = 0;
};

class TLCDSelectScreenPort : public TDOutPort {
public:
  TLCDSelectScreenPort();
};

class TLCDAnalogPort : public TDOutPort {
public:
  TLCDAnalogPort();
};

class TLCD : public TIOInterface {
public:
  static const TDeviceClass Row;
  static constexpr int kScreens = 256;

  TLCD();
  ~TLCD() override;

  TLCDControlPort& Control() const { return *control_; }
  TLCDSelectScreenPort& Select() const { return *select_; }
  TLCDAnalogPort& Analog() const { return *analog_; }

  std::array<std::unique_ptr<TLCDScreen>, kScreens> Screens;
  int EditScreen = 0;
  bool ClearOnStop = false;

  void MachEsJetzt() override;
  void SimStart() override;
  void SimStop() override;
  void RecordFields(TRecordFields& f) override;
  int SetPortAccess() override;
  std::unique_ptr<TPropDialog> CreateKonfigDialog() override;
  void getKonfigData() override;
  void setKonfigData() override;

  // Display address of line n (1..4) of a display type.
  static uint8_t LineAddress(uint8_t displayType, int line);

private:
  void Bind(bool on);
  TLCDControlPort* control_;
  TLCDSelectScreenPort* select_;
  TLCDAnalogPort* analog_;
};

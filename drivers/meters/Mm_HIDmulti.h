#pragma once
// Meter parsers on a USB human-interface device: they poll the open HID handle every 200 ms,
// reassemble the meter's frame from the input reports and decode it into channel values and a
// display text, as the serial meters do.
//
// Three parsers read meters on a USB-to-serial HID cable (each report carries up to seven of the
// meter's serial bytes, their count in byte 1): VC 820/840 frames decode like the serial VC 820,
// VC 920/940/960 frames like the serial VC 9x0, and the VC1008 has its own text frame. The
// M-3890D has a native HID interface with three displays.
//
// Everything runs on the GUI thread: the owner services the poll timer in every step.
#include <memory>
#include <string>

#include "drivers/meters/Mm_multi.h"

class THIDMultimeter : public TMultimeter {
public:
  explicit THIDMultimeter(int type) : Type(type) {
    Timer.Interval = 200;
    Timer.OnTimer = [this] { PollTimer(); };
    Timer.SetEnabled(true);
  }
  int Type;
  int Handle = -1;  // the open HID device, -1 when closed
  TMMTimer Timer;
  std::string Frame;

  // One poll: the request (where the meter needs one), then the reports that came.
  virtual void PollTimer() {
    SendRequest();
    ReadReport();
  }
  virtual void ParseFrame();
  virtual void SendRequest() {}
  virtual void ReadReport() {}
  // At start: the cable's line settings.
  virtual void InitDevice() {}

protected:
  // One input report into buf (byte 0 the report ID): its length, 0 or less when none came.
  int ReadOne(uint8_t* buf, size_t size);
  bool WriteOutput(const uint8_t* data, size_t size);
  bool SendFeature(const uint8_t* data, size_t size);
};

// The parsers on the HID cable: the meter's bytes out of the reports, the data valid for 20
// polls after each frame.
class THIDCableMeter : public THIDMultimeter {
public:
  using THIDMultimeter::THIDMultimeter;
  uint8_t ValidCountdown = 0;
  void SendRequest() override;
  void ReadReport() override;
  void InitDevice() override;
  // Takes the meter bytes of one report (byte 0 the report ID, byte 1 the count).
  void TakeReport(const uint8_t* report, size_t length);

protected:
  // After each byte appended to Frame: the parser's end-of-frame rule.
  virtual void ByteAppended(uint8_t b) = 0;
  // The rate word the cable's feature report carries (the cable's own figure for the 2400-baud
  // meters).
  virtual uint32_t CableBaud() const { return 0x0918; }
};

class TVC8x0USB : public THIDCableMeter {
public:
  explicit TVC8x0USB(int type);
  void ParseFrame() override;

protected:
  void ByteAppended(uint8_t b) override;
};

class TVC9x0USB : public THIDCableMeter {
public:
  explicit TVC9x0USB(int type);
  void ParseFrame() override;

protected:
  void ByteAppended(uint8_t b) override;
};

class TVC1008 : public THIDCableMeter {
public:
  explicit TVC1008(int type);
  void SendRequest() override;
  void ParseFrame() override;
  int OverloadCount = 0, LastPointPos = 0, SettleCount = 0;

protected:
  void ByteAppended(uint8_t b) override;
  uint32_t CableBaud() const override { return 9600; }
};

class TMetexHID : public THIDMultimeter {
public:
  explicit TMetexHID(int type);
  void SendRequest() override;
  void ReadReport() override;
  void ParseFrame() override;
};

// The parser of an HID meter type (0 M-3890D, 1 VC 9x0, 2 VC 8x0, 3 VC1008); nil for another.
std::unique_ptr<THIDMultimeter> CreateHidMeterParser(int type);

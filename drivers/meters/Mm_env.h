#pragma once
// Environmental instruments and laboratory scales: every frame is readable text, and the
// parsers cut fixed character ranges out of it (positions from 1 in the comments).
//
//   THygrometer8711  (type 10)      humidity before "%" in 8..15, temperature before C/F in 1..9
//   TAnemometer8903  (9)            a number in 9..16; a number and a prefix letter in 1..7
//   TThermometer8851 (16, 18)       channel 1 in 1..9, channel 2 in 10..23, each with C or F
//   TManometer82xxx  (17)           the first number of the frame
//   TSartoriusWaage  (12)           sign 1, number 3..10, unit 12..13 (a unit means stable)
// The numbers are taken as the instrument shows them (no prefix except the anemometer's
// channel 2), cut to 8 characters. A frame with control characters in it is line noise and
// decodes nothing: the values stay as they were (the bytes still count as data, as for every
// meter).
#include "drivers/meters/Mm_srial.h"

class THygrometer8711 : public TSerialMultimeter {
public:
  explicit THygrometer8711(int type) : TSerialMultimeter(type) {}
  bool ParseFrame() override;
};

class TAnemometer8903 : public TSerialMultimeter {
public:
  explicit TAnemometer8903(int type) : TSerialMultimeter(type) {}
  bool ParseFrame() override;
};

class TThermometer8851 : public TSerialMultimeter {
public:
  explicit TThermometer8851(int type) : TSerialMultimeter(type) {}
  bool ParseFrame() override;
};

class TManometer82xxx : public TSerialMultimeter {
public:
  explicit TManometer82xxx(int type) : TSerialMultimeter(type) {}
  bool ParseFrame() override;
};

class TSartoriusWaage : public TSerialMultimeter {
public:
  explicit TSartoriusWaage(int type);
  // Asks once more after opening: the scale may have missed the request sent before it was ready.
  void SetComPort(int n) override;
  void SetKanalAnz(int n) override;
  bool ParseFrame() override;
};

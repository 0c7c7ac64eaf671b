#pragma once
// PMD-1208LS, PMD-1208FS and PMD-1408FS: analog inputs as eight single-ended or four
// differential channels (a range per differential channel), two analog outputs, digital ports
// A and B and an event counter. The three differ in name, prefix and the outputs' range code.
#include "drivers/libraries/UniLab.h"

// The analog inputs of the PMD-1208 family and the PMD-1008: 8 single-ended or 4 differential
// channels of 12 bits. `EngUnits`: the count is converted by the library (PMD-1208 family),
// otherwise over the pin's range.
class TULDiffAInPort : public TIOPort {
public:
  explicit TULDiffAInPort(bool engUnits);
  void SetDiffInputs(bool differential);
  void MachEsJetzt() override;
  bool EngUnits;
};

// Both analog outputs through the library's conversion, every step.
class TPMD1208LS_AOutPort : public TIOPort {
public:
  explicit TPMD1208LS_AOutPort(int rangeCode = 101);
  void MachEsJetzt() override;
  int RangeCode;
};

// A module whose analog inputs switch between single-ended and differential (the PMD-1208
// family and the PMD-1008): the mode row, the range dialog of the differential channels and the
// mode at the head of the device record.
class TULModeDevice : public TUniLabDevice {
public:
  TULModeDevice(const TDeviceClass& row, const char* directionLetters);
  void getKonfigData() override;
  void RecordFields(TRecordFields& f) override;
  int ConfigurePin(TPin& pin) override;
  static const TFieldTable<TULModeDevice>& Fields();

  // Stores the mode and applies it (pins and module) at once.
  void SetDifferential(bool value);
  bool Differential = false;

private:
  const char* letters_;
};

class TPMD1208LS : public TULModeDevice {
public:
  static const TDeviceClass Row;
  TPMD1208LS();
  void ApplyBoardConfig() override;
  TIOPort* DirectionPort(char letter) override;

protected:
  TPMD1208LS(const TDeviceClass& row, int outputRangeCode);
  TULDiffAInPort* AIn;
  TULBytePort *PortA, *PortB;
};

class TPMD1208FS : public TPMD1208LS {
public:
  static const TDeviceClass Row;
  TPMD1208FS();

protected:
  explicit TPMD1208FS(const TDeviceClass& row);
};

class TPMD1408FS : public TPMD1208FS {
public:
  static const TDeviceClass Row;
  TPMD1408FS();
};

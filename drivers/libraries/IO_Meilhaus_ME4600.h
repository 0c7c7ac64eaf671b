#pragma once
// The Meilhaus ME-4600 card on "ME4000.dll": 1 to 32 analogue inputs with range, polarity and
// input mode per channel, four analogue outputs of +/-10 V and four 8-bit digital ports whose
// direction is chosen per port.
#include <cstdint>

#include "drivers/libraries/Meilhaus.h"
#include "hardware/DeviceClass.h"

class TPinEdit;

class TME4600AInPort : public TAInPort {
public:
  TME4600AInPort();
  void SetChannelCount(int n);
  void SimStart() override;
  void MachEsJetzt() override;
  // The library's range and mode codes of a channel's settings.
  static int32_t RangeCode(const TPin& pin);
  static int32_t ModeCode(const TPin& pin);
};

class TME4600AOutPort : public TAOutPort {
public:
  TME4600AOutPort();
  void SimStart() override;
  void MachEsJetzt() override;
};

class TME4600DPort : public TIOPort {
public:
  explicit TME4600DPort(char letter);
  void SelectPort(char letter);
  void SetDirection(int d);
  static const TFieldTable<TME4600DPort>& Fields();
  void RecordFields(TRecordFields& f) override;
  void SimStart() override;
  void MachEsJetzt() override;
  char PortLetter = 'A';
  int Direction = 0;  // 0 input, 1 output
  int32_t LastWritten = 0;
  int PortNumber = 0;
};

class TME4600 : public TIOInterface {
public:
  static const TDeviceClass Row;
  TME4600();
  static const TFieldTable<TME4600>& Fields();
  void getKonfigData() override;
  void SimStart() override;

  void SetChannelCount(int n);
  void DialogChanged();
  // The channel dialog of an analogue input; mrOk or mrCancel.
  int ConfigureChannelDialog(TPin& pin);
  // The pin editor's range line of an analogue input channel.
  static std::string ChannelSettingsText(const TPin& pin);
  void ShowChannelSettings(TPinEdit& e);

  TME4600AInPort* AIn = nullptr;
  TME4600AOutPort* AOut = nullptr;
  TME4600DPort* DPorts[4] = {};
};

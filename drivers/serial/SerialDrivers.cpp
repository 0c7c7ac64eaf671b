#include "drivers/serial/SerialDrivers.h"

#include "drivers/serial/IO_Com_D.h"
#include "drivers/serial/IO_CounterThermometer.h"
#include "drivers/serial/IO_ELV_Framed.h"
#include "drivers/serial/IO_FT_Intelligent.h"
#include "drivers/serial/IO_HTronic.h"
#include "drivers/serial/IO_IO88.h"
#include "drivers/serial/IO_KolterUSB.h"
#include "drivers/serial/IO_LTC2400.h"
#include "drivers/serial/IO_M232.h"
#include "drivers/serial/IO_PowerSupply.h"
#include "drivers/serial/IO_Ravar_USB_IO24.h"
#include "drivers/serial/Io_K8056.h"
#include "drivers/serial/Io_relse.h"
#include "drivers/serial/Io_sios_clab.h"
#include "drivers/serial/io_DLP.h"
#include "drivers/serial/io_brixel.h"
#include "drivers/serial/io_chromoflex.h"

std::span<const TDeviceClass* const> SerialDriverTable() {
  static const TDeviceClass* const rows[] = {
      &TK8056::Row,
      &TVoltcraft_Digi35CPU::Row, &TMotech_LPS305::Row,
      &TVoltcraft_MXG9810A::Row, &TP500::Row,
      &TM232::Row, &TIO88::Row, &TRavar_USB_IO24::Row,
      &THTronic_USB_Modul::Row, &THTronic_BT_Modul::Row, &THTronic_HB628::Row, &THTronic_HB627::Row,
      &TDLP_IOR4::Row, &TDLP_IO8::Row,
      &TBrixelRelais::Row, &TBrixelFreq::Row,
      &TCSI7002::Row, &TELVInterface::Row,
      &TSios::Row, &TCompuLab::Row,
      &TCOM_D::Row, &TLTC2400::Row, &TSerRelais::Row, &TChromoFlex::Row,
      &TFT_Intelligent::Row, &TFT_IntelligentExtension::Row,
      &TOpto4In::Row, &TOpto4Out::Row, &TMini_Proto::Row, &TMini_IO::Row, &TMini_DAC::Row, &TMini_Counter::Row,
  };
  return rows;
}

void RegisterSerialDrivers(TDeviceClassRegistry& registry) { registry.Register(SerialDriverTable()); }

/*
 * Collects the device rows of the serial drivers in one table and hands that table to a registry.
 * The includes bring in the classes whose static Row members are listed, so a new driver needs
 * both its header here and an entry in the table. Nothing is registered until
 * RegisterSerialDrivers is called.
 */
#include "drivers/serial/SerialDrivers.h"

#include "drivers/serial/IO_ComLineAdc.h"
#include "drivers/serial/IO_Com_D.h"
#include "drivers/serial/IO_CounterThermometer.h"
#include "drivers/serial/IO_ELV_Framed.h"
#include "drivers/serial/IO_FT_Intelligent.h"
#include "drivers/serial/IO_HTronic.h"
#include "drivers/serial/IO_HygroSens.h"
#include "drivers/serial/IO_IO88.h"
#include "drivers/serial/IO_KolterUSB.h"
#include "drivers/serial/IO_LTC2400.h"
#include "drivers/serial/IO_M232.h"
#include "drivers/serial/IO_PowerSupply.h"
#include "drivers/serial/IO_VModul.h"
#include "drivers/serial/IO_Ravar_USB_IO24.h"
#include "drivers/serial/IO_Wettersensor.h"
#include "drivers/serial/Io_K8056.h"
#include "drivers/serial/Io_relse.h"
#include "drivers/serial/Io_Voltcraft_AN80.h"
#include "drivers/serial/Io_Voltcraft_IR365RF.h"
#include "drivers/serial/Io_Voltcraft_LCR_4080.h"
#include "drivers/serial/Io_sios_clab.h"
#include "drivers/serial/io_DLP.h"
#include "drivers/serial/io_ELV_SLA1.h"
#include "drivers/serial/io_IBP.h"
#include "drivers/serial/io_User.h"
#include "drivers/serial/io_brixel.h"
#include "drivers/serial/io_chromoflex.h"

std::span<const TDeviceClass* const> SerialDriverTable() {
  // Static storage keeps the array alive after the return; the span only points to it. The entries
  // are addresses, so building the table reads no row, which matters because the order in which
  // statics of different source files are constructed is not fixed.
  static const TDeviceClass* const rows[] = {
      &TK8056::Row,
      &TVoltcraft_Digi35CPU::Row,
      &TMotech_LPS305::Row,
      &TVoltcraft_MXG9810A::Row,
      &TP500::Row,
      &TM232::Row,
      &TIO88::Row,
      &TRavar_USB_IO24::Row,
      &THTronic_USB_Modul::Row,
      &THTronic_BT_Modul::Row,
      &THTronic_HB628::Row,
      &THTronic_HB627::Row,
      &TDLP_IOR4::Row,
      &TDLP_IO8::Row,
      &TBrixelRelais::Row,
      &TBrixelFreq::Row,
      &TCSI7002::Row,
      &TELVInterface::Row,
      &TSios::Row,
      &TCompuLab::Row,
      &TCOM_D::Row,
      &TLTC2400::Row,
      &TSerRelais::Row,
      &TChromoFlex::Row,
      &TFT_Intelligent::Row,
      &TFT_IntelligentExtension::Row,
      &TOpto4In::Row,
      &TOpto4Out::Row,
      &TMini_Proto::Row,
      &TMini_IO::Row,
      &TMini_DAC::Row,
      &TMini_Counter::Row,
      &TWettersensor::Row,
      &THT_Wetter::Row,
      &THT_Temp16::Row,
      &THT_Feuchte::Row,
      &TUserInterface::Row,
      &TIBP::Row,
      &TELV_SLA1::Row,
      &TAN80::Row,
      &TIR365RF::Row,
      &TLCR4080::Row,
      &TSerai812::Row,
      &TSerai812_API::Row,
      &TSerai610::Row,
      &TSerai610_API::Row,
      &TSerai18::Row,
      &TSerai18_API::Row,
      &TADS12::Row,
      &TADS12_API::Row,
      &T8KanalInterface::Row,
      &T8KanalInterface_API::Row,
      &TVModul::Row,
      &TVModulUSB::Row,
      &TxcomUSB::Row,
      &TVModulAD::Row,
      &TVModulADUSB::Row,
      &TMini_AD::Row,
  };
  // The span takes its length from the array, so adding or removing an entry needs no count to be
  // changed.
  return rows;
}

// Passes the whole table in one call. A class left out of the table is not registered here, even
// though its code is linked in.
void RegisterSerialDrivers(TDeviceClassRegistry& registry) {
  registry.Register(SerialDriverTable());
}

/*
 * Operates a USB card whose type decides whether its eight channels are relay outputs or
 * opto-coupler inputs. Choosing a type rebuilds the pins. The start opens the card and copies its
 * handle to the port, whose step does nothing while that handle is 0. The stop resets the pins
 * first and closes the card last. In the circuit record, type and card number share the one
 * address field.
 */
#include "drivers/libraries/io_Quancom_USBREL8.h"

#include <exception>

#include "drivers/libraries/VendorLibraries.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
TVendorLibrary& Lib() { return VendorLibrary(TVendorLib::QLib32); }
// Types 2 and 3 are the input cards; other values are treated as relay cards.
bool IsOpto(int type) { return type == 2 || type == 3; }
constexpr double kPauseMs = 10.0;
}  // namespace

TQuancom_USBREL8_DOutPort::TQuancom_USBREL8_DOutPort() { SetCardType(0); }

void TQuancom_USBREL8_DOutPort::SetCardType(int type) {
  CardType = type;
  // The old pins go before eight new ones are added, so repeated calls never pile them up.
  ClearPins();
  bool opto = IsOpto(type);
  Name = opto ? "Opto IN" : Translate("Relais");
  for (int n = 1; n <= 8; ++n) {
    std::string num = std::to_string(n);
    AddPin((opto ? std::string("Opto IN") : Translate("Relais")) + num, (opto ? "IN" : "R") + num,
           0, 5.0L, false);
  }
  SetIsInput(opto);
}

void TQuancom_USBREL8_DOutPort::MachEsJetzt() {
  if (CardHandle == 0 || !Lib().LibraryLoaded()) return;
  if (IsOpto(CardType)) {
    // A failed call counts as 0, which shows the eight inputs as low.
    uint32_t bits = Lib().Call(dll::qlib::QAPIExtReadDI8, CardHandle, 0, 0).value_or(0);
    SetPinsFromBits16(Word(bits));
    Delay(kPauseMs);
    return;
  }
  Word bits = GetPinBits16();
  // An unchanged pattern returns before both the write and the pause.
  if (bits == LastBits) return;
  LastBits = bits;
  Lib().Call(dll::qlib::QAPIExtWriteDO8, CardHandle, 0, bits, 0);
  Delay(kPauseMs);
}

// Without an open card the pins keep their levels. On an input card the closing step reads the
// inputs instead of writing.
void TQuancom_USBREL8_DOutPort::ResetPins() {
  if (CardHandle == 0) return;
  TIOPort::ResetPins();
  MachEsJetzt();  // a relay card switches every relay off at once
}

const TDeviceClass TQuancom_USBREL8::Row{
    .Name = "TQuancom_USBREL8",
    .TypeName = {"Quancom"},
    .LibraryPage = "relais.bib",
    .Prefix = "QCOM",
    .Label = {"Quancom"},
    .DeviceName = {"Quancom"},
    .HelpContext = 37000,
    .Create = &ConstructDevice<TQuancom_USBREL8>,
    .Library = TVendorLib::QLib32,
    .LibraryGuard = TLibraryGuard::ShowAnyway,
    .LibraryCaption = "Quancom",
};

TQuancom_USBREL8::TQuancom_USBREL8() : TIOInterface(Row) {
  Lib().Load();
  port_ = &AddPort<TQuancom_USBREL8_DOutPort>();
  SetCardType(0);
  BaseAddress = 0;
}

uint32_t TQuancom_USBREL8::CardIdOfType(int type) {
  // The position is the card type, in the same order as the type list of the dialog.
  static constexpr uint32_t kIds[] = {0x40, 0x43, 0x41, 0x44};
  return type >= 0 && type <= 3 ? kIds[type] : 0;
}

void TQuancom_USBREL8::SetCardType(int type) {
  CardType = type;
  port_->SetCardType(type);
}

void TQuancom_USBREL8::RecordFields(TRecordFields& f) {
  // The base-address field carries the card type in its high byte.
  Word card = BaseAddress;
  // Type 2 with card 3 is stored as 0x0203. The packed value exists only during the write; the
  // plain card number is put back right after it.
  if (f.Writing()) BaseAddress = Word(((CardType & 0xFF) << 8) | (card & 0xFF));
  TIOInterface::RecordFields(f);
  if (f.Writing()) {
    BaseAddress = card;
    return;
  }
  if (f.Reading()) {
    Word packed = BaseAddress;
    // From 0x0203 this takes type 2 and the next line card 3. The port then needs the plain
    // number, hence the propagation.
    SetCardType(packed >> 8);
    BaseAddress = packed & 0xFF;
    PropagateBaseAddress();
  }
}

// The card number is the address; the type changes the pin layout, so it is offered only while
// the circuit is edited.
const TFieldTable<TQuancom_USBREL8>& TQuancom_USBREL8::Fields() {
  using F = TFieldOf<TQuancom_USBREL8>;
  using T = TQuancom_USBREL8;
  static const TFieldTable<T> table{
      AddressField<T>().ComboRow(
          "Karte",
          [] {
            std::vector<std::string> cards;
            // The list position is the card number, 0 to 3.
            for (int n = 0; n <= 3; ++n)
              cards.push_back(Translate("Karte") + " #" + std::to_string(n));
            return cards;
          },
          120),
      // The type changes the pin layout: offered only while the circuit is edited.
      F::DialogOnly("CardType", &T::CardType, &T::SetCardType)
          .If([](const T& d) { return !d.RuntimeMode && !d.StandaloneMode; })
          .ComboRow(
              "Typ",
              [] {
                // The order is fixed: the position is stored as CardType and selects the
                // identifier used to open the card.
                return std::vector<std::string>{"USBREL8", "USBREL8LC", "USBOPTO8", "USBOPTO8LC"};
              },
              120),
  };
  return table;
}

void TQuancom_USBREL8::SimStart() {
  // The handle stays 0 if the library, its open function or the card type's identifier is missing.
  // The device still starts, but its port then skips the steps.
  CardHandle = 0;
  if (LoadLibraryOrWarn())
    if (auto open = Lib().Fn(dll::qlib::QAPIExtOpenCard))
      if (uint32_t id = CardIdOfType(CardType)) CardHandle = open(id, BaseAddress);
  // Passed on before the base class starts, so the port has the current handle from the beginning.
  port_->CardHandle = CardHandle;
  TIOInterface::SimStart();
}

void TQuancom_USBREL8::SimStop() {
  // A failing write still lets the card close; the failure is reported afterwards.
  std::exception_ptr failed;
  try {
    ResetPins();  // relays off while the card is still open
  } catch (...) {
    failed = std::current_exception();
  }
  TIOInterface::SimStop();
  // The number is kept locally and both copies are zeroed before the close, so no later step can
  // use a closed handle.
  uint32_t handle = CardHandle;
  CardHandle = 0;
  port_->CardHandle = 0;
  if (Lib().LibraryLoaded() && handle != 0) Lib().Call(dll::qlib::QAPIExtCloseCard, handle);
  if (failed) std::rethrow_exception(failed);
}

void TQuancom_USBREL8::WriteIni(TIniFile& ini, const std::string& section) {
  // The card type is not written here; name and card number are.
  ini.WriteString(section, "Name", Name);
  ini.WriteString(section, "Device", HexWord(BaseAddress));
}

void TQuancom_USBREL8::ReadIni(TIniFile& ini, const std::string& section) {
  // A missing entry gives card 0.
  SetAddress(HexToWord(ini.ReadString(section, "Device", "0000")));
}

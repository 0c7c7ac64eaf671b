/*
 * Keeps the channels of one port as editable text rows and carries the texts back into the
 * channels when the user moves on. A typed description first changes only the grid; clicking a row
 * or a port stores the grid into the port at PortIndex before anything new is shown, and closing
 * the dialog clicks once more for the same reason. PortIndex and SelectedRow therefore describe
 * what the grid holds and may move only after that store. TPinPortDlg wraps the one shared editor,
 * which works directly on ports it does not own.
 */
#include "hardware/Pin_edit.h"
#include "services/Desktop.h"

#include <cerrno>
#include <cstdlib>

#include "hardware/Io_ports.h"
#include "platform/Locale.h"
#include "services/DecimalText.h"
#include "services/Props.h"
#include "services/Translate.h"

namespace {
// The general format of the range texts (15 significant digits), with the user's separator.
std::string FloatToStr(Extended x) {
  std::string s = GeneralText(x, 15, 0);
  char sep = LocaleInfo().DecimalSeparator;
  for (char& c : s)
    if (c == '.') c = sep;
  return s;
}

// A decimal number written with the user's separator; false when the text is none.
bool StrToFloat(const std::string& text, Extended& out) {
  std::string s = text;
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  while (!s.empty() && s.back() == ' ') s.pop_back();
  if (s.empty()) return false;
  char sep = LocaleInfo().DecimalSeparator;
  // With a comma as separator "2,5" becomes "2.5" for strtold, while a typed "2.5" is refused.
  for (char& c : s) {
    if (c == sep) c = '.';
    else if (c == '.' && sep != '.') return false;
  }
  // Only digits, one sign, one point and an exponent.
  for (char c : s)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E'))
      return false;
  // strtold reports overflow through errno, so an older value must be cleared first. The end
  // pointer catches what the character test lets through: "1-2" stops at the minus and is refused.
  errno = 0;
  char* end = nullptr;
  long double v = std::strtold(s.c_str(), &end);
  if (!end || *end != '\0' || errno == ERANGE) return false;
  out = v;
  return true;
}

}  // namespace

// ---- the editor ---------------------------------------------------------------------------

TPinEdit::TPinEdit() { TranslateCaptions(); }

void TPinEdit::TranslateCaptions() {
  // The header row is created once; later calls replace only row 0, so a language change leaves
  // the channel rows alone.
  if (Cells.empty()) Cells.push_back({"", ""});
  Cells[0] = {ByLanguage("Anschluss", "Connection", "Connexion"),
              ByLanguage("Beschreibung", "Comment", "Commentaire")};
  ConfigureCaption =
      ProgramSettings().CurrentLanguage == 0 ? "&Konfigurieren..." : "&Configuration...";
}

void TPinEdit::Changed() {
  if (OnChanged) OnChanged();
}

void TPinEdit::SetPortliste(std::vector<TIOPort*> ports) {
  Portliste = std::move(ports);
  PortListItems.clear();
  for (TIOPort* p : Portliste) PortListItems.push_back(p->Name);
  PortListIndex = Portliste.empty() ? -1 : 0;
  PortIndex = 0;
  if (!Portliste.empty()) ShowPort(*Portliste[0]);
  Changed();
}

// Overwrites the grid without storing it, so callers must save edits first. A port with two
// channels gives three rows: the header, channel 0 in row 1 and channel 1 in row 2.
void TPinEdit::ShowPort(TIOPort& port) {
  size_t n = port.Pins.size();
  GridEnabled = n > 0;
  Cells.resize(n + 1);
  for (size_t k = 0; k < n; ++k) Cells[k + 1] = {port.Pins[k]->ShortName, port.Pins[k]->Name};
  if (n == 0) {
    CurrentPin = nullptr;
    ShowPin(nullptr);
    SelectedRow = -1;
  } else {
    // During a port change PortIndex still names the old port here. With SelectedRow at -1, a
    // GridClick made from OnPinSelect does not store the new rows into that port.
    SelectedRow = -1;
    GridRow = 1;
    ShowPin(port.Pins[0].get());
    SelectedRow = 0;
  }
  Changed();
}

void TPinEdit::ShowPin(TPin* pin) {
  CurrentPin = pin;
  if (pin) {
    PinBoxVisible = true;
    PinBoxCaption = pin->Name + " [" + pin->ShortName + "]";
    ConfigureEnabled = pin->RangeEditable;
    if (pin->RangeEditable) {
      const char* dir = pin->IsOutput == 0 ? ByLanguage("(Eingang)", "(input)",
                                                        "(Entr\xE9"
                                                        "e)")
                                           : ByLanguage("(Ausgang)", "(output)", "(Sortie)");
      RangeLabel = FloatToStr(pin->RangeMin) + " ... " + FloatToStr(pin->RangeMax) + " " + dir;
    } else {
      RangeLabel.clear();
    }
  } else {
    PinBoxVisible = false;
    PinBoxCaption.clear();
    ConfigureEnabled = false;
  }
  // Also runs when no channel is shown, so handlers must expect a null CurrentPin.
  if (OnPinSelect) OnPinSelect(*this);
  Changed();
}

// The grid must hold this port's rows; the loop ends at the shorter of the two.
void TPinEdit::StorePinNames(TIOPort& port) {
  for (size_t k = 0; k < port.Pins.size() && k + 1 < Cells.size(); ++k)
    port.Pins[k]->Name = Cells[k + 1][1];
}

void TPinEdit::EditDescription(int row, const std::string& text) {
  if (row < 1 || (size_t)row >= Cells.size() || !GridEnabled) return;
  Cells[(size_t)row][1] = text;
  Changed();
}

void TPinEdit::SelectRow(int row) {
  if (row < 1 || (size_t)row >= Cells.size()) return;
  GridRow = row;
  GridClick();
}

void TPinEdit::GridClick() {
  if (PortIndex < 0 || (size_t)PortIndex >= Portliste.size()) return;
  TIOPort& port = *Portliste[(size_t)PortIndex];
  // Stored before ShowPin, which builds the box caption from pin->Name and so picks up a
  // description just typed.
  if (SelectedRow >= 0) StorePinNames(port);
  int k = GridRow - 1;
  ShowPin(k >= 0 && (size_t)k < port.Pins.size() ? port.Pins[(size_t)k].get() : nullptr);
  SelectedRow = k;
}

void TPinEdit::SelectPort(int index) {
  if (index < 0 || (size_t)index >= Portliste.size()) return;
  PortListIndex = index;
  PortListClick();
}

void TPinEdit::PortListClick() {
  if (PortListIndex < 0 || (size_t)PortListIndex >= Portliste.size()) return;
  // The old port is saved while the grid still holds its rows; PortIndex moves only after ShowPort
  // has replaced them.
  if (PortIndex >= 0 && (size_t)PortIndex < Portliste.size())
    StorePinNames(*Portliste[(size_t)PortIndex]);
  ShowPort(*Portliste[(size_t)PortListIndex]);
  PortIndex = PortListIndex;
}

void TPinEdit::ConfigureBtnClick() {
  if (OnConfigurePin) {
    OnConfigurePin(*this);
    if (OnPinSelect) OnPinSelect(*this);
    return;
  }
  if (!CurrentPin) return;
  std::unique_ptr<TPropDialog> dlg = NewPropDialog();
  dlg->SetHelpContext(0);
  dlg->SetCaption(CurrentPin->Name);
  dlg->SetPinButtonVisible(false);
  std::string lower = FloatToStr(CurrentPin->RangeMin);
  std::string upper = FloatToStr(CurrentPin->RangeMax);
  dlg->Sheet().AddRangeProp(Translate("Bereich") + " [min/max]", lower, upper);
  if (dlg->ShowModal() == mrOk) {
    Extended lo = 0, hi = 0;
    // The sheet has put the user's texts into lower and upper. If either is no number, both limits
    // are replaced: "1" and "abc" give 0 ... 5.
    if (StrToFloat(lower, lo) && StrToFloat(upper, hi)) {
      CurrentPin->RangeMin = lo;
      CurrentPin->RangeMax = hi;
    } else {
      CurrentPin->RangeMin = 0;
      CurrentPin->RangeMax = 5.0L;
    }
  }
  ShowPin(CurrentPin);
}

// ---- the dialog ---------------------------------------------------------------------------

TPinPortDlg::TPinPortDlg() { FormCreate(); }

void TPinPortDlg::FormCreate() {
  CancelCaption = ByLanguage("&Abbrechen", "&Cancel", "&Annuler");
  PinEdit.TranslateCaptions();
}

void TPinPortDlg::FormShow() {
  if (PinEdit.Portliste.empty()) return;
  PinEdit.SelectPort(0);
}

void TPinPortDlg::FormClose() { PinEdit.GridClick(); }

int TPinPortDlg::ShowModal() {
  FormShow();
  int result = Desktop().RunDialog(*this, mrCancel);
  FormClose();
  return result;
}

void TPinPortDlg::ClearHandlers() {
  PinEdit.OnConfigurePin = nullptr;
  PinEdit.OnPinSelect = nullptr;
  // The ports belong to the device, which may go with its dialog.
  PinEdit.Portliste.clear();
  PinEdit.CurrentPin = nullptr;
}

TPinPortDlg& PinPortDlg() {
  static TPinPortDlg dlg;
  return dlg;
}

void ShowPinPortDialog(const std::string& caption) {
  TPinPortDlg& dlg = PinPortDlg();
  dlg.Caption = caption;
  dlg.ShowModal();
}

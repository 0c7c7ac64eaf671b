/*
 * The receive blocks work by events: each enters itself in one shared list, DispatchHotkeyBlocks
 * passes panel keys to the listed hotkeys, and their callbacks set the output directly. The send
 * and activation blocks work by polling: Calculate compares the input with the remembered level
 * and calls the front-panel window on an edge. Both hotkey blocks share the dialog and store their
 * hotkey under the same record prefix.
 */
#include "blocks/panel/BT_Hotkeys.h"

#include <algorithm>

#include "blocks/BlockDrawing.h"
#include "core/BlockDialog.h"
#include "panel/framework/FrontplModel.h"
#include "services/Props.h"
#include "services/FieldBinding.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
constexpr const char* kSend[] = {"|SND"};
constexpr const char* kClock[] = {"|CLK"};
constexpr const char* kNoName[] = {""};

void PaintSymbol(TCanvas& canvas, const TIOBauteil& b, int height, const char* text) {
  blockdraw::Text(canvas, b.Selected ? clRed : clBlack, height, blockdraw::CentreX(b.BodyRect) - 30,
                  blockdraw::CentreY(b.BodyRect) - 34, text);
}

std::vector<TBTHotkey_Empfangen*>& ReceiveList() {
  // Made by the first block and never freed: blocks may outlive any order of static teardown.
  static auto* list = new std::vector<TBTHotkey_Empfangen*>();
  // The list is handed out by reference, so a block made or destroyed during a walk over it
  // changes the list under the walker.
  return *list;
}

// The hotkey row edits a staged hotkey; OK takes key, modifiers and action over.
template <class T>
const TFieldTable<T>& HotkeyFields() {
  using F = TFieldOf<T>;
  // Each block class gets its own table, built on first use. The hotkey passes through the row as
  // a single integer, so reading and writing it each take one call.
  static const TFieldTable<T> table{
      F::DialogOnly(
          "Hotkey", [](const T& b) { return HotkeyFieldValue(b.Hotkey); },
          [](T& b, int64_t v) { SetHotkeyFromField(b.Hotkey, v); })
          .HotkeyRow("Hotkey"),
  };
  return table;
}

template <class T>
int EditHotkey(T& block) {
  TBlockDialog dlg(block, block.GetTypeName());
  dlg.Add(block, HotkeyFields<T>(), "Hotkey");
  dlg.AddOptions();
  return dlg.Show();
}
}  // namespace

// ---- receive ----

const TBlockClass TBTHotkey_Empfangen::Row{
    .Name = "TBTHotkey_Empfangen",
    .TypeName = {"Hotkey empfangen", "Receive Hotkey",
                 "R\xE9"
                 "ception\rtouche raccourci"},
    .LibraryPage = "Hotkeys.bib",
    .Prefix = {"HKR"},
    .Outputs = 1,
    .OutputNames = PinList(kNoName),
    .HelpContext = 18865,
    .HasProperties = true,
    .Create = &Construct<TBTHotkey_Empfangen>,
    .LibraryOrder = 2,
};

TBTHotkey_Empfangen::TBTHotkey_Empfangen() : TGrundBT(Row) {
  // The callbacks hold this block's address, as does the list, so the object must stay where it
  // was made; the deleted copy operations ensure that. As the output is set here, Calculate has
  // nothing to do.
  Hotkey.OnKeyDown = [this](THotkey*) { SetDigitalOutput(0, true); };
  Hotkey.OnKeyUp = [this](THotkey*) { SetDigitalOutput(0, false); };
  ReceiveList().push_back(this);
}

TBTHotkey_Empfangen::~TBTHotkey_Empfangen() {
  auto& list = ReceiveList();
  // After this no later dispatch can reach the destroyed block.
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

const std::vector<TBTHotkey_Empfangen*>& HotkeyReceiveBlocks() { return ReceiveList(); }

void DispatchHotkeyBlocks(uint16_t key, TShiftState shift, bool down) {
  // A copy: a key handler may place or delete blocks.
  std::vector<TBTHotkey_Empfangen*> blocks = ReceiveList();
  for (TBTHotkey_Empfangen* b : blocks) {
    // A block that an earlier handler deleted is missing from the live list and is skipped before
    // its pointer is used. A block placed by a handler is not in the copy, so it first hears the
    // next key event.
    if (std::find(ReceiveList().begin(), ReceiveList().end(), b) == ReceiveList().end()) continue;
    if (down) b->Hotkey.KeyDown(key, shift);
    else b->Hotkey.KeyUp(key);
  }
}

void TBTHotkey_Empfangen::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintSymbol(canvas, *this, 40, "Key");
}

int TBTHotkey_Empfangen::EditProperties() { return EditHotkey(*this); }

void TBTHotkey_Empfangen::RecordFields(TRecordFields& f) {
  TGrundBT::RecordFields(f);
  // The prefix keeps the hotkey's field names apart from those of the block itself.
  Hotkey.RecordFields(f, "Hotkey.");
}

// ---- send ----

const TBlockClass TBTHotkey_Senden::Row{
    .Name = "TBTHotkey_Senden",
    .TypeName = {"Hotkey senden", "Send Hotkey", "Envoi\rtouche raccourci"},
    .LibraryPage = "Hotkeys.bib",
    .Prefix = {"HKS"},
    .Inputs = 1,
    .InputNames = PinList(kSend),
    .HelpContext = 18868,
    .HasProperties = true,
    .Create = &Construct<TBTHotkey_Senden>,
    .LibraryOrder = 1,
};

TBTHotkey_Senden::TBTHotkey_Senden() : TGrundBT(Row) {}

void TBTHotkey_Senden::Calculate() {
  bool level = GetDigitalInput(0);
  // Only a change of level acts. A new block starts with a remembered low, so a low input sends
  // nothing at first; a rise sends a release and the following fall sends the press.
  if (level == LastSend) return;
  // The level is stored before the window is checked, so an edge that comes without a window is
  // used up and not sent later.
  LastSend = level;
  if (!RunState().FrontPanelWindow) return;
  uint16_t key = Hotkey.Key;
  // A falling edge presses the key, a rising one releases it.
  if (!level) RunState().FrontPanelWindow->KeyDown(key, Hotkey.Shift);
  else RunState().FrontPanelWindow->KeyUp(key, Hotkey.Shift);
}

void TBTHotkey_Senden::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintSymbol(canvas, *this, 40, "Key");
}

int TBTHotkey_Senden::EditProperties() { return EditHotkey(*this); }

void TBTHotkey_Senden::RecordFields(TRecordFields& f) {
  TGrundBT::RecordFields(f);
  Hotkey.RecordFields(f, "Hotkey.");
}

// ---- panel activation ----

const TBlockClass TBTFPActivate::Row{
    .Name = "TBTFPActivate",
    .TypeName = {"Frontplatte\raktivieren/drucken", "Front Panel\rActivate/Print",
                 "Activation/Imprimer\rPanneau de contr."},
    .LibraryPage = "diverses.bib",
    .Prefix = {"FPA"},
    .Inputs = 1,
    .InputNames = PinList(kClock),
    .HelpContext = 18580,
    .HasProperties = true,
    .Create = &Construct<TBTFPActivate>,
};

TBTFPActivate::TBTFPActivate() : TGrundBT(Row) {}

std::string TBTFPActivate::GetTypeName() {
  // The French name is put together at each call because one word of it comes from the
  // translation; the two other languages use fixed text.
  const std::string french = "Activation/" + Translate("Drucken") + "\rPanneau de contr.";
  return ByLanguage("Frontplatte\raktivieren/drucken", "Front Panel\rActivate/Print",
                    french.c_str());
}

void TBTFPActivate::SimStart() {
  TGrundBT::SimStart();
  // Starting from low, a run that begins with a low input does not trigger; the input has to be
  // high in one step and low in a later one.
  LastClock = false;
}

void TBTFPActivate::Calculate() {
  bool level = GetDigitalInput(0);
  // Without a panel window the message goes nowhere.
  if (LastClock && !level && RunState().FrontPanelWindow)
    RunState().FrontPanelWindow->ActivatePanel((uint32_t)PanelCode);
  // The level is stored with or without a window, so a missed edge is not made up for when a
  // window appears.
  LastClock = level;
}

void TBTFPActivate::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintSymbol(canvas, *this, 35, "FPA");
}

std::string TBTFPActivate::GetHint() {
  // The mask removes the print flag: a code of 0x1003 is shown as "# 3".
  return TGrundBT::GetHint() + "\r# " + std::to_string(PanelCode & 0xFFF);
}

// The record keeps one code; the dialog shows its panel number and its print flag as two rows.
const TFieldTable<TBTFPActivate>& TBTFPActivate::Fields() {
  using F = TFieldOf<TBTFPActivate>;
  using T = TBTFPActivate;
  // The two dialog rows are views of the same integer, and each setter keeps the other's part:
  // with code 0x1003, choosing panel 5 gives 0x1005, and clearing the print box then gives 5. Only
  // "Panel" and "Print" are listed as shown rows, while the "PanelCode" entry binds the combined
  // value.
  static const TFieldTable<TBTFPActivate> table =
      TFieldTable<TBTFPActivate>{
          F::Integer("PanelCode", &T::PanelCode),
          F::DialogOnly(
              "Panel", [](const T& b) { return b.PanelCode & ~0x1000; },
              [](T& b, int panel) { b.PanelCode = panel | (b.PanelCode & 0x1000); })
              .SpinRow("Frontplatte", 1, 50, 64)
              .Suffix(" #"),
          F::DialogOnly(
              "Print", [](const T& b) { return (b.PanelCode & 0x1000) != 0; },
              [](T& b, bool print) {
                b.PanelCode = (b.PanelCode & ~0x1000) | (print ? 0x1000 : 0);
              })
              .CheckRow("Drucken"),
      }
          .Shown({.Rows = {"Panel", "Print"}});
  return table;
}

const TBlockFields* TBTFPActivate::ClassFields() const { return BlockFields<TBTFPActivate>(); }

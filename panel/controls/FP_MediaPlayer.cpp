/*
 * Shows a media file inside an element and marks its area with a dotted frame. Loading a record, a
 * changed size, a reset and the end of the dialog all lead to OpenMedia, which derives the video's
 * rectangle from the current size and so must run after the size is set. Hotkeys start and stop
 * the player directly, while a reset is passed on through OnReset.
 */
#include "panel/controls/FP_MediaPlayer.h"

#include "panel/framework/ElementDialog.h"

#include "panel/controls/InputDialogRows.h"
#include "services/FieldBinding.h"
#include "services/Helpers.h"
#include "services/Props.h"
#include "services/Translate.h"

void PaintMediaFrame(TFP_Element& e, TCanvas& canvas, const TColor* fill) {
  const int f = e.FrameWidth();
  TRect r{f, f, e.Width() - f, e.Height() - f};
  if (fill) {
    canvas.Brush = TBrush{*fill, TBrushStyle::bsSolid};
    canvas.FillRect(r);
  }
  canvas.Pen = TPen{e.userEdit ? clBlack : ProgramSettings().PanelColor, 1, TPenStyle::psDot};
  // A clear brush makes the rectangle an outline; a solid one would cover what lies inside.
  canvas.Brush.Style = TBrushStyle::bsClear;
  canvas.Rectangle(r);
}

TMediPlayer::TMediPlayer() : TFP_Element(Row) {
  BackgroundFollowsPanel = true;
  TabStop = false;
  // The position in this list is the Action number that HotkeyPressed switches on, so the two must
  // change together.
  MakeHotkeys(10, {" ---", "= RUN", "= STP", "= RST"}, [this](THotkey* k) { HotkeyPressed(k); });
  SetBounds(Left(), Top(), 128, 96);
}

void TMediPlayer::HotkeyPressed(THotkey* hotkey) {
  switch (hotkey->Action) {
    case 1: Player.Play(); break;
    case 2: Player.Stop(); break;
    case 3:
      if (OnReset) OnReset();
      break;
    default: break;
  }
}

void TMediPlayer::OpenMedia() {
  if (!Player.Open()) return;
  const int f = FrameWidth();
  // At 128 x 96 with a frame of 2 this is (2, 2) - (126, 94). An element smaller than its two
  // frames gives an empty rectangle, not a reversed one.
  Player.SetDisplayRect(
      TRect{f, f, f + std::max(0, Width() - 2 * f), f + std::max(0, Height() - 2 * f)});
  // The picture shown is the middle of the medium.
  Player.SeekToMiddle();
}

void TMediPlayer::SetBounds(int left, int top, int width, int height) {
  int w = Width(), h = Height();
  TFP_Element::SetBounds(left, top, width, height);
  // Compared with the size the base class really set; a mere move does not reopen the medium and
  // lose its position.
  if (w != Width() || h != Height()) OpenMedia();
}

void TMediPlayer::Paint(TCanvas& canvas) {
  TFP_Element::Paint(canvas);
  PaintMediaFrame(*this, canvas, nullptr);
}

void TMediPlayer::ResetContents() {
  OpenMedia();
  SetEnabled(false);
}

std::vector<std::string> TMediPlayer::DataFiles() const {
  if (Player.FileName.empty()) return {};
  return {Player.FileName};
}

const TFieldTable<TMediPlayer>& TMediPlayer::Fields() {
  using F = TFieldOf<TMediPlayer>;
  static const TFieldTable<TMediPlayer> table{
      {
          F::String(
              "Player.FileName", [](const TMediPlayer& m) { return m.Player.FileName; },
              [](TMediPlayer& m, std::string v) { m.Player.FileName = std::move(v); })
              .FileRow("Datei", 255, 300, "Media (*.*)|*.*", "")
              .CaptionFrom([] { return Translate("Datei") + " [*.*]"; }),
      },
      {},
      [](TMediPlayer& m, const TStagedFields&) {
        // The stored name is resolved first, because OpenMedia opens whatever name the player
        // holds.
        m.Player.FileName = FindDataFile(m.Player.FileName);
        m.OpenMedia();
      }};
  return table;
}

const TElementFields* TMediPlayer::ClassFields() const { return ElementFields<TMediPlayer>(); }

int TMediPlayer::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(HelpContext());
  TPropSheet& s = d.Sheet();
  TFieldRows<TMediPlayer> rows(*this, Fields());
  s.AddCaptionProp("Media");
  rows.Add(s, "Player.FileName");
  AddHotkeyAndOptionRows(rows, *this, s, true);
  int result = d.ShowModal();
  if (result == mrOk) rows.Commit();
  // The file is opened again whatever the result.
  OpenMedia();
  Invalidate();
  return result;
}

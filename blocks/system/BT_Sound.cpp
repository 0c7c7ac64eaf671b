/*
 * Reacts to one input by either playing a sound file or handing a numbered command to the desktop
 * service. The sound block acts on a falling edge of its trigger and uses the file name captured
 * at simulation start. The message block acts when its analog input differs from the last value
 * seen, and sends the rounded value along with the command. In both, SimStart resets the
 * remembered input that Calculate compares against, so it has to run before the first step. They
 * share the loudspeaker drawing.
 */
#include "blocks/system/BT_Sound.h"

#include <cmath>
#include <filesystem>

#include "blocks/BlockDrawing.h"
#include "core/BlockDialog.h"
#include "platform/Audio.h"
#include "services/Desktop.h"
#include "services/Helpers.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
constexpr const char* kTrigger[] = {"|E"};
constexpr const char* kValue[] = {"E"};
}  // namespace

// Draws a box to the left of the body's centre line and a horn opening to the right. With the
// centre at (50, 50) the box spans x 40 to 50 and y 26 to 46, and the horn widens to y 16 to 56 at
// x 60. The clear brush keeps the rectangle from painting over the body; solid brush and pen width
// 1 are set again at the end for whatever is drawn next.
void PaintLoudspeaker(TCanvas& canvas, const TIOBauteil& b) {
  int cx = blockdraw::CentreX(b.BodyRect), cy = blockdraw::CentreY(b.BodyRect);
  canvas.Pen.Style = TPenStyle::psSolid;
  canvas.Pen.Width = 2;
  canvas.Pen.Color = b.Selected ? clRed : clBlack;
  canvas.Brush.Style = TBrushStyle::bsClear;
  canvas.Rectangle(TRect{cx - 10, cy - 24, cx, cy - 4});
  canvas.MoveTo(cx, cy - 24);
  canvas.LineTo(cx + 10, cy - 34);
  canvas.LineTo(cx + 10, cy + 6);
  canvas.LineTo(cx, cy - 4);
  canvas.Brush.Style = TBrushStyle::bsSolid;
  canvas.Pen.Width = 1;
}

// ---- sound ----

const TBlockClass TBTSound::Row{
    .Name = "TBTSound",
    .TypeName = {"Soundmodul", "Sound module", "Module sonore"},
    .LibraryPage = "diverses.bib",
    .Prefix = {"SND"},
    .Inputs = 1,
    .InputNames = PinList(kTrigger),
    .HelpContext = 18550,
    .HasProperties = true,
    .Create = &Construct<TBTSound>,
};

TBTSound::TBTSound() : TGrundBT(Row) {}

const TFieldTable<TBTSound>& TBTSound::Fields() {
  using F = TFieldOf<TBTSound>;
  static const TFieldTable<TBTSound> table =
      TFieldTable<TBTSound>{
          F::ShortString("FileName", 255, &TBTSound::FileName)
              .FileRow("Datei", 255, 300, "Wave (*.wav)|*.wav", "WAV")
              .Suffix(" [*.wav]"),
      }
          .Shown({.Rows = {"FileName"}});
  return table;
}

void TBTSound::RecordFields(TRecordFields& f) {
  TGrundBT::RecordFields(f);
  f.Fields(*this, Fields());
  if (f.Reading()) {
    // The lookup can return a longer path than the one in the record, so the limit of 255
    // characters is applied again after it. This runs only on reading; writing leaves FileName as
    // it is.
    FileName = FindDataFile(FileName);
    if (FileName.size() > 255) FileName.resize(255);
  }
}

void TBTSound::SimStart() {
  TGrundBT::SimStart();
  // A trigger that is low from the start is no falling edge, so nothing plays until the input has
  // been high once.
  LastTrigger = false;
  // Calculate plays this copy, so a file chosen while the simulation runs takes effect at the next
  // start.
  PlayName = FileName;
}

void TBTSound::Calculate() {
  bool level = GetDigitalInput(0);
  if (LastTrigger && !level) {
    // The sound service plays the system's own sound for a file it cannot play.
    if (!audio::Current().PlaySound(PlayName)) Desktop().Beep();
  }
  LastTrigger = level;
}

void TBTSound::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintLoudspeaker(canvas, *this);
}

std::string TBTSound::GetHint() {
  std::string hint = TGrundBT::GetHint();
  if (!FileName.empty()) {
    std::string name = FileName;
    // Either separator may occur in the stored name, so the later of the two decides:
    // "C:\Snd/a.wav" is shown as "a.wav".
    size_t cut = name.find_last_of("\\/");
    if (cut != std::string::npos) name = name.substr(cut + 1);
    hint += "\r" + name;
  }
  return hint;
}

const TBlockFields* TBTSound::ClassFields() const { return BlockFields<TBTSound>(); }

std::vector<std::string> TBTSound::DataFiles() const {
  if (FileName.empty()) return {};
  return {FileName};
}

// ---- window message ----

const TBlockClass TBtSendMessage::Row{
    .Name = "TBtSendMessage",
    .TypeName = {"Tonvela 2.0\rmessage"},
    .LibraryPage = "diverses.bib",
    .Prefix = {"TV"},
    .Inputs = 1,
    .InputNames = PinList(kValue),
    .HelpContext = 18565,
    .HasProperties = true,
    .Create = &Construct<TBtSendMessage>,
};

TBtSendMessage::TBtSendMessage() : TGrundBT(Row) {}

// The position in this list is the command code, and projects store the code as a number.
// Inserting or reordering entries would therefore change what saved blocks mean: the default
// Command of 33 is "Power On/Off" only because 33 names stand before it. The names are built anew
// on each call, so they follow the current language.
std::vector<std::string> TonvelaCommandNames() {
  const std::string L = Translate("Links"), R = Translate("Rechts");
  const std::vector<std::string> names{"Freq. " + L + " +",
                                       "Freq. " + L + " -",
                                       "Freq. " + R + " +",
                                       "Freq. " + R + " -",
                                       "Freq. " + L + " +1Hz",
                                       "Freq. " + L + " -1Hz",
                                       "Freq. " + R + " +1Hz",
                                       "Freq. " + R + " -1Hz",
                                       "Freq. " + L + "=" + R,
                                       "Vol. " + L + " +",
                                       "Vol. " + L + " -",
                                       "Vol. " + R + " +",
                                       "Vol. " + R + " -",
                                       "Vol. " + L + " +0,1%",
                                       "Vol. " + L + " -0,1%",
                                       "Vol. " + R + " +0,1%",
                                       "Vol. " + R + " -0,1%",
                                       "Vol. " + L + "=" + R,
                                       L + "  0dB",
                                       L + " -3dB",
                                       L + " -6dB",
                                       L + " -10dB",
                                       L + " -20dB",
                                       L + " -30dB",
                                       "Mute " + L,
                                       R + "  0dB",
                                       R + " -3dB",
                                       R + " -6dB",
                                       R + " -10dB",
                                       R + " -20dB",
                                       R + " -30dB",
                                       "Mute " + R,
                                       "dB " + L + "=" + R,
                                       "Power On/Off",
                                       "Mod. Start",
                                       "Mod. Stop",
                                       "Mod. Loop",
                                       "Mod. FM",
                                       "Mod. AM",
                                       "Mod. Noise",
                                       "Freq. " + L,
                                       "Freq. " + R,
                                       "Vol. " + L,
                                       "Vol. " + R,
                                       "Phase " + L + "/" + R,
                                       "LFO Mode",
                                       "LFO Duration",
                                       "Mod. Freq. Max.",
                                       "Mod. Freq. Min.",
                                       "Mod. AM %",
                                       "Freq. Mode " + L,
                                       "Freq. Mode " + R,
                                       "Wave " + L,
                                       "Wave " + R};
  std::vector<std::string> out;
  for (size_t i = 0; i < names.size(); ++i) out.push_back(std::to_string(i) + " - " + names[i]);
  return out;
}

const TFieldTable<TBtSendMessage>& TBtSendMessage::Fields() {
  using F = TFieldOf<TBtSendMessage>;
  // The table is built once, but the command names are given as a function and not as a finished
  // list. They are thus not frozen in the language that was active at the first call.
  static const TFieldTable<TBtSendMessage> table =
      TFieldTable<TBtSendMessage>{
          F::RawInt16("Command", &TBtSendMessage::Command)
              .ComboRow(
                  "Funktion", [] { return TonvelaCommandNames(); }, 160)
              .Suffix(" [wparam]"),
      }
          .Shown({.Rows = {"Command"}});
  return table;
}

const TBlockFields* TBtSendMessage::ClassFields() const { return BlockFields<TBtSendMessage>(); }

void TBtSendMessage::SimStart() {
  TGrundBT::SimStart();
  // A start value that the input is unlikely to have, so the first step normally counts as a
  // change. An input of exactly -30000 is taken as unchanged.
  LastValue = -30000.0L;
}

void TBtSendMessage::Calculate() {
  Extended v = GetAnalogInput(0);
  // Compares the unrounded values, so a change from 2.3 to 2.4 posts a second message although
  // both carry 2.
  if (v == LastValue) return;
  // The bounds are exclusive and keep the rounded value well within 32 bits. A NaN fails both
  // comparisons and is not posted.
  if (v > -65535 && v < 65535) {
    // The message (wParam, lParam) goes to the desktop; the generator's window that would take
    // it does not exist on this system.
    Desktop().PostWindowMessage(Command, (int32_t)std::lrintl(v));
  }
  // Stored even when the value was out of range and not posted. An input going 5, 70000, 5
  // therefore posts 5 twice.
  LastValue = v;
}

void TBtSendMessage::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintLoudspeaker(canvas, *this);
}

std::string TBtSendMessage::GetHint() {
  static const TText3 kNothingSent{"(sendet auf diesem System nichts)",
                                   "(sends nothing on this system)",
                                   "(n'envoie rien sur ce syst\xE8me)"};
  return TGrundBT::GetHint() + "\rMSG = " + std::to_string(Command) + "\r" + kNothingSent.Get();
}

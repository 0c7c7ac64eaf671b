#include "services/ui/ColorPick.h"

#include <QColorDialog>
#include <QMessageBox>

#include "services/ColorFile.h"
#include "services/Translate.h"

namespace {

// System colours (negative) have no value of their own here; they show as the face colour
// that web pages use for them too.
constexpr TColor kSystemFace = 0xD8E9EC;

QColor ToQColor(TColor c) {
  if (c < 0) c = kSystemFace;
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

TColor FromQColor(const QColor& q) { return TColor(q.red() | (q.green() << 8) | (q.blue() << 16)); }

// Empty custom colour slots of the dialog are white.
QColor SlotColor(TColor c) { return c == -1 ? QColor(Qt::white) : ToQColor(c); }

}  // namespace

TColor PickColor(TColor colour, QWidget* parent) {
  TCustomColorFile file;
  file.Load(TCustomColorFile::ReadPath());  // a missing file starts with empty slots
  TCustomColors loaded = file.Colors();
  for (int i = 0; i < 16; ++i) QColorDialog::setCustomColor(i, SlotColor(loaded[size_t(i)]));

  QColorDialog dlg(ToQColor(colour), parent);
  dlg.setOption(QColorDialog::DontUseNativeDialog);
  if (dlg.exec() != QDialog::Accepted) return colour;

  // Slots the user left alone keep their stored value exactly (an empty slot stays -1).
  TCustomColors now;
  for (int i = 0; i < 16; ++i) {
    QColor q = QColorDialog::customColor(i);
    now[size_t(i)] =
        q.rgb() == SlotColor(loaded[size_t(i)]).rgb() ? loaded[size_t(i)] : FromQColor(q);
  }
  file.SetColors(now);
  std::string path = TCustomColorFile::WritePath();
  if (!file.Save(path)) {
    const char* text = ProgramSettings().CurrentLanguage == 1 ? "could not be saved."
                       : ProgramSettings().CurrentLanguage == 2
                           ? "enregistrement impossible."
                           : "konnte nicht gespeichert werden.";
    QMessageBox::warning(parent, "Quandrel", QString::fromStdString(path) + ": " + text);
  }
  return FromQColor(dlg.selectedColor());
}

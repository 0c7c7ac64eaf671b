/*
 * Shows the recorder's models with Qt: the plot as a kept picture, the annotation dialog as a
 * form, the scales as plain views. The plot view paints from its picture and draws it anew only
 * when the model has marked it as outdated; scrolling shifts the pixels and draws just the
 * uncovered strip. The form edits the caller's values in place and returns a result code, which
 * the label's double click evaluates. Both registration functions at the end tie these to the
 * model types and must run before a model needs its view or dialog.
 */
#include "panel/recorders/ui/RecorderViews.h"
#include "panel/recorders/ui/TabelleView.h"

#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRubberBand>
#include <cstring>

#include "panel/framework/ui/PreviewDlg.h"
#include "panel/recorders/ChartMath.h"
#include "panel/recorders/ui/YtViews.h"
#include "services/Desktop.h"
#include "services/Formats.h"
#include "services/Translate.h"
#include "services/ui/QtTimers.h"

// ------------------------------------------------------------------------------- TRasterView

TRasterView::TRasterView(TRaster& model, QWidget* parent)
    : TControlView(model, parent), raster_(&model) {
  // Without tracking, Qt reports moves only while a button is held, and the position readout would
  // stand still.
  setMouseTracking(true);
  band_ = new QRubberBand(QRubberBand::Rectangle, this);
  band_->hide();
  // Both callbacks capture this view, so the destructor has to take them back if the model
  // outlives it.
  model.OnBandChanged = [this] { BandChanged(); };
  model.ScrollSink = [this](int n, const std::function<void(TCanvas&)>& draw) { Scroll(n, draw); };
}

TRasterView::~TRasterView() {
  // Null once the model has announced its own end; its callbacks must not be touched then.
  if (raster_) {
    raster_->OnBandChanged = nullptr;
    raster_->ScrollSink = nullptr;
  }
}

void TRasterView::ControlChanged(TPanelControl& control, TControlChange change) {
  if (&control == raster_) {
    // Marked before the base class handles the change, so that a repaint started there already
    // finds the picture outdated.
    if (change == TControlChange::Invalidate || change == TControlChange::Bounds) dirty_ = true;
    if (change == TControlChange::Destroying) raster_ = nullptr;
  }
  TControlView::ControlChanged(control, change);
}

void TRasterView::Render() {
  if (!raster_) return;
  // At least one pixel each way, because Qt can't paint on an empty image.
  QSize s(std::max(1, raster_->Width()), std::max(1, raster_->Height()));
  // A new image is made only for a new size. The format has four bytes a pixel, which Scroll
  // relies on when it moves rows as uint32_t.
  if (image_.size() != s) image_ = QImage(s, QImage::Format_RGB32);
  image_.fill(ToQColor(raster_->ParentColor()));
  QPainter p(&image_);
  TElementCanvas c(p);
  raster_->PaintPlot(c);
  dirty_ = false;
}

void TRasterView::PaintModel(QPainter& painter) {
  if (dirty_ || image_.isNull()) Render();
  painter.drawImage(0, 0, image_);
}

void TRasterView::Scroll(int n, const std::function<void(TCanvas&)>& drawStrip) {
  // Shifting needs a current picture of the right width and something left to keep. Otherwise the
  // whole plot is drawn at the next paint, which includes the new data.
  if (dirty_ || image_.isNull() || image_.width() != raster_->Width() || n >= image_.width()) {
    dirty_ = true;
    update();
    return;
  }
  // Shift every row left by n pixels, then draw the uncovered strip.
  const int w = image_.width();
  for (int y = 0; y < image_.height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(image_.scanLine(y));
    // Source and target overlap, hence memmove. At width 200 and n = 3, 197 pixels move and the
    // last three columns keep old content until the strip is drawn.
    std::memmove(row, row + n, (size_t)(w - n) * sizeof(uint32_t));
  }
  {
    // The inner block ends the painter before the update is requested.
    QPainter p(&image_);
    TElementCanvas c(p);
    drawStrip(c);
  }
  update();
}

void TRasterView::BandChanged() {
  if (!raster_) return;
  if (!raster_->Banding) {
    band_->hide();
    return;
  }
  TRect r = raster_->BandRect();
  // A band just begun has no extent, so it gets at least one pixel each way.
  band_->setGeometry(r.Left, r.Top, std::max(1, r.Width()), std::max(1, r.Height()));
  band_->show();
}

// ------------------------------------------------------------------------------- annotation dialog

namespace {

struct DlgTexts {
  const char *caption, *group, *del, *deflt, *x, *y, *text, *font, *ok, *cancel;
};

DlgTexts KommentarTexts() {
  switch (ProgramSettings().CurrentLanguage) {
    case 1:
      return {"Edit inscription",
              "Point",
              "      Delete inscription",
              "Default inscription",
              "x-value:",
              "y-value:",
              "Text:",
              "&Font...",
              "&OK",
              "&Cancel"};
    case 2:
      // The French text for the default button is split after its escape, since the "fa" that
      // follows would be read as further hex digits.
      return {"Editer inscription",
              "Point",
              "      Effacer inscription",
              "Inscription par d\xE9"
              "faut",
              "Valeur x:",
              "Valeur y:",
              "Texte:",
              "&Fonte...",
              "&OK",
              "&Annuler"};
    default:
      return {"Beschriftung bearbeiten",
              "kommentierter Punkt",
              "   Beschriftung &l\xF6schen",
              "&Standardtext",
              "x-Wert:",
              "y-Wert:",
              "Text:",
              "Schri&ftart...",
              "&OK",
              "&Abbrechen"};
  }
}

QFont ToQFont(const TFont& f) {
  QFont q(ToQString(f.Name));
  // Qt wants a positive pixel size, while the height may be negative or zero: -12 becomes 12 and 0
  // becomes 1.
  q.setPixelSize(std::max(1, std::abs(f.Height)));
  q.setBold(f.Style & 1);
  q.setItalic(f.Style & 2);
  q.setUnderline(f.Style & 4);
  q.setStrikeOut(f.Style & 8);
  return q;
}

TFont FromQFont(const QFont& q, TFont base) {
  base.Name = FromQString(q.family());
  // The sign of the old height is kept: -12 with a chosen size of 16 becomes -16. Qt reports -1
  // for a font sized in points, and the height then stays as it was.
  if (q.pixelSize() > 0) base.Height = base.Height < 0 ? -q.pixelSize() : q.pixelSize();
  base.Style = (uint8_t)((q.bold() ? 1 : 0) | (q.italic() ? 2 : 0) | (q.underline() ? 4 : 0) |
                         (q.strikeOut() ? 8 : 0));
  // Whatever the Qt font doesn't supply, such as the colour, comes through from base.
  return base;
}

// A number in the edit, or nothing.
bool ParseNumber(const QString& text, double& out) {
  std::string s = FromQString(text.trimmed());
  // Accepts a decimal comma: "1,5" reads as 1.5. Thousands separators are not understood, so
  // "1.234,5" turns into "1.234.5" and fails below.
  for (char& c : s)
    if (c == ',') c = '.';
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  // The whole text must be used up, so "12 m" is refused. The output may have been written even
  // then, which is why the callers pass local variables.
  return end && *end == 0;
}

}  // namespace

// Keeps a reference to the values, which therefore have to outlive the form.
TKommentarDlgForm::TKommentarDlgForm(TKommentarDlgValues& values, QWidget* parent)
    : QDialog(parent), v_(values) {
  DlgTexts t = KommentarTexts();
  setWindowTitle(ToQString(t.caption));
  auto* lay = new QGridLayout(this);
  auto* group = new QGroupBox(ToQString(t.group));
  auto* gl = new QGridLayout(group);
  xEdit = new QLineEdit(ToQString(ChartNumber(values.PointX, 4)));
  yEdit = new QLineEdit(ToQString(ChartNumber(values.PointY, 4)));
  KommentarEdit = new QLineEdit(ToQString(values.Text));
  gl->addWidget(new QLabel(ToQString(t.x)), 0, 0);
  gl->addWidget(xEdit, 0, 1);
  gl->addWidget(new QLabel(ToQString(t.y)), 1, 0);
  gl->addWidget(yEdit, 1, 1);
  gl->addWidget(new QLabel(ToQString(t.text)), 2, 0);
  gl->addWidget(KommentarEdit, 2, 1);
  auto* defaultBtn = new QPushButton(ToQString(t.deflt));
  auto* fontBtn = new QPushButton(ToQString(t.font));
  gl->addWidget(defaultBtn, 3, 0);
  gl->addWidget(fontBtn, 3, 1);
  lay->addWidget(group, 0, 0, 1, 3);
  auto* del = new QPushButton(ToQString(t.del));
  auto* ok = new QPushButton(ToQString(t.ok));
  auto* cancel = new QPushButton(ToQString(t.cancel));
  ok->setDefault(true);
  lay->addWidget(del, 1, 0);
  lay->addWidget(ok, 1, 1);
  lay->addWidget(cancel, 1, 2);
  connect(defaultBtn, &QPushButton::clicked, this, [this] { DefaultText(); });
  connect(fontBtn, &QPushButton::clicked, this, [this] {
    bool ok = false;
    QFont f = QFontDialog::getFont(&ok, ToQFont(v_.LabelFont), this);
    if (ok) v_.LabelFont = FromQFont(f, v_.LabelFont);
  });
  // Every button converts the edits back; a text that is not a number keeps the dialog open.
  auto close = [this](int result) {
    if (!TakePoint()) return;
    // The text is taken over only on OK; a deletion leaves the old one.
    if (result == 1) v_.Text = FromQString(KommentarEdit->text());
    done(result);
  };
  connect(ok, &QPushButton::clicked, this, [close] { close(1); });
  connect(del, &QPushButton::clicked, this, [close] { close(5); });
  // Skips the conversion, so that an unreadable number can't keep the user from leaving.
  connect(cancel, &QPushButton::clicked, this, [this] { done(2); });
}

bool TKommentarDlgForm::TakePoint() {
  double x = 0, y = 0;
  // Both numbers are read before either is stored, so a failure leaves the point unchanged.
  if (!ParseNumber(xEdit->text(), x) || !ParseNumber(yEdit->text(), y)) {
    QMessageBox::warning(
        this, windowTitle(),
        ToQString(ByLanguage("Ung\xFCltige Zahl", "Invalid number", "Nombre invalide")));
    return false;
  }
  v_.PointX = x;
  v_.PointY = y;
  return true;
}

void TKommentarDlgForm::DefaultText() {
  double x = 0, y = 0;
  if (!ParseNumber(xEdit->text(), x) || !ParseNumber(yEdit->text(), y)) {
    QMessageBox::warning(
        this, windowTitle(),
        ToQString(ByLanguage("Ung\xFCltige Zahl", "Invalid number", "Nombre invalide")));
    return;
  }
  // Built from the numbers now in the edits, not from the stored point, and always as plain
  // numbers, even on a time axis. It replaces only the edit's text; the label gets it on OK.
  KommentarEdit->setText(ToQString("x=" + ChartNumber(x, 4) + " ; y=" + ChartNumber(y, 4)));
}

int RunKommentarDlg(TKommentarDlgValues& values) {
  TKommentarDlgForm form(values);
  // Closing with Escape gives Qt's own result 0, which the label treats like a cancel because it
  // is neither 1 nor 5.
  return form.exec();
}

namespace {
TControlView* TrackingView(TPanelControl& m, QWidget* parent) {
  auto* v = new TControlView(m, parent);
  // The scales need no view class of their own, only moves reported without a held button.
  v->setMouseTracking(true);
  return v;
}
}  // namespace

void AddRecorderDialogs(TDesktop& desktop) {
  desktop.SetDialog<TKommentarDlgValues>(&RunKommentarDlg);
  desktop.SetDialog<TGrfFileRequest>(&RunGrfFileRequest);
}

void RegisterRecorderViews() {
  InstallQtTimers();
  // The name has to match the model's ClassName(). The cast is unchecked, so no other model type
  // may be registered under it.
  RegisterControlView("TRaster", [](TPanelControl& m, QWidget* parent) -> TControlView* {
    return new TRasterView(static_cast<TRaster&>(m), parent);
  });
  RegisterControlView("TXScale", TrackingView);
  RegisterControlView("TYScale", TrackingView);
  RegisterYtViews();
  RegisterTabelleViews();
}

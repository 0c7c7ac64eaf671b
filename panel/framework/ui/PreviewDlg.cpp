/*
 * Shows a print preview whose state lives in a model: the check boxes, the zoom bar and mouse
 * drags change the model, and the paint box then repaints through the model's OnPaint. The form
 * ends with a code for cancel, OK or print and leaves the printing to its caller. Painting through
 * a callback on a TCanvas also serves the printer back end, which renders one page to a printer or
 * a PDF file, and the clipboard function, which renders into an image.
 */
#include "panel/framework/ui/PreviewDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "panel/framework/ui/FP_ElementView.h"

namespace {

// The paint box: the owner draws into it; a drag moves the picture.
class PreviewPaintBox : public QWidget {
public:
  // The model is held by reference and must outlive the widget.
  PreviewPaintBox(TPreviewDlgModel& m, QWidget* parent) : QWidget(parent), m_(m) {
    setCursor(Qt::SizeAllCursor);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    TElementCanvas c(p);
    // The callback gets the box's current size in pixels, so the picture has to scale itself to
    // it. Without a callback the paper stays white.
    if (m_.OnPaint) m_.OnPaint(c, TSize{width(), height()});
  }
  void mousePressEvent(QMouseEvent* e) override {
    m_.MousePress(TPoint{e->position().toPoint().x(), e->position().toPoint().y()});
    // A drag gives the picture its own position, so centring goes off. If the box was checked, its
    // toggled signal runs TakeChecks, which clears Centre in the model.
    if (auto* dlg = qobject_cast<TPreviewDlg*>(window())) dlg->CB_Mitte->setChecked(false);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    // Mouse tracking is off by default, so moves arrive only while a button is held down.
    if (m_.MouseMove(TPoint{e->position().toPoint().x(), e->position().toPoint().y()})) update();
  }
  void mouseReleaseEvent(QMouseEvent*) override { m_.MouseRelease(); }

private:
  TPreviewDlgModel& m_;
};

QString Q(const std::string& s) { return ToQString(s); }

}  // namespace

// ---------------------------------------------------------------------------------- TprTextDlg

TprTextDlg::TprTextDlg(QWidget* parent) : QDialog(parent) {
  TPreviewDlgTexts t = PreviewDlgTexts();
  setWindowTitle(Q(t.TextCaption));
  resize(369, 312);
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(new QLabel(Q(t.Headline)));
  HeadlineEdit = new QLineEdit;
  HeadlineEdit->setMaxLength(40);
  lay->addWidget(HeadlineEdit);
  lay->addWidget(new QLabel(Q(t.Comment)));
  Memo1 = new QPlainTextEdit;
  lay->addWidget(Memo1, 1);
  auto* ok = new QPushButton(Q(t.Finished));
  ok->setDefault(true);
  // EditInscription takes 1 as accepted. Escape or closing the window gives 0, and the edits are
  // dropped.
  connect(ok, &QPushButton::clicked, this, [this] { done(1); });
  lay->addWidget(ok);
}

// ---------------------------------------------------------------------------------- TPreviewDlg

TPreviewDlg::TPreviewDlg(TPreviewDlgModel& model, QWidget* parent)
    : QDialog(parent), model_(model) {
  TPreviewDlgTexts t = PreviewDlgTexts();
  setWindowTitle(Q(t.Caption));
  resize(481, 379);
  setMinimumSize(300, 300);
  auto* lay = new QHBoxLayout(this);
  panel_ = new QWidget;
  panel_->setAutoFillBackground(true);
  QPalette pal = panel_->palette();
  pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
  panel_->setPalette(pal);
  lay->addWidget(panel_, 1);
  paper_ = new QWidget(panel_);
  paper_->setAutoFillBackground(true);
  pal.setColor(QPalette::Window, Qt::white);
  paper_->setPalette(pal);
  box_ = new PreviewPaintBox(model_, paper_);

  auto* side = new QVBoxLayout;
  lay->addLayout(side);
  auto* setup = new QPushButton(Q(t.Setup));
  side->addWidget(setup);
  auto* group = new QGroupBox(Q(t.Size));
  auto* gl = new QVBoxLayout(group);
  gl->addWidget(new QLabel(Q(t.Max)));
  ZoomScroller = new QScrollBar(Qt::Vertical);
  ZoomScroller->setRange(0, 200);
  ZoomScroller->setPageStep(0);
  ZoomScroller->setValue(model_.ZoomPos);
  gl->addWidget(ZoomScroller, 1);
  gl->addWidget(new QLabel(Q(t.Min)));
  side->addWidget(group, 1);
  auto* textBtn = new QPushButton(Q(t.Inscription));
  side->addWidget(textBtn);
  CB_SW = new QCheckBox(Q(t.Mono));
  CB_Mitte = new QCheckBox(Q(t.Centre));
  cb_Hintergrund = new QCheckBox(Q(t.Background));
  // The checks and the zoom are filled in before the signals are connected further down, so this
  // does not write back into the model.
  CB_SW->setChecked(model_.Mono);
  CB_Mitte->setChecked(model_.Centre);
  cb_Hintergrund->setChecked(model_.Background);
  side->addWidget(CB_SW);
  side->addWidget(CB_Mitte);
  side->addWidget(cb_Hintergrund);
  // A hidden check box keeps its state and TakeChecks still reads it, so the model's value
  // survives when the option is not offered.
  cb_Hintergrund->setVisible(model_.ShowBackground);
  CB_SW->setVisible(model_.ShowMono);
  textBtn->setVisible(model_.ShowInscription);
  auto* cancel = new QPushButton(Q(t.Cancel));
  auto* ok = new QPushButton(Q(t.Ok));
  auto* print = new QPushButton(Q(t.Print));
  print->setDefault(true);
  print->setMinimumHeight(44);
  side->addWidget(cancel);
  side->addWidget(ok);
  side->addWidget(print);

  TextDialog = new TprTextDlg(this);

  connect(cancel, &QPushButton::clicked, this, [this] { done(kPreviewCancel); });
  connect(ok, &QPushButton::clicked, this, [this] { done(kPreviewOk); });
  connect(print, &QPushButton::clicked, this, [this] { done(kPreviewPrint); });
  connect(setup, &QPushButton::clicked, this, [this] {
    if (TPrinterSeam* p = Printer()) {
      p->Setup();
      setWindowTitle(Q(p->PrinterName()));
    }
    // The page may have a new size or orientation after the setup, so the paper's shape is worked
    // out again.
    FitPaper();
  });
  connect(textBtn, &QPushButton::clicked, this, [this] { EditInscription(); });
  connect(ZoomScroller, &QScrollBar::valueChanged, this, [this](int v) {
    model_.ZoomChanged(v);
    box_->update();
  });
  for (QCheckBox* cb : {CB_SW, CB_Mitte, cb_Hintergrund})
    connect(cb, &QCheckBox::toggled, this, [this] {
      TakeChecks();
      box_->update();
    });
}

void TPreviewDlg::TakeChecks() {
  model_.Mono = CB_SW->isChecked();
  model_.Centre = CB_Mitte->isChecked();
  model_.Background = cb_Hintergrund->isChecked();
}

void TPreviewDlg::EditInscription() {
  TextDialog->HeadlineEdit->setText(Q(model_.Headline));
  QStringList lines;
  for (const auto& l : model_.CommentLines) lines << Q(l);
  TextDialog->Memo1->setPlainText(lines.join('\n'));
  if (TextDialog->exec() != 1) return;
  std::vector<std::string> out;
  QString text = TextDialog->Memo1->toPlainText();
  // Splitting an empty text would give one empty line, so an empty memo is kept apart and gives no
  // lines. Empty lines within a text survive: "a", a blank line and "b" come back as three.
  if (!text.isEmpty())
    for (const QString& l : text.split('\n')) out.push_back(FromQString(l));
  model_.InscriptionAccepted(FromQString(TextDialog->HeadlineEdit->text()), out);
  box_->update();
}

void TPreviewDlg::FitPaper() {
  // Without a printer an upright A4 page in millimetres is used. TQtPrinter reports pixels
  // instead, so the two cases share only the proportion of the sides, not the unit.
  TSize page{210, 297};
  if (TPrinterSeam* p = Printer()) page = p->PageSize();
  TRect r = TPreviewDlgModel::FitPaper(page, TSize{panel_->width(), panel_->height()});
  paper_->setGeometry(r.Left, r.Top, r.Width(), r.Height());
  // The box is a child of the paper, so its position is relative to the paper and starts at 0, 0.
  box_->setGeometry(0, 0, r.Width(), r.Height());
  box_->update();
}

void TPreviewDlg::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (TPrinterSeam* p = Printer()) setWindowTitle(Q(p->PrinterName()));
  FitPaper();
}

void TPreviewDlg::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  FitPaper();
}

// ---------------------------------------------------------------------------------- TQtPrinter

TQtPrinter::TQtPrinter() : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}

int TQtPrinter::PrinterCount() { return (int)QPrinterInfo::availablePrinterNames().size(); }

// An index outside the list selects the system's default printer and is kept as -1: with three
// printers both -1 and 3 do so. If the system has no default, the printer stays as it was. The
// names are read anew on each call, so an index holds only while the list is unchanged.
void TQtPrinter::SetPrinterIndex(int index) {
  QStringList names = QPrinterInfo::availablePrinterNames();
  if (index < 0 || index >= names.size()) {
    index_ = -1;
    QString def = QPrinterInfo::defaultPrinterName();
    if (!def.isEmpty()) printer_->setPrinterName(def);
    return;
  }
  index_ = index;
  printer_->setPrinterName(names[index]);
}

int TQtPrinter::Orientation() {
  return printer_->pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0;
}

void TQtPrinter::SetOrientation(int orientation) {
  printer_->setPageOrientation(orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
}

std::string TQtPrinter::PrinterName() {
  // These are the same two cases in which PrintPage writes a PDF: an output file is set, or the
  // printer has no name.
  if (!OutputFile.empty()) return "PDF";
  QString n = printer_->printerName();
  return FromQString(n.isEmpty() ? QStringLiteral("PDF") : n);
}

TSize TQtPrinter::PageSize() {
  // This is the printable area in device pixels; 8 inches at 1200 dpi give 9600. Unless full-page
  // mode is on, a painter on the printer has its origin at this area's top left corner.
  QRect r = printer_->pageLayout().paintRectPixels(printer_->resolution());
  return TSize{r.width(), r.height()};
}

bool TQtPrinter::PrintPage(const std::string& title,
                           const std::function<void(TCanvas&, TSize)>& paint) {
  if (!OutputFile.empty() || printer_->printerName().isEmpty()) {
    printer_->setOutputFormat(QPrinter::PdfFormat);
    // The fallback name is relative, so the file lands in the working directory.
    printer_->setOutputFileName(Q(OutputFile.empty() ? std::string("Plot.pdf") : OutputFile));
  } else {
    printer_->setOutputFormat(QPrinter::NativeFormat);
  }
  printer_->setDocName(Q(title));
  QPainter p;
  // When the printer or file cannot be opened, paint is not called at all.
  if (!p.begin(printer_.get())) return false;
  TElementCanvas canvas(p);
  // The size is asked for after the output format is set, because the format can change the
  // resolution.
  paint(canvas, PageSize());
  return p.end();
}

bool TQtPrinter::Setup() {
  QPageSetupDialog d(printer_.get());
  return d.exec() == QDialog::Accepted;
}

TQtPrinter& SharedQtPrinter() {
  // The printer is created on the first call, which must come after the application object exists,
  // as QPrinter requires one.
  static TQtPrinter printer;
  return printer;
}

int RunPreviewForm(TPreviewDlgModel& model) {
  TPreviewDlg dlg(model, QApplication::activeWindow());
  dlg.setWindowState(Qt::WindowMaximized);
  return dlg.exec();
}

int PutBitmapOnClipboard(TClipboardBitmap& bitmap) {
  // A QImage without width or height is null and cannot be painted on, so a size of 0 x 50 becomes
  // 1 x 50.
  QImage img(std::max(1, bitmap.Size.cx), std::max(1, bitmap.Size.cy), QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    // The painter ends with this block, before the image is handed to the clipboard.
    QPainter p(&img);
    TElementCanvas c(p);
    bitmap.Paint(c);
  }
  if (QClipboard* cb = QGuiApplication::clipboard()) cb->setImage(img);
  return 0;
}

/*
 * Builds the modal form that edits a set of frame and background values and previews them live.
 * Load puts the values into the controls, exec runs the dialog, and Values reads the controls back
 * only on OK. In between, control changes end in UpdatePreview, which reads the controls anew and
 * pushes them into the preview panel, so the controls are the only copy of the state being edited.
 * The loading_ flag keeps Load's own changes from overwriting the stored colours.
 */
#include "panel/framework/ui/PanelDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "panel/framework/ui/FP_ElementView.h"
#include "services/Translate.h"
#include "services/ui/ColorPick.h"
#include "services/ui/DlgText.h"

namespace {

constexpr int kHelpContext = 5200;

// The form's texts in German, English and French.
struct TTexts {
  const char* Form;
  const char* Group1;
  const char* Label3;
  const char* Label1;
  const char* Label2;
  const char* Label4;
  const char* None;
  const char* Lowered;
  const char* Raised;
  const char* Group2;
  const char* Individual;
  const char* Adapt;
  const char* Group4;
  const char* BkIndividual;
  const char* BkAdapt;
  const char* Group3;
  const char* Transparent;
  const char* Ok;
  const char* Cancel;
};

// Rows are indexed by the language number, and the texts in a row are matched to TTexts by
// position, so a new member needs its text at the same place in all three rows. Accented letters
// are single bytes, not UTF-8. A hex escape swallows the hex digits that follow it, so a letter
// from a to f straight after one needs a split literal.
constexpr TTexts kTexts[3] = {
    {"Rahmen & Hintergrund", "Rand",
     "Randbreite:", "\xC4usserer Rand:", "Innerer Rand:", "H\xF6he/Tiefe:", "Kein", "Vertiefung",
     "Erh\xF6hung", "Randfarbe", "&individuelle Farbe:", "an &Frontplatte anpassen",
     "Hintergrundfarbe", "i&ndividuelle Farbe:", "an F&rontplatte anpassen", "Vorschau",
     "&transparent (Rahmen unsichtbar)", "&OK", "&Abbrechen"},
    {"Frame & Background", "Frame", "Frame width:", "Outer frame:", "Inner frame:", "Pen width:",
     "None", "Lowered", "Raised", "Frame colour", "&individual colour:", "&match with frontpanel",
     "Background colour", "&individual colour:", "&match with frontpanel", "Preview",
     "transparent (invisible frame)", "&OK", "&Cancel"},
    {"Cadre & Fond", "Bordure", "Largeur bordure:", "Bordure externe:", "Bordure int\xE9rieur:",
     "Pen width:", "Aucun", "Enfonc\xE9", "Sur\xE9lev\xE9", "Couleur bordure",
     "&couleur individuellement:", "a&dapter avant panneau de contr\xF4le", "Couleur fond",
     "c&ouleur individuellement:", "ada&pter avant panneau de contr\xF4le", "Pr\xE9vision",
     "&transparent", "&OK", "&Annuler"},
};

const TTexts& Texts() {
  // A language number above 2 falls back to row 0, the German texts.
  return kTexts[ProgramSettings().CurrentLanguage <= 2 ? ProgramSettings().CurrentLanguage : 0];
}

// The preview: a panel with the chosen bevels and frame colour whose inner shape (dotted grey
// outline) shows the background colour.
class TPreviewPanel : public TPanelControl {
public:
  TColor Inner = clWhite;
  void Paint(TCanvas& canvas) override {
    TPanelControl::Paint(canvas);
    // The inset is the border plus one bevel width for each bevel in use. Border 4, bevel width 2,
    // outer raised and inner none give 4 + 2 = 6, so a panel of 121 x 49 gets the rectangle 6, 6,
    // 115, 43.
    int fw = BorderWidth() + (BevelOuter() != bvNone ? BevelWidth() : 0) +
             (BevelInner() != bvNone ? BevelWidth() : 0);
    canvas.Pen = TPen{clGray, 1, TPenStyle::psDot};
    canvas.Brush = TBrush{Inner, TBrushStyle::bsSolid};
    TRect r{fw, fw, Width() - fw, Height() - fw};
    // Large widths use up the panel: a border of 30 on a height of 49 puts the bottom at 19, above
    // the top at 30, and nothing is drawn.
    if (!r.IsEmpty()) canvas.Rectangle(r);
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------------

TColorSwatch::TColorSwatch(QWidget* parent) : QWidget(parent) {}

void TColorSwatch::SetColour(TColor c) {
  if (c == colour_) return;
  colour_ = c;
  update();
}

void TColorSwatch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(isEnabled() ? Qt::black : Qt::gray);
  p.setBrush(ToQColor(colour_));
  // With a one-pixel pen drawRect reaches one pixel past the given size; without the shrinking the
  // right and bottom lines would fall outside the widget.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TColorSwatch::mouseReleaseEvent(QMouseEvent* e) {
  // Qt sends the release to the widget that took the press even when the pointer has left it, so
  // dragging off the swatch cancels the click.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && OnMouseUp)
    OnMouseUp();
}

// ---------------------------------------------------------------------------------------------

TPanelDlgForm::TPanelDlgForm(QWidget* parent) : QDialog(parent) {
  const TTexts& t = Texts();
  setWindowTitle(Q(t.Form));
  setFixedSize(471, 250);
  SetupContextHelp(this, kHelpContext);
  ChooseColour = [](TColor c, QWidget* p) { return PickColor(c, p); };

  GroupBox1 = new QGroupBox(Q(t.Group1), this);
  GroupBox1->setGeometry(8, 4, 225, 134);
  Label3 = new QLabel(Q(t.Label3), GroupBox1);
  Label3->setGeometry(8, 22, 110, 20);
  se_Border = new QSpinBox(GroupBox1);
  se_Border->setGeometry(124, 20, 90, 24);
  // The range also limits what Load can put in: setValue clamps, so 70000 would show as 65535 and
  // come back from Values as that.
  se_Border->setRange(0, 0xFFFF);
  Label1 = new QLabel(Q(t.Label1), GroupBox1);
  Label1->setGeometry(8, 50, 110, 20);
  cb_Outer = new QComboBox(GroupBox1);
  cb_Outer->setGeometry(124, 48, 90, 24);
  Label2 = new QLabel(Q(t.Label2), GroupBox1);
  Label2->setGeometry(8, 78, 110, 20);
  cb_Inner = new QComboBox(GroupBox1);
  cb_Inner->setGeometry(124, 76, 90, 24);
  Label4 = new QLabel(Q(t.Label4), GroupBox1);
  Label4->setGeometry(8, 106, 110, 20);
  se_Bevel = new QSpinBox(GroupBox1);
  se_Bevel->setGeometry(124, 104, 90, 24);
  se_Bevel->setRange(0, 0xFFFF);
  // The item order is the stored number: 0 none, 1 lowered, 2 raised. UpdatePreview casts the same
  // index to TBevelCut, so the order must match that enum.
  for (QComboBox* cb : {cb_Outer, cb_Inner}) cb->addItems({Q(t.None), Q(t.Lowered), Q(t.Raised)});

  GroupBox2 = new QGroupBox(Q(t.Group2), this);
  GroupBox2->setGeometry(240, 4, 223, 66);
  // Radio buttons exclude each other among the children of one parent, so this pair and the
  // background's pair in GroupBox4 switch independently.
  rb_Individuell = new QRadioButton(Q(t.Individual), GroupBox2);
  rb_Individuell->setGeometry(8, 18, 160, 20);
  ColorShape = new TColorSwatch(GroupBox2);
  ColorShape->setGeometry(172, 18, 40, 20);
  rb_Anpassen = new QRadioButton(Q(t.Adapt), GroupBox2);
  rb_Anpassen->setGeometry(8, 40, 210, 20);

  GroupBox4 = new QGroupBox(Q(t.Group4), this);
  GroupBox4->setGeometry(240, 72, 223, 66);
  rb_BK_Individuell = new QRadioButton(Q(t.BkIndividual), GroupBox4);
  rb_BK_Individuell->setGeometry(8, 18, 160, 20);
  BK_Shape = new TColorSwatch(GroupBox4);
  BK_Shape->setGeometry(172, 18, 40, 20);
  rb_BK_Anpassen = new QRadioButton(Q(t.BkAdapt), GroupBox4);
  rb_BK_Anpassen->setGeometry(8, 40, 210, 20);

  GroupBox3 = new QGroupBox(Q(t.Group3), this);
  GroupBox3->setGeometry(8, 142, 225, 74);
  VorschauPanel = std::make_unique<TPreviewPanel>();
  VorschauPanel->SetBounds(52, 18, 121, 49);
  VorschauView = new TControlView(*VorschauPanel, GroupBox3);

  cb_Transparent = new QCheckBox(Q(t.Transparent), this);
  cb_Transparent->setGeometry(244, 150, 220, 22);

  OKBtn = new QPushButton(Q(t.Ok), this);
  OKBtn->setGeometry(300, 218, 78, 26);
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(Q(t.Cancel), this);
  CancelBtn->setGeometry(385, 218, 78, 26);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  auto refresh = [this] { UpdatePreview(); };
  connect(se_Border, &QSpinBox::valueChanged, this, refresh);
  connect(se_Bevel, &QSpinBox::valueChanged, this, refresh);
  connect(cb_Outer, &QComboBox::currentIndexChanged, this, refresh);
  connect(cb_Inner, &QComboBox::currentIndexChanged, this, refresh);
  connect(cb_Transparent, &QCheckBox::toggled, this, refresh);
  // An "adapt" button that becomes selected shows the panel colour in its swatch.
  connect(rb_Anpassen, &QRadioButton::toggled, this, [this](bool on) {
    // Load sets the swatch before the radio button. Without the loading_ test, checking the button
    // there would replace the stored colour with the panel's present one.
    if (on && !loading_) ColorShape->SetColour(ProgramSettings().PanelColor);
    UpdatePreview();
  });
  connect(rb_BK_Anpassen, &QRadioButton::toggled, this, [this](bool on) {
    if (on && !loading_) BK_Shape->SetColour(ProgramSettings().PanelColor);
    UpdatePreview();
  });
  ColorShape->OnMouseUp = [this] { PickFor(ColorShape, rb_Individuell); };
  BK_Shape->OnMouseUp = [this] { PickFor(BK_Shape, rb_BK_Individuell); };
}

// The view is a child of GroupBox3, and Qt deletes children in the base destructor, which runs
// after the members are destroyed. Left to that, the view would outlive its panel.
TPanelDlgForm::~TPanelDlgForm() {
  // The preview's view goes first: it listens to the preview panel.
  delete VorschauView;
  VorschauView = nullptr;
}

std::string TPanelDlgForm::Caption() const { return FromQ(windowTitle()); }

void TPanelDlgForm::SetCaption(const std::string& caption) { setWindowTitle(Q(caption)); }

void TPanelDlgForm::PickFor(TColorSwatch* swatch, QRadioButton* individual) {
  if (!swatch->isEnabled()) return;
  individual->setFocus();
  // Individual is selected before the chooser opens, so it stays selected whatever colour comes
  // back.
  individual->setChecked(true);
  swatch->SetColour(ChooseColour(swatch->Colour(), this));
  UpdatePreview();
}

void TPanelDlgForm::Load(const TPanelDlgValues& v) {
  loading_ = true;
  cb_Transparent->setChecked(v.Transparent);
  // Numbers outside the list go to the nearest entry, so 5 shows as Raised; an index without an
  // entry would leave the box with no selection.
  cb_Inner->setCurrentIndex(std::clamp(v.BevelInner, 0, 2));
  cb_Outer->setCurrentIndex(std::clamp(v.BevelOuter, 0, 2));
  se_Border->setValue(v.BorderWidth);
  se_Bevel->setValue(v.BevelWidth);
  ColorShape->SetColour(v.FrameColor);
  BK_Shape->SetColour(v.BackgroundColor);
  (v.FrameAdapt ? rb_Anpassen : rb_Individuell)->setChecked(true);
  (v.BackgroundAdapt ? rb_BK_Anpassen : rb_BK_Individuell)->setChecked(true);
  loading_ = false;
  // Setting a control to the value it already has fires no signal, and the swatches have no change
  // signal, so the preview needs this call.
  UpdatePreview();
}

TPanelDlgValues TPanelDlgForm::Values() const {
  TPanelDlgValues v;
  v.Transparent = cb_Transparent->isChecked();
  v.BevelInner = cb_Inner->currentIndex();
  v.BevelOuter = cb_Outer->currentIndex();
  v.BorderWidth = se_Border->value();
  v.BevelWidth = se_Bevel->value();
  // The colours are returned in adapt mode too: the panel's colour if the user switched to adapt
  // here, the loaded one if adapt was already set.
  v.FrameColor = ColorShape->Colour();
  v.BackgroundColor = BK_Shape->Colour();
  v.FrameAdapt = rb_Anpassen->isChecked();
  v.BackgroundAdapt = rb_BK_Anpassen->isChecked();
  return v;
}

int TPanelDlgForm::Execute(TPanelDlgValues& values) {
  Load(values);
  int result = exec() == QDialog::Accepted ? mrOk : mrCancel;
  // On Cancel the caller's values stay as they were.
  if (result == mrOk) values = Values();
  return result;
}

int TPanelDlgForm::Run(TPanelDlgRequest& request) {
  const std::string own = Caption();
  // A destructor puts the caption back, so this also happens when Execute throws. It refers to
  // own, which is declared earlier and therefore outlives it.
  struct Restore {
    TPanelDlgForm& form;
    const std::string& caption;
    ~Restore() { form.SetCaption(caption); }
  } restore{*this, own};
  SetCaption(own + " - " + request.Subject);
  return Execute(request.Values);
}

int RunPanelDlg(TPanelDlgRequest& request) {
  // A form on the stack carries nothing over from one request to the next. Without an active
  // window the parent is null.
  TPanelDlgForm form(QApplication::activeWindow());
  return form.Run(request);
}

void TPanelDlgForm::UpdatePreview() {
  // The transparency box, OK and Cancel are not in the list below, so the choice can still be
  // undone or confirmed.
  bool transparent = cb_Transparent->isChecked();
  // Transparency leaves nothing else to choose.
  for (QWidget* w : std::initializer_list<QWidget*>{
           GroupBox1, GroupBox2, GroupBox3, GroupBox4, se_Border, se_Bevel, cb_Outer, cb_Inner,
           rb_Individuell, rb_Anpassen, rb_BK_Individuell, rb_BK_Anpassen, ColorShape, BK_Shape})
    w->setEnabled(!transparent);
  auto* p = static_cast<TPreviewPanel*>(VorschauPanel.get());
  p->SetVisible(!transparent);
  p->SetColor(ColorShape->Colour());
  // An index of -1, a box without a selection, becomes 0 and so no bevel.
  p->SetBevelOuter((TBevelCut)std::clamp(cb_Outer->currentIndex(), 0, 2));
  p->SetBevelInner((TBevelCut)std::clamp(cb_Inner->currentIndex(), 0, 2));
  p->SetBorderWidth(se_Border->value());
  p->SetBevelWidth(se_Bevel->value());
  // Inner is a plain field and triggers no repaint itself, hence the Invalidate after it.
  p->Inner = BK_Shape->Colour();
  p->Invalidate();
}

bool TPanelDlgForm::event(QEvent* e) {
  if (HandleContextHelp(e, kHelpContext)) return true;
  return QDialog::event(e);
}

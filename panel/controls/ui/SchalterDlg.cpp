/*
 * Edits a copy of a switch element's values in a modal form and hands it back only on OK. Execute
 * fills the widgets through Load, runs the event loop and collects the result through Values.
 * State without a widget of its own, such as the rotation and the two user pictures, lives in v_;
 * the handlers change it there and Values starts from it. Widget signals lead to the Update
 * methods, which refresh the previews, while loading_ holds them back until Load has filled the
 * widgets. A timer flips PreviewOn so that the blinking previews show both states in turn.
 */
#include "panel/controls/ui/SchalterDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <fstream>

#include "panel/controls/SwitchArt.h"
#include "panel/framework/ui/FP_ElementView.h"
#include "panel/framework/ui/PanelDlg.h"
#include "services/Globals.h"
#include "services/Props.h"
#include "services/Translate.h"
#include "services/ui/ColorPick.h"

namespace {

// The literals hold single-byte characters such as \xE9, which QString's own const char*
// constructor would read as UTF-8, so such texts go through ToQString. A hex escape also swallows
// any hex digit that follows it: a letter from a to f right after one needs a split literal.
QString L(const char* de, const char* en, const char* fr) {
  return ToQString(ByLanguage(de, en, fr));
}

constexpr int kPixelsPerInch = 96;
// Turns a negative pixel height into points, rounded to the nearest by adding half the divisor:
// -13 gives (936 + 48) / 96 = 10. A positive height gives a negative size, which the FontSize box
// then raises to its minimum of 4.
int FontSizeFromHeight(int height) {
  return -(height * 72 - (height < 0 ? kPixelsPerInch / 2 : -kPixelsPerInch / 2)) / kPixelsPerInch;
}
// The way back from points to a negative pixel height; 36 is half of 72 and rounds to the nearest.
// For 10 points this is -996 / 72 = -13, which FontSizeFromHeight turns into 10 again.
int FontHeightFromSize(int size) { return -(size * kPixelsPerInch + 36) / 72; }

// The order of the items matters: Load and Values use the index in several of these boxes directly
// as the stored value.
QComboBox* Combo(QWidget* parent, const std::vector<std::string>& items) {
  auto* c = new QComboBox(parent);
  for (const std::string& s : items) c->addItem(ToQString(s));
  return c;
}

// An empty image gives a null pixmap, which clears the label it is set on. Halving uses integer
// division, so a width of 61 becomes 30.
QPixmap PixmapOf(const TBitmap& b, bool half = false) {
  QImage img = ToQImage(b);
  if (img.isNull()) return QPixmap();
  if (half)
    img = img.scaled(img.width() / 2, img.height() / 2, Qt::IgnoreAspectRatio,
                     Qt::SmoothTransformation);
  return QPixmap::fromImage(img);
}

// Raises no error of its own: a file that can't be opened yields an empty vector, and the caller
// learns of trouble only from the result of LoadFromBmp.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
}

}  // namespace

// Builds all widgets first and connects their signals last, so that filling the boxes and setting
// start values here runs no handler. The form has no element and only default values until Load is
// called.
TSchalterDlgForm::TSchalterDlgForm(QWidget* parent)
    : QDialog(parent),
      buttonModel_(std::make_unique<TGradBtn>()),
      lampModel_(std::make_unique<TIAgaloLED>()) {
  setObjectName("SchalterDlg");
  setWindowTitle(L("Schalter / Taster", "Switch / Push button", "Interrupteur / Bouton-poussoir"));
  resize(375, 394);
  // The three hooks are looked up at the moment of use, so replacing them after construction takes
  // effect for the next click.
  ChooseColour = [](TColor c, QWidget* p) { return PickColor(c, p); };
  ChoosePicture = [](QWidget* p) {
    QString f = QFileDialog::getOpenFileName(p, QString(), QString(), "Bitmaps (*.bmp)");
    return FromQString(f);
  };
  ShowError = [this](const std::string& text) {
    QMessageBox::critical(this, "Quandrel", ToQString(text));
  };

  auto* top = new QVBoxLayout(this);
  auto* row = new QGridLayout;
  row->addWidget(new QLabel(L("Hinweistext", "Hint", "Commentaire"), this), 0, 0);
  HintEdit = new QLineEdit(this);
  HintEdit->setObjectName("HintEdit");
  row->addWidget(HintEdit, 0, 1);
  row->addWidget(new QLabel(L("Darstellung", "Representation", "Repr\xE9sentation"), this), 1, 0);
  TypCombo = Combo(this, SchalterFaceKindNames());
  TypCombo->setObjectName("TypCombo");
  row->addWidget(TypCombo, 1, 1);
  top->addLayout(row);

  // The page index is the face kind, so the pages must be added in the order of the entries in
  // TypCombo: 0 switch pictures, 1 gradient button, 2 user pictures, 3 lamp.
  Pages = new QStackedWidget(this);
  top->addWidget(Pages, 1);

  // ---- kind 0: switch pictures ----
  auto* p0 = new QGroupBox(L("Eigenschaften", "Properties", "Propri\xE9t\xE9s"));
  auto* g0 = new QGridLayout(p0);
  Typ = Combo(p0, SchalterTypeNames());
  Typ->setObjectName("Typ");
  Farbe = Combo(p0, SchalterColorNames());
  Farbe->setObjectName("Farbe");
  g0->addWidget(new QLabel("Typ:", p0), 0, 0);
  g0->addWidget(Typ, 0, 1);
  g0->addWidget(new QLabel(L("Farbe:", "Colour:", "Couleur:"), p0), 1, 0);
  g0->addWidget(Farbe, 1, 1);
  RotLeft = new QToolButton(p0);
  RotLeft->setArrowType(Qt::LeftArrow);
  RotRight = new QToolButton(p0);
  RotRight->setArrowType(Qt::RightArrow);
  SwitchPreview = new QLabel(p0);
  SwitchPreview->setObjectName("SwitchPreview");
  SwitchPreview->setAlignment(Qt::AlignCenter);
  SwitchPreview->setMinimumSize(120, 90);
  auto* r0 = new QHBoxLayout;
  r0->addWidget(RotLeft);
  r0->addWidget(SwitchPreview, 1);
  r0->addWidget(RotRight);
  g0->addLayout(r0, 2, 0, 1, 2);
  Pages->addWidget(p0);

  // ---- kind 1: gradient button ----
  auto* p1 = new QWidget;
  auto* g1 = new QGridLayout(p1);
  g1->addWidget(new QLabel(L("Beschriftung", "Inscription", "Inscription"), p1), 0, 0);
  Text = new QLineEdit(p1);
  Text->setObjectName("Text");
  g1->addWidget(Text, 0, 1, 1, 3);
  FontName = new QFontComboBox(p1);
  FontSize = new QSpinBox(p1);
  FontSize->setRange(4, 72);
  g1->addWidget(FontName, 1, 0, 1, 3);
  g1->addWidget(FontSize, 1, 3);
  auto* styles = new QHBoxLayout;
  // Each pair holds the address of a button field and its label, so the loop can create the button
  // and store it in the field. The order of the pairs is the order on screen.
  for (auto [btn, text] :
       {std::pair{&BoldBtn, "B"}, {&ItalicBtn, "I"}, {&UnderlineBtn, "U"}, {&StrikeBtn, "S"}}) {
    *btn = new QToolButton(p1);
    (*btn)->setText(text);
    (*btn)->setCheckable(true);
    styles->addWidget(*btn);
  }
  FontColour = new TColorSwatch(p1);
  FontColour->setFixedSize(24, 20);
  styles->addWidget(FontColour);
  styles->addStretch();
  g1->addLayout(styles, 2, 0, 1, 4);
  Effect = Combo(p1, {Translate("Kein"), Translate("Erh\xF6hung"), Translate("Vertiefung")});
  Direction = Combo(p1, {Translate("Horizontal"), Translate("Vertikal")});
  g1->addWidget(Effect, 3, 0, 1, 2);
  g1->addWidget(Direction, 3, 2, 1, 2);
  auto* grad = new QGroupBox(L("Farbverlauf", "Colour", "Couleur"), p1);
  auto* gl = new QHBoxLayout(grad);
  BeginSwatch = new TColorSwatch(grad);
  EndSwatch = new TColorSwatch(grad);
  BeginSwatch->setFixedSize(32, 20);
  EndSwatch->setFixedSize(32, 20);
  gl->addWidget(BeginSwatch);
  gl->addWidget(EndSwatch);
  gl->addStretch();
  g1->addWidget(grad, 4, 0, 1, 4);
  auto* prev1 = new QGroupBox(L("Vorschau", "Preview", "Vue pr\xE9liminaire"), p1);
  prev1->setMinimumHeight(60);
  auto* pl1 = new QVBoxLayout(prev1);
  pl1->setContentsMargins(8, 16, 8, 8);
  buttonModel_->BisteKnopf = true;
  buttonModel_->SwapColors = false;
  buttonView_ = CreateControlView(*buttonModel_, prev1);
  buttonView_->setMinimumSize(75, 25);
  pl1->addWidget(buttonView_, 0, Qt::AlignCenter);
  g1->addWidget(prev1, 5, 0, 1, 4);
  Pages->addWidget(p1);

  // ---- kind 2: user pictures ----
  auto* p2 = new QWidget;
  auto* g2 = new QVBoxLayout(p2);
  LoadOffBtn = new QPushButton(L("Bitmap f\xFCr &ausgeschalteten Zustand laden...",
                                 "Load bitmap for OFF status", "Charger image pour \xE9tat OFF"),
                               p2);
  LoadOnBtn = new QPushButton(L("Bitmap f\xFCr &eingeschalteten Zustand laden...",
                                "Load bitmap for ON status", "Charger image pour \xE9tat ON"),
                              p2);
  g2->addWidget(LoadOffBtn);
  g2->addWidget(LoadOnBtn);
  auto* r2 = new QHBoxLayout;
  PicLeft = new QToolButton(p2);
  PicLeft->setArrowType(Qt::LeftArrow);
  PicRight = new QToolButton(p2);
  PicRight->setArrowType(Qt::RightArrow);
  PicturePreview = new QLabel(p2);
  PicturePreview->setAlignment(Qt::AlignCenter);
  PicturePreview->setMinimumSize(120, 90);
  r2->addWidget(PicLeft);
  r2->addWidget(PicturePreview, 1);
  r2->addWidget(PicRight);
  g2->addLayout(r2);
  cb_Transparent = new QCheckBox("&transparent", p2);
  g2->addWidget(cb_Transparent);
  Pages->addWidget(p2);

  // ---- kind 3: plastic lamp ----
  auto* p3 = new QGroupBox("Design");
  auto* g3 = new QGridLayout(p3);
  LampColour = new TColorSwatch(p3);
  LampColour->setFixedSize(32, 20);
  g3->addWidget(new QLabel(L("Farbe:", "Colour:", "Couleur:"), p3), 0, 0);
  g3->addWidget(LampColour, 0, 1);
  LampForm = Combo(p3, SchalterLampShapeNames());
  g3->addWidget(new QLabel(L("Form:", "Shape:", "Forme:"), p3), 1, 0);
  g3->addWidget(LampForm, 1, 1);
  LampAngle = Combo(p3, {"0\xB0", "90\xB0", "180\xB0", "270\xB0"});
  g3->addWidget(new QLabel(L("Winkel:", "Angle:", "Angle:"), p3), 2, 0);
  g3->addWidget(LampAngle, 2, 1);
  LampBorder = new QSpinBox(p3);
  LampBorder->setRange(0, 8);
  LampBorder->setValue(2);
  g3->addWidget(new QLabel(L("Randst\xE4rke:", "Borderwidth:", "Bordure:"), p3), 3, 0);
  g3->addWidget(LampBorder, 3, 1);
  auto* prev3 = new QGroupBox(L("Vorschau", "Preview", "Vue pr\xE9liminaire"), p3);
  prev3->setMinimumSize(120, 90);
  lampModel_->SetBounds(12, 20, 95, 60);
  lampView_ = CreateControlView(*lampModel_, prev3);
  g3->addWidget(prev3, 0, 2, 4, 1);
  Pages->addWidget(p3);

  // ---- default state, hotkeys, buttons ----
  DefaultBox = new QGroupBox("Default", this);
  auto* dl = new QHBoxLayout(DefaultBox);
  OnRadio = new QRadioButton("O&N", DefaultBox);
  OffRadio = new QRadioButton("O&FF", DefaultBox);
  dl->addWidget(OnRadio);
  dl->addWidget(OffRadio);
  top->addWidget(DefaultBox);
  auto* buttons = new QHBoxLayout;
  HotkeysBtn = new QPushButton(L("&Hotkeys...", "&Hotkeys...", "&Raccourcis..."), this);
  OKBtn = new QPushButton("&OK", this);
  OKBtn->setObjectName("OKBtn");
  CancelBtn = new QPushButton(L("A&bbrechen", "&Cancel", "&Annuler"), this);
  CancelBtn->setObjectName("CancelBtn");
  buttons->addWidget(HotkeysBtn);
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  top->addLayout(buttons);

  // The code given to done() is what exec() returns, so Execute can compare it with mrOk directly.
  connect(OKBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
  connect(HotkeysBtn, &QPushButton::clicked, this, [this] { EditHotkeys(); });
  connect(TypCombo, &QComboBox::currentIndexChanged, this, [this] { KindChanged(); });
  connect(Typ, &QComboBox::currentIndexChanged, this, [this] { UpdateSwitchPreview(); });
  connect(Farbe, &QComboBox::currentIndexChanged, this, [this] { UpdateSwitchPreview(); });
  connect(RotLeft, &QToolButton::clicked, this, [this] {
    // Adding 3 modulo 4 is one quarter turn back without going negative: 0 becomes 3, and 3
    // becomes 2. The rotation has no widget, so it is kept in v_.
    v_.Rotation = (v_.Rotation + 3) % 4;
    UpdateSwitchPreview();
  });
  connect(RotRight, &QToolButton::clicked, this, [this] {
    v_.Rotation = (v_.Rotation + 1) % 4;
    UpdateSwitchPreview();
  });
  connect(Text, &QLineEdit::textChanged, this, [this] { UpdateButtonPreview(); });
  for (QToolButton* b : {BoldBtn, ItalicBtn, UnderlineBtn, StrikeBtn})
    connect(b, &QToolButton::toggled, this, [this] { UpdateButtonPreview(); });
  connect(FontName, &QFontComboBox::currentFontChanged, this, [this] { UpdateButtonPreview(); });
  connect(FontSize, &QSpinBox::valueChanged, this, [this] { UpdateButtonPreview(); });
  connect(Effect, &QComboBox::currentIndexChanged, this, [this] { UpdateButtonPreview(); });
  connect(Direction, &QComboBox::currentIndexChanged, this, [this] { UpdateButtonPreview(); });
  // The four swatches share one handler, so it refreshes both the button and the lamp preview
  // whichever colour was picked. The swatch pointer is captured by value because the loop variable
  // is gone when the click comes.
  for (TColorSwatch* s : {FontColour, BeginSwatch, EndSwatch, LampColour})
    s->OnMouseUp = [this, s] {
      s->SetColour(ChooseColour(s->Colour(), this));
      UpdateButtonPreview();
      UpdateLampPreview();
    };
  connect(LoadOffBtn, &QPushButton::clicked, this, [this] { LoadPicture(false); });
  connect(LoadOnBtn, &QPushButton::clicked, this, [this] { LoadPicture(true); });
  connect(PicLeft, &QToolButton::clicked, this, [this] { RotatePictures(false); });
  connect(PicRight, &QToolButton::clicked, this, [this] { RotatePictures(true); });
  // This handler doesn't look at loading_: when Load changes the box, the pictures in v_ are
  // marked as well. Load therefore has to assign v_ before it sets the box.
  connect(cb_Transparent, &QCheckBox::toggled, this, [this](bool t) {
    for (TBitmap* p : {&v_.OnPicture, &v_.OffPicture})
      if (!p->Empty()) {
        p->Transparent = t;
        p->TransparentColor = p->ColorAt(0, 0);
      }
    UpdatePicturePreview();
  });
  connect(LampForm, &QComboBox::currentIndexChanged, this, [this] { UpdateLampPreview(); });
  connect(LampAngle, &QComboBox::currentIndexChanged, this, [this] { UpdateLampPreview(); });
  connect(LampBorder, &QSpinBox::valueChanged, this, [this] { UpdateLampPreview(); });
  // Sets the blink to one change per second; the timer is started and stopped in KindChanged.
  PreviewTimer.setInterval(1000);
  connect(&PreviewTimer, &QTimer::timeout, this, [this] { PreviewTick(); });
}

// The views are also children of the form, but Qt would delete those in the base destructor, after
// the members and thus the models are gone. Deleting them here takes them off their parents, so
// they aren't deleted twice.
TSchalterDlgForm::~TSchalterDlgForm() {
  // The preview views go before their models.
  delete buttonView_;
  delete lampView_;
}

void TSchalterDlgForm::Load(TSchalter& element, const TSchalterDlgValues& v) {
  // The setters below emit change signals. Without this flag the handlers would compute previews
  // from widgets that are only partly filled.
  loading_ = true;
  element_ = &element;
  v_ = v;
  setWindowTitle(ToQString(element.Hint()));
  HintEdit->setText(ToQString(v.Hint));
  TypCombo->setCurrentIndex(v.FaceKind);
  Pages->setCurrentIndex(v.FaceKind);
  Typ->setCurrentIndex(v.Typ);
  Farbe->setCurrentIndex(v.Farbe);
  Text->setText(ToQString(v.Caption));
  FontName->setCurrentFont(QFont(ToQString(v.Font.Name)));
  FontSize->setValue(FontSizeFromHeight(v.Font.Height));
  // The style is a bit set: 1 bold, 2 italic, 4 underline, 8 strike-out. Values packs the same
  // bits, so bold with underline is 5.
  BoldBtn->setChecked(v.Font.Style & 1);
  ItalicBtn->setChecked(v.Font.Style & 2);
  UnderlineBtn->setChecked(v.Font.Style & 4);
  StrikeBtn->setChecked(v.Font.Style & 8);
  FontColour->SetColour(v.Font.Color);
  BeginSwatch->SetColour(v.BeginColor);
  EndSwatch->SetColour(v.EndColor);
  Effect->setCurrentIndex(v.TextStyle);
  Direction->setCurrentIndex(v.Vertical ? 1 : 0);
  cb_Transparent->setChecked(v.Transparent);
  LampColour->SetColour(v.LampColor);
  LampForm->setCurrentIndex(SchalterLampShapeIndex((TIALedClass)v.LampClass));
  LampAngle->setCurrentIndex(SchalterLampAngleIndex(v.LampAngle));
  LampBorder->setValue(v.LampBorderDepth);
  // With the box disabled, OFF is selected whatever DefaultOn says, and Values then reports false.
  DefaultBox->setEnabled(v.DefaultEnabled);
  (v.DefaultEnabled && v.DefaultOn ? OnRadio : OffRadio)->setChecked(true);
  loading_ = false;
  // Signals were ignored during loading, so everything is brought up to date now, including hidden
  // pages. The button page needs this most, as no timer tick redraws it later.
  KindChanged();
  UpdateSwitchPreview();
  UpdateButtonPreview();
  UpdatePicturePreview();
  UpdateLampPreview();
}

// Starts from v_ so that whatever has no widget, such as the rotation and the pictures, is carried
// along, then overwrites the rest from the widgets.
TSchalterDlgValues TSchalterDlgForm::Values() const {
  TSchalterDlgValues v = v_;
  v.Hint = FromQString(HintEdit->text());
  v.FaceKind = TypCombo->currentIndex();
  v.Typ = Typ->currentIndex();
  v.Farbe = Farbe->currentIndex();
  v.Caption = FromQString(Text->text());
  v.Font.Name = FromQString(FontName->currentFont().family());
  v.Font.Height = FontHeightFromSize(FontSize->value());
  v.Font.Style = (uint8_t)((BoldBtn->isChecked() ? 1 : 0) | (ItalicBtn->isChecked() ? 2 : 0) |
                           (UnderlineBtn->isChecked() ? 4 : 0) | (StrikeBtn->isChecked() ? 8 : 0));
  v.Font.Color = FontColour->Colour();
  v.BeginColor = BeginSwatch->Colour();
  v.EndColor = EndSwatch->Colour();
  v.TextStyle = Effect->currentIndex();
  v.Vertical = Direction->currentIndex() == 1;
  v.Transparent = cb_Transparent->isChecked();
  v.LampColor = LampColour->Colour();
  v.LampClass = SchalterLampShapeClass(LampForm->currentIndex());
  // The angle is stored in tenths of a degree: index 1, shown as 90, gives 900. With nothing
  // selected the index is -1 and the loaded angle stays.
  if (LampAngle->currentIndex() >= 0) v.LampAngle = LampAngle->currentIndex() * 900;
  v.LampBorderDepth = LampBorder->value();
  v.DefaultOn = DefaultBox->isEnabled() && OnRadio->isChecked();
  return v;
}

// Any result other than mrOk leaves the caller's values untouched. The timer is stopped here
// because Load may have started it through KindChanged.
int TSchalterDlgForm::Execute(TSchalter& element, TSchalterDlgValues& values) {
  Load(element, values);
  int result = exec();
  PreviewTimer.stop();
  if (result == mrOk) values = Values();
  return result;
}

void TSchalterDlgForm::KindChanged() {
  if (loading_) return;
  int kind = TypCombo->currentIndex();
  // An empty selection has index -1 and falls back to the first page.
  Pages->setCurrentIndex(std::max(0, kind));
  // The preview blinks for the switch pictures, the user pictures and the lamp.
  if (kind == 0 || kind == 2 || kind == 3) PreviewTimer.start();
  else PreviewTimer.stop();
}

void TSchalterDlgForm::PreviewTick() {
  // The state flips for every kind, but the gradient button has nothing to redraw for it.
  PreviewOn = !PreviewOn;
  switch (TypCombo->currentIndex()) {
    case 0: UpdateSwitchPreview(); break;
    case 2: UpdatePicturePreview(); break;
    case 3: UpdateLampPreview(); break;
    default: break;
  }
}

void TSchalterDlgForm::UpdateSwitchPreview() {
  if (loading_) return;
  int type = std::max(0, Typ->currentIndex());
  // The pictures of a colour lie in pairs, off before on, one pair per type: type 3 in the on
  // state is the colour's base + 7. A missing selection counts as index 0.
  TBitmap b = SwitchPicture(SwitchColorBase((TFarbe)std::max(0, Farbe->currentIndex())) + 2 * type +
                            (PreviewOn ? 1 : 0));
  switch (v_.Rotation) {
    case 1: RotateBitmapClockwise(b); break;
    case 2: RotateBitmap180(b); break;
    case 3: RotateBitmap(b); break;
    default: break;
  }
  b.Transparent = SwitchPictureTransparent(type);
  // Read after the turn, because rotating moves another corner to pixel (0, 0).
  if (!b.Empty()) b.TransparentColor = b.ColorAt(0, 0);
  // Types 5 to 8 are shown at half size.
  SwitchPreview->setPixmap(PixmapOf(b, type >= 5 && type <= 8));
}

void TSchalterDlgForm::UpdatePicturePreview() {
  if (loading_) return;
  const TBitmap& b = PreviewOn ? v_.OnPicture : v_.OffPicture;
  PicturePreview->setPixmap(PixmapOf(b));
}

void TSchalterDlgForm::UpdateButtonPreview() {
  if (loading_) return;
  buttonModel_->SetCaption(FromQString(Text->text()));
  // Going through Values gives the preview the same font conversion that OK would store.
  TSchalterDlgValues v = Values();
  buttonModel_->SetFont(v.Font);
  buttonModel_->SetBeginColor(v.BeginColor);
  buttonModel_->SetEndColor(v.EndColor);
  buttonModel_->SetTxtHiliteClr(v.BeginColor);
  buttonModel_->SetTxtShadowClr(v.EndColor);
  // A box without a selection reports -1, which the clamp turns into style 0 before the cast.
  buttonModel_->SetTextStyle((TTextStyle)std::clamp(v.TextStyle, 0, 2));
  buttonModel_->SetGradientStyle(v.Vertical ? gsVertical : gsHorizontal);
}

void TSchalterDlgForm::UpdateLampPreview() {
  if (loading_) return;
  lampModel_->SetLedPlasticColor(LampColour->Colour());
  lampModel_->SetLedClass(SchalterLampShapeClass(LampForm->currentIndex()));
  if (LampAngle->currentIndex() >= 0) lampModel_->SetAngle(LampAngle->currentIndex() * 900);
  lampModel_->SetOuterBorderDepth(LampBorder->value());
  lampModel_->SetBounds(12, 20, 95, 60);
  lampModel_->StoreLedOn(PreviewOn);
  lampModel_->SetOuterBorderStyle(PreviewOn ? iablsDown : iablsUp);
  lampModel_->Invalidate();
  v_.LampBorderStyle = lampModel_->OuterBorderStyle();
}

void TSchalterDlgForm::LoadPicture(bool on) {
  std::string path = ChoosePicture(this);
  // An empty path means that no file was chosen, so nothing changes.
  if (path.empty()) return;
  TBitmap b;
  // The file is decoded into a local bitmap first, so an invalid one leaves the current picture in
  // place.
  if (!b.LoadFromBmp(ReadFile(path))) {
    ShowError(
        ByLanguage("Ung\xFCltiges Bitmap", "Bitmap image is not valid", "Image bitmap non valide"));
    return;
  }
  b.Transparent = cb_Transparent->isChecked();
  b.TransparentColor = b.ColorAt(0, 0);
  (on ? v_.OnPicture : v_.OffPicture) = b;
  UpdatePicturePreview();
}

// Turns both pictures together so that the on and off states keep matching; a picture not loaded
// yet is skipped. The transparent colour is read again, since the turn changes which pixel is at
// (0, 0).
void TSchalterDlgForm::RotatePictures(bool clockwise) {
  for (TBitmap* p : {&v_.OnPicture, &v_.OffPicture}) {
    if (p->Empty()) continue;
    if (clockwise) RotateBitmapClockwise(*p);
    else RotateBitmap(*p);
    p->Transparent = cb_Transparent->isChecked();
    p->TransparentColor = p->ColorAt(0, 0);
  }
  UpdatePicturePreview();
}

void TSchalterDlgForm::EditHotkeys() {
  // No element is known until Load has run.
  if (!element_) return;
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Translate("Hotkeys"));
  // The rows come from the element itself, not from v_, and the result of ShowModal isn't used
  // here.
  element_->AddHotkeyRows(d.Sheet());
  d.ShowModal();
}

int RunSchalterDlg(TSchalterDlgRequest& request) {
  // activeWindow() may be null; the form then simply has no parent.
  TSchalterDlgForm form(QApplication::activeWindow());
  return form.Execute(request.Element, request.Values);
}

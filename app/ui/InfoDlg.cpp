/*
 * Builds one dialog in two shapes: a centred about box, or a bare title picture for the program
 * start. The constructor creates the widgets once with a drawn title, which LoadTitle can replace.
 * LayOut then fills in and places the texts, again at each showing, until MakeSplash sets
 * SplashMode and so turns it off. Mouse events on the web label arrive through the event filter,
 * which underlines it and opens HomePage.
 */
#include "app/ui/InfoDlg.h"

#include <algorithm>

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include "app/AppStart.h"
#include "platform/Cp1252.h"
#include "platform/Shell.h"
#include "services/Translate.h"

namespace {

// A text of the box in the chosen language (the literals are Windows-1252).
QString InLanguage(const char* de, const char* en, const char* fr) {
  return QString::fromUtf8(cp1252::ToUtf8(ByLanguage(de, en, fr)).c_str());
}

// Without the installation's picture: the program's name on a gradient, in the picture's size.
QPixmap DrawnTitle() {
  QPixmap pm(254, 134);
  QPainter p(&pm);
  QLinearGradient g(0, 0, 0, pm.height());
  g.setColorAt(0, QColor(20, 40, 110));
  g.setColorAt(1, QColor(70, 130, 200));
  p.fillRect(pm.rect(), g);
  p.setPen(Qt::white);
  QFont f("Liberation Sans");
  f.setPixelSize(34);
  f.setBold(true);
  p.setFont(f);
  // The two texts share the picture by overlapping rectangles: the title is centred in the upper
  // 104 rows, around y = 52, and the subtitle in rows 60 to 134, around y = 97.
  p.drawText(pm.rect().adjusted(0, 0, 0, -30), Qt::AlignCenter, kProgramTitle);
  f.setPixelSize(12);
  f.setBold(false);
  p.setFont(f);
  p.drawText(pm.rect().adjusted(0, 60, 0, 0), Qt::AlignCenter,
             InLanguage("Messen - Steuern - Regeln", "Measure - Control - Automate",
                        "Mesurer - Commander - R\xE9guler"));
  return pm;
}

}  // namespace

TInfoDlg::TInfoDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("InfoDlg");
  setWindowTitle("Info");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  P_Image = new QFrame(this);
  P_Image->setObjectName("P_Image");
  P_Image->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  P_Image->setLineWidth(3);
  P_Image->setGeometry(10, 10, 270, 150);
  Titel = new QLabel(P_Image);
  Titel->setObjectName("Titel");
  Titel->move(5, 5);
  Titel->setPixmap(DrawnTitle());
  Titel->adjustSize();
  L_Adresse = new QLabel(this);
  L_Adresse->setObjectName("L_Adresse");
  L_Adresse->setAlignment(Qt::AlignHCenter);

  WebLabel = new QLabel(this);
  WebLabel->setObjectName("WebLabel");
  QFont web("MS Sans Serif");
  web.setPixelSize(13);
  WebLabel->setFont(web);
  WebLabel->setStyleSheet("color: navy;");
  WebLabel->setCursor(Qt::PointingHandCursor);
  // A QLabel has no clicked signal, so hovering and clicking are picked up in eventFilter.
  WebLabel->installEventFilter(this);
  OKBtn = new QPushButton("&OK", this);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setDefault(true);
  OKBtn->setFixedSize(89, 26);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  LayOut();
}

// Keeps the current pixmap when loading fails. The label takes the picture's own size without
// scaling, so a picture larger than P_Image is cut off at the frame.
void TInfoDlg::LoadTitle(const std::string& nativeFile) {
  QPixmap pm;
  if (pm.load(QString::fromStdString(nativeFile))) Titel->setPixmap(pm);
  Titel->adjustSize();
}

void TInfoDlg::LayOut() {
  if (SplashMode) return;
  // The texts follow the language, also one chosen after the box was made.
  setWindowTitle(InLanguage("Info", "About", "\xC0 propos"));
  // The French literal is split after \xE9 because the c of "cran" is itself a hex digit and would
  // be read as part of the escape.
  L_Adresse->setText(QString::fromUtf8(kProgramTitle) + "\n" +
                     InLanguage("Messen, Steuern und Regeln am Bildschirm",
                                "Measurement, control and automation on the screen",
                                "Mesure, commande et r\xE9gulation \xE0 l'\xE9"
                                "cran") +
                     "\n" +
                     InLanguage("Freie Software f\xFCr Linux", "Free software for Linux",
                                "Logiciel libre pour Linux"));
  WebLabel->setText(QString::fromStdString(HomePage));
  // Both labels must take their new text's size before the width is computed from them.
  L_Adresse->adjustSize();
  WebLabel->adjustSize();
  // As wide as the longest text needs, in every language.
  int width = std::max({290, L_Adresse->width() + 20, WebLabel->width() + 20});
  L_Adresse->move((width - L_Adresse->width()) / 2, 174);
  int webTop = L_Adresse->y() + L_Adresse->height() + 10;
  WebLabel->move((width - WebLabel->width()) / 2, webTop);
  int okTop = webTop + 34;
  OKBtn->move((width - OKBtn->width()) / 2, okTop);
  // With an address 32 high, webTop is 216, okTop 250 and the box 285 high, which leaves 9 pixels
  // below the 26 high button.
  setFixedSize(width, okTop + 65 - 30);
}

void TInfoDlg::showEvent(QShowEvent* event) {
  // HomePage and the language may have been set since the constructor ran, so the texts are
  // measured again before the box appears.
  LayOut();
  QDialog::showEvent(event);
}

// Call it before show(), since changing the window flags hides a visible window. There is no way
// back: SplashMode stays set, and LayOut would otherwise restore the about box's size when the
// splash is shown.
void TInfoDlg::MakeSplash() {
  setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
  P_Image->move(0, 0);
  L_Adresse->hide();
  WebLabel->hide();
  OKBtn->hide();
  setFixedSize(P_Image->size());
  SplashMode = true;
}

void TInfoDlg::SB_HomepageClick() {
  // Without a home page the click does nothing.
  if (!HomePage.empty()) shell::Shell().Open(HomePage);
}

bool TInfoDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == WebLabel) {
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
      QFont f = WebLabel->font();
      // Enter switches the underline on and Leave off; both events still go on to the base class,
      // while a button release is consumed.
      f.setUnderline(event->type() == QEvent::Enter);
      WebLabel->setFont(f);
      WebLabel->update();
    } else if (event->type() == QEvent::MouseButtonRelease) {
      SB_HomepageClick();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

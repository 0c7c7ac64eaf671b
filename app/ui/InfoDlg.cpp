#include "app/ui/InfoDlg.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include "app/AppStart.h"
#include "platform/Shell.h"

namespace {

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
  p.drawText(pm.rect().adjusted(0, 0, 0, -30), Qt::AlignCenter, kProgramTitle);
  f.setPixelSize(12);
  f.setBold(false);
  p.setFont(f);
  p.drawText(pm.rect().adjusted(0, 60, 0, 0), Qt::AlignCenter,
             "Messen - Steuern - Regeln");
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
  L_Adresse->setText(QString::fromUtf8(kProgramTitle) +
                     "\nMessen, Steuern und Regeln am Bildschirm\n"
                     "Freie Software f\u00fcr Linux");
  WebLabel = new QLabel(this);
  WebLabel->setObjectName("WebLabel");
  QFont web("MS Sans Serif");
  web.setPixelSize(13);
  WebLabel->setFont(web);
  WebLabel->setStyleSheet("color: navy;");
  WebLabel->setCursor(Qt::PointingHandCursor);
  WebLabel->installEventFilter(this);
  OKBtn = new QPushButton("&OK", this);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setDefault(true);
  OKBtn->setFixedSize(89, 26);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  LayOut();
}

void TInfoDlg::LoadTitle(const std::string& nativeFile) {
  QPixmap pm;
  if (pm.load(QString::fromStdString(nativeFile))) Titel->setPixmap(pm);
  Titel->adjustSize();
}

void TInfoDlg::LayOut() {
  if (SplashMode) return;
  WebLabel->setText(QString::fromStdString(HomePage));
  int width = 290;
  L_Adresse->adjustSize();
  WebLabel->adjustSize();
  L_Adresse->move((width - L_Adresse->width()) / 2, 174);
  int webTop = L_Adresse->y() + L_Adresse->height() + 10;
  WebLabel->move((width - WebLabel->width()) / 2, webTop);
  int okTop = webTop + 34;
  OKBtn->move((width - OKBtn->width()) / 2, okTop);
  setFixedSize(width, okTop + 65 - 30);
}

void TInfoDlg::showEvent(QShowEvent* event) {
  LayOut();
  QDialog::showEvent(event);
}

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
  if (!HomePage.empty()) shell::Shell().Open(HomePage);
}

bool TInfoDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == WebLabel) {
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
      QFont f = WebLabel->font();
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

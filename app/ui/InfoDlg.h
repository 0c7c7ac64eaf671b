#pragma once
// The about box: the title picture with the publisher's address and web link. In its splash
// layout it is the borderless title picture shown while the program starts.
#include <QDialog>
#include <functional>
#include <string>

class QFrame;
class QLabel;
class QPushButton;

class TInfoDlg : public QDialog {
  Q_OBJECT
public:
  explicit TInfoDlg(QWidget* parent = nullptr);

  bool SplashMode = false;
  // Borderless, only the framed picture (270 x 150).
  void MakeSplash();
  // Loads the title picture; a missing or unreadable file leaves a drawn title instead.
  void LoadTitle(const std::string& nativeFile);
  // The publisher's home page, opened by a click on the web label.
  std::string HomePage;
  void SB_HomepageClick();

  QFrame* P_Image = nullptr;
  QLabel* Titel = nullptr;
  QLabel* L_Adresse = nullptr;
  QLabel* WebLabel = nullptr;
  QPushButton* OKBtn = nullptr;

protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void LayOut();
};

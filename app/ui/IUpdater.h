#pragma once
// The update dialog: compares the running program with the update file in the update folder,
// shows dates and size, downloads the file into the temporary folder, checks it against its
// published SHA-256 and, when the user agrees, ends the program and starts it.
#include <QDialog>
#include <functional>
#include <string>

#include "app/UpdateCheck.h"

class QCheckBox;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

class TIUpdater : public QDialog {
  Q_OBJECT
public:
  explicit TIUpdater(QWidget* parent = nullptr);
  ~TIUpdater() override;

  UpdateCheck Check;
  // The user's answers and the program's reactions; message boxes, the process starter and
  // the application by default (tests replace them).
  std::function<void(const std::string& caption, const std::string& text)> ShowMessage;
  std::function<bool(const std::string& caption, const std::string& text)> AskOkCancel;
  std::function<bool(const std::string& file)> StartFile;
  std::function<void()> CloseMainWindow;
  std::function<void(int code)> Quit;

  void TranslateCaptions();
  // Widens the form where the captions of the current language need more room.
  void FitToCaptions();
  bool UpdateAvailable() { return Check.UpdateAvailable(); }
  void B_SucheUpdatesClick();
  void B_DownloadClick();
  void B_DownloadAbbruchClick();
  bool DownloadCancelled = false;

  QFrame* Panel1 = nullptr;
  QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr;
  QLabel *L_PrgDatum = nullptr, *L_UpdateDatum = nullptr, *L_UpdateSize = nullptr,
         *L_Status = nullptr;
  QPushButton *B_SucheUpdates = nullptr, *B_Download = nullptr, *B_DownloadAbbruch = nullptr,
              *B_Beenden = nullptr;
  QProgressBar* ProgressBar = nullptr;
  QCheckBox* cb_Auto = nullptr;

private:
  void SetPanelColour(int r, int g, int b);
  void ConnectMessage();
};

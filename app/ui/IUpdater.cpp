/*
 * Searches for a program update, shows its date and size beside those of the running program,
 * downloads it and offers to start it. The Check object does the searching and downloading and
 * holds the dates, the size and the file name; the dialog turns its results into labels, messages
 * and enabled buttons. A search has to find something before the download button is enabled. The
 * transfer runs inside the button's click handler and processes events from its progress callback,
 * which is how a click on cancel gets through. Only a verified download leads to the question
 * whether to start it.
 */
#include "app/ui/IUpdater.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <stdexcept>

#include "platform/Cp1252.h"
#include "platform/Process.h"
#include "services/Globals.h"
#include "services/Translate.h"

namespace {
// Labels and messages come as Windows-1252 bytes and need converting before Qt can show them.
QString Q(const std::string& s) { return QString::fromStdString(cp1252::ToUtf8(s)); }

// The texts begin with a space because they are appended to a complete sentence.
const char* NotStarted() {
  return ByLanguage(" Das Update wird nicht gestartet.", " The update is not started.",
                    " La mise \xE0 jour n'est pas lanc\xE9"
                    "e.");
}
}  // namespace

// Places every widget at fixed coordinates for a 255 pixel wide form; TranslateCaptions widens it
// afterwards as the captions require.
TIUpdater::TIUpdater(QWidget* parent) : QDialog(parent) {
  setObjectName("IUpdater");
  setFixedSize(255, 221);
  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  Panel1->setGeometry(8, 8, 241, 73);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel1->setAutoFillBackground(true);
  // These labels are children of the panel, so their coordinates count from the panel's corner,
  // while those of the buttons count from the dialog's.
  auto label = [this](const char* name, int x, int y, int w = 160) {
    auto* l = new QLabel(Panel1);
    l->setObjectName(name);
    l->setGeometry(x, y, w, 16);
    return l;
  };
  Label2 = label("Label2", 8, 5);
  Label3 = label("Label3", 8, 21);
  Label1 = label("Label1", 8, 37);
  L_PrgDatum = label("L_PrgDatum", 168, 5, 70);
  L_UpdateDatum = label("L_UpdateDatum", 168, 21, 70);
  L_UpdateSize = label("L_UpdateSize", 168, 37, 70);
  // Question marks stand for values not yet known; the program's own date replaces its mark at the
  // end of the constructor. L_Status is left out because its colour changes with the verdict.
  for (QLabel* l : {Label1, Label2, Label3, L_PrgDatum, L_UpdateDatum, L_UpdateSize}) {
    l->setStyleSheet("color: silver;");
    l->setText("???");
  }
  L_Status = label("L_Status", 8, 54, 225);
  L_Status->setAlignment(Qt::AlignHCenter);
  L_Status->setText("");
  SetPanelColour(255, 255, 255);
  auto button = [this](const char* name, int x, int y, int w, int h) {
    auto* b = new QPushButton(this);
    b->setObjectName(name);
    b->setGeometry(x, y, w, h);
    return b;
  };
  B_SucheUpdates = button("B_SucheUpdates", 8, 87, 241, 25);
  B_Download = button("B_Download", 8, 119, 241, 25);
  B_Download->setEnabled(false);
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName("ProgressBar");
  ProgressBar->setGeometry(8, 154, 161, 17);
  ProgressBar->setTextVisible(false);
  B_DownloadAbbruch = button("B_DownloadAbbruch", 174, 153, 75, 19);
  B_DownloadAbbruch->setEnabled(false);
  B_Beenden = button("B_Beenden", 174, 190, 75, 25);
  cb_Auto = new QCheckBox(this);
  cb_Auto->setObjectName("cb_Auto");
  cb_Auto->setGeometry(8, 194, 160, 17);
  // Although hidden, the check box still takes part in the width calculation of FitToCaptions.
  cb_Auto->hide();
  connect(B_SucheUpdates, &QPushButton::clicked, this, &TIUpdater::B_SucheUpdatesClick);
  connect(B_Download, &QPushButton::clicked, this, &TIUpdater::B_DownloadClick);
  connect(B_DownloadAbbruch, &QPushButton::clicked, this, &TIUpdater::B_DownloadAbbruchClick);
  connect(B_Beenden, &QPushButton::clicked, this, &QDialog::reject);

  // The actions that reach outside the dialog are replaceable functions. These four are called
  // without a test, so a replacement must not be empty; CloseMainWindow alone is optional.
  ShowMessage = [this](const std::string& caption, const std::string& text) {
    QMessageBox::critical(this, Q(caption), Q(text));
  };
  AskOkCancel = [this](const std::string& caption, const std::string& text) {
    return QMessageBox::question(this, Q(caption), Q(text),
                                 QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
  };
  StartFile = [](const std::string& file) { return process::SpawnDetached({file}); };
  Quit = [](int code) { QCoreApplication::exit(code); };

  // The path has to be in place before the date is read, and the date before the label below shows
  // it.
  Check.ProgramFile = QCoreApplication::applicationFilePath().toStdString();
  Check.ReadProgramDate();
  TranslateCaptions();
  L_PrgDatum->setText(Q(Check.ProgramDate.ShortDate()));
}

TIUpdater::~TIUpdater() = default;

// Needs Panel1 and L_Status to exist. The status label gets its colour through a style sheet as
// well as the panel's palette.
void TIUpdater::SetPanelColour(int r, int g, int b) {
  // The panel is black; the status line takes the colour of its verdict.
  QPalette p = Panel1->palette();
  p.setColor(QPalette::Window, Qt::black);
  p.setColor(QPalette::WindowText, QColor(r, g, b));
  Panel1->setPalette(p);
  L_Status->setStyleSheet(QString("color: rgb(%1,%2,%3);").arg(r).arg(g).arg(b));
}

void TIUpdater::TranslateCaptions() {
  setWindowTitle(Q(ByLanguage("Internet Update", "Internet Update", "Mise \xE0 jour Internet")));
  Label2->setText(Q(ByLanguage(
      "Aktuelle Programmversion vom:", "Current version from:", "Version courante du:")));
  Label3->setText(
      Q(ByLanguage("Verf\xFC"
                   "gbares Update vom:",
                   "Available update from:", "Version disponible:")));
  Label1->setText(Q(ByLanguage("Dateigr\xF6sse:", "Filesize:", "Taille du fichier:")));
  B_SucheUpdates->setText(
      Q(ByLanguage("&Suche nach verf\xFC"
                   "gbarem Update...",
                   "&Search for update...", "&Recherche d\xB4une mise \xE0 jour...")));
  B_Download->setText(Q(ByLanguage("&Update starten...", "Start &update...",
                                   "&D\xE9"
                                   "but de la mise \xE0 jour...")));
  B_DownloadAbbruch->setText(Q(ByLanguage("&Abbrechen", "C&ancel", "&Annuler")));
  B_Beenden->setText(Q(ByLanguage("&Beenden", "&Close", "&Fermer")));
  cb_Auto->setText(Q(ByLanguage("Au&tomatisch benachrichtigen", "Au&tomatic notification",
                                "&Information automatique")));
  // The width depends on the language, so the layout is worked out again after each change of
  // captions.
  FitToCaptions();
}

void TIUpdater::FitToCaptions() {
  // The designed form is 255 pixels wide; it grows by what the captions need beyond their room
  // (the labels' column of 160 pixels, the check box's place beside "Beenden").
  int labels = 0;
  for (QLabel* l : {Label1, Label2, Label3})
    labels = std::max(labels, l->fontMetrics().horizontalAdvance(l->text()));
  // A widest caption of 180 pixels needs 184 with its gap, so extra is 24. The sizes below are
  // computed from the design values and not from the present ones, so repeated calls do not add up
  // and the form can shrink again.
  int extra = std::max(0, labels + 4 - 160);
  // The check box starts at 8 and must end 6 pixels before the close button at 174. A width of 170
  // needs 10 more pixels; the larger of the two needs wins, here 24, and the form becomes 279
  // wide.
  extra = std::max(extra, 8 + cb_Auto->sizeHint().width() + 6 - 174);
  setFixedSize(255 + extra, 221);
  Panel1->resize(241 + extra, Panel1->height());
  // The captions grow by the same amount as the value column moves right, so the two never
  // overlap.
  for (QLabel* l : {Label1, Label2, Label3}) l->resize(160 + extra, l->height());
  for (QLabel* l : {L_PrgDatum, L_UpdateDatum, L_UpdateSize}) l->move(168 + extra, l->y());
  L_Status->resize(225 + extra, L_Status->height());
  for (QPushButton* b : {B_SucheUpdates, B_Download}) b->resize(241 + extra, b->height());
  ProgressBar->resize(161 + extra, ProgressBar->height());
  for (QPushButton* b : {B_DownloadAbbruch, B_Beenden}) b->move(174 + extra, b->y());
  cb_Auto->resize(160 + extra, cb_Auto->height());
}

void TIUpdater::ConnectMessage() {
  ShowMessage("Update",
              ByLanguage("Es kann keine Verbindung zum Server aufgebaut werden.",
                         "Can\xB4t connect to the server.", "Can\xB4t connect to the server."));
}

void TIUpdater::B_SucheUpdatesClick() {
  // Both buttons are off during the search, so neither a second search nor a download of an
  // earlier result can begin.
  B_SucheUpdates->setEnabled(false);
  B_Download->setEnabled(false);
  bool found = false;
  try {
    found = Check.FindUpdate();
  } catch (const std::exception& e) {
    // After an exception only the search comes back; the download stays disabled because no result
    // is at hand.
    B_SucheUpdates->setEnabled(true);
    ShowMessage("Update", e.what());
    return;
  }
  // A failed connection is reported through ConnectError and not as an exception, so the labels
  // and buttons below are still brought up to date.
  if (!Check.ConnectError.empty()) ConnectMessage();
  if (found) {
    L_UpdateDatum->setText(Q(Check.UpdateDate.ShortDate()));
    L_UpdateSize->setText(Q(UpdateSizeText(Check.UpdateSize)));
  } else {
    L_UpdateDatum->setText("???");
    L_UpdateSize->setText("???");
  }
  // This depends on an update being found, not on its being newer, so the published version can be
  // downloaded even when the program is current.
  B_Download->setEnabled(found);
  B_SucheUpdates->setEnabled(true);
  if (!found) return;
  // Equal dates count as up to date.
  if (Check.UpdateDate > Check.ProgramDate) {
    SetPanelColour(255, 128, 128);
    L_Status->setText(Q(ByLanguage("Aktualisierung empfohlen!", "Update recommended!",
                                   "Mise \xE0 jour recommand\xE9!")));
  } else {
    SetPanelColour(179, 255, 179);
    L_Status->setText(Q(ByLanguage("+++ aktuell +++", "+++ up-to-date +++", "+++ \xE0 jour +++")));
  }
}

void TIUpdater::B_DownloadClick() {
  // A folder set beforehand is kept; otherwise the system's temporary folder is used, with a slash
  // added at the end.
  if (Check.TempFolder.empty()) {
    Check.TempFolder = QDir::tempPath().toStdString();
    if (Check.TempFolder.back() != '/') Check.TempFolder += '/';
  }
  // Cleared before the transfer, as the callback below reads it after each portion.
  DownloadCancelled = false;
  // Clicks are handled during the transfer, so the buttons that would start another action or
  // close the dialog are switched off and only cancel is left.
  B_SucheUpdates->setEnabled(false);
  B_Download->setEnabled(false);
  B_Beenden->setEnabled(false);
  B_DownloadAbbruch->setEnabled(true);
  // A range of 0..0 would turn the bar into a busy indicator, so a size of 0 gives 0..1.
  ProgressBar->setRange(0, std::max(1, (int)Check.UpdateSize));
  ProgressBar->setValue(0);
  UpdateCheck::TDownload result = Check.Download([this](int64_t received, int64_t) {
    // QProgressBar ignores values beyond its maximum, so a transfer longer than the announced size
    // is held at the full bar.
    ProgressBar->setValue((int)std::min<int64_t>(received, ProgressBar->maximum()));
    // The cancel button stays clickable during the transfer.
    QCoreApplication::processEvents();
    // Returning false asks Check to stop the transfer.
    return !DownloadCancelled;
  });
  using D = UpdateCheck::TDownload;
  switch (result) {
    case D::Verified:
      // Cancel may be clicked during the last callback, when the download still ends as verified;
      // the user is then not asked to start it.
      if (!DownloadCancelled) {
        bool ok = AskOkCancel(
            ProgramSettings().CurrentLanguage == 2 ? "Mise \xE0 jour" : "Update",
            ByLanguage("Programm beenden und Update starten?", "Exit program and start update?",
                       "Sortez le programme et commencez la mise \xE0 jour ?"));
        if (ok) {
          // The main window is closed before the update starts. The program quits with code 18
          // even if the start failed, after the message has been shown.
          if (CloseMainWindow) CloseMainWindow();
          if (!StartFile(Check.DownloadedFile))
            ShowMessage("Update", ByLanguage("Das Update konnte nicht gestartet werden: ",
                                             "The update could not be started: ",
                                             "La mise \xE0 jour n'a pas pu \xEAtre lanc\xE9"
                                             "e : ") +
                                      Check.DownloadedFile);
          // The default Quit only asks the event loop to end, so the lines after the switch still
          // run.
          Quit(18);
        }
      }
      break;
    // The user's own cancellation needs no message.
    case D::Cancelled: break;
    case D::NoConnection: ConnectMessage(); break;
    case D::Truncated:
      // The first part is made a std::string because two character pointers cannot be joined with
      // a plus sign.
      ShowMessage("Update", std::string(ByLanguage(
                                "Die \xDC"
                                "bertragung des Updates wurde unterbrochen.",
                                "The download of the update was cut off.",
                                "Le t\xE9l\xE9"
                                "chargement de la mise \xE0 jour a \xE9t\xE9 interrompu.")) +
                                NotStarted());
      break;
    // A missing checksum is treated like a wrong one: the user gets a message and the file is not
    // started.
    case D::ChecksumMissing:
      ShowMessage("Update", std::string(ByLanguage("F\xFCr das Update ist keine Pr\xFC"
                                                   "fsumme ver\xF6"
                                                   "ffentlicht.",
                                                   "No checksum is published for the update.",
                                                   "Aucune somme de contr\xF4le n'est publi\xE9"
                                                   "e pour la mise \xE0 jour.")) +
                                NotStarted());
      break;
    case D::ChecksumWrong:
      ShowMessage(
          "Update",
          std::string(ByLanguage(
              "Die Pr\xFC"
              "fsumme des Updates stimmt nicht mit der ver\xF6"
              "ffentlichten \xFC"
              "berein.",
              "The checksum of the update does not match the published one.",
              "La somme de contr\xF4le de la mise \xE0 jour ne correspond pas \xE0 celle publi\xE9"
              "e.")) +
              NotStarted());
      break;
    case D::Failed:
      // This text ends in a colon and is completed by the error that Check recorded, so NotStarted
      // is not appended.
      ShowMessage("Update", std::string(ByLanguage("Das Update konnte nicht geladen werden: ",
                                                   "The update could not be downloaded: ",
                                                   "La mise \xE0 jour n'a pas pu \xEAtre t\xE9l\xE9"
                                                   "charg\xE9"
                                                   "e : ")) +
                                Check.DownloadError);
      break;
  }
  // Other outcomes leave the bar where the transfer ended.
  if (result == D::Cancelled) ProgressBar->setValue(0);
  DownloadCancelled = false;
  B_SucheUpdates->setEnabled(true);
  // The search result still stands, so a failed or cancelled download can be repeated without
  // searching again.
  B_Download->setEnabled(true);
  B_Beenden->setEnabled(true);
  B_DownloadAbbruch->setEnabled(false);
}

// Runs from within the transfer's event processing and only sets the flag; the transfer ends when
// the callback returns it to Check, and B_DownloadClick then restores the buttons.
void TIUpdater::B_DownloadAbbruchClick() {
  ProgressBar->setValue(0);
  DownloadCancelled = true;
}

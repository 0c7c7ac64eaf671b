/*
 * Lets the user edit and open the three links of a device's class. The constructor fills the edits
 * from the links file, the first showing opens the first link that is set, and done writes the
 * edits back whatever the result code. Program strings are cp1252, so Q and FromQ convert between
 * them and the Qt texts.
 */
#include "hardware/ui/Dlg_Hersteller.h"

#include <QGroupBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "hardware/Io_ports.h"
#include "platform/Cp1252.h"
#include "services/PropsLink.h"
#include "services/Translate.h"

namespace {
QString Q(const std::string& cp1252) { return QString::fromStdString(cp1252::ToUtf8(cp1252)); }
std::string FromQ(const QString& s) { return cp1252::FromUtf8(s.toStdString()); }
}  // namespace

// Keeps the class name as its own copy, so saving does not need the device; the links file is held
// as a plain pointer and must outlive the dialog.
THerstellerDlg::THerstellerDlg(TIOInterface& device, TIniFile* links, QWidget* parent)
    : QDialog(parent), deviceClass_(device.ClassName()), links_(links) {
  setObjectName("HerstellerDlg");
  setWindowTitle(Q(ManufacturerCaption(device)));
  auto* box = new QGroupBox(Q(ByLanguage("Internet aufrufen...", "Retrieve information from...",
                                         "Recherchez l\xB4information de...")),
                            this);
  auto* grid = new QGridLayout(box);
  TManufacturerLinks values = ReadManufacturerLinks(links, deviceClass_);
  static const char* const kButtons[3] = {"ConnectBtn", "Button2", "Button3"};
  for (int i = 0; i < 3; ++i) {
    auto* edit = new QLineEdit(Q(values.Links[(size_t)i]), box);
    edit->setObjectName(QString("LinkEdit%1").arg(i + 1));
    edit->setFrame(false);
    edit->setStyleSheet("background: #FFFFE1;");
    auto* button = new QPushButton(QString("Link %1").arg(i + 1), box);
    button->setObjectName(kButtons[i]);
    // The edit is read at the click, so the button opens the text typed by then, not the stored
    // link.
    connect(button, &QPushButton::clicked, this, [this, edit] { Open(FromQ(edit->text())); });
    grid->addWidget(edit, i, 0);
    grid->addWidget(button, i, 1);
    LinkEdits[(size_t)i] = edit;
    LinkButtons[(size_t)i] = button;
  }
  grid->setColumnStretch(0, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(box);
  resize(600, 160);
}

TManufacturerLinks THerstellerDlg::Links() const {
  TManufacturerLinks out;
  for (size_t i = 0; i < 3; ++i) out.Links[i] = FromQ(LinkEdits[i]->text());
  return out;
}

void THerstellerDlg::Open(const std::string& link) {
  if (link.empty()) return;
  // Anything but a web page, a mail address or a document opens only when the user agrees.
  OpenLink(link, [this](const std::string& target) {
    return QMessageBox::question(this, windowTitle(), QString::fromStdString(target)) ==
           QMessageBox::Yes;
  });
}

void THerstellerDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A window gets another show event when it is hidden and shown again; the flag keeps the link
  // from opening a second time.
  if (shown_) return;
  shown_ = true;
  Open(Links().FirstLink());
}

// QDialog leads accept, reject and the window's close button here, so this one override covers
// them.
void THerstellerDlg::done(int result) {
  // However the window is closed, the edited links are kept.
  WriteManufacturerLinks(links_, deviceClass_, Links());
  QDialog::done(result);
}

void ShowManufacturerInfo(TIOInterface& device, TIniFile* links, QWidget* parent) {
  THerstellerDlg dlg(device, links, parent);
  dlg.exec();
}

/*
 * Builds a modal dialog that edits a sync string as text and shows a preview of it. Sync is the
 * value that counts: SetNotation fills it from the caller, typing replaces it, and UpdatePreview
 * renders it. EditSync copies Sync back to the caller only after OK, so any other way of closing
 * leaves the caller's string untouched.
 */
#include "services/ui/SyncDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "services/ByteNotationDlgs.h"
#include "services/ui/DlgText.h"

TSync_Dlg::TSync_Dlg(QWidget* parent) : QDialog(parent) {
  TSyncDlgTexts t = SyncDlgTexts();
  setWindowTitle(Q(t.Caption));
  Label1 = new QLabel(Q(t.Label1), this);
  SynchronEdit = new QLineEdit(this);
  SynchronEdit->setMaxLength(kByteNotationMaxLength);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setReadOnly(true);
  QStringList lines;
  for (const auto& s : t.Memo) lines << Q(s);
  Memo1->setPlainText(lines.join('\n'));
  Monitor = new QLabel(Q(t.Monitor), this);
  MonitorMemo = new QPlainTextEdit(this);
  MonitorMemo->setReadOnly(true);
  Button1 = new QPushButton(Q(t.Cancel), this);
  Button2 = new QPushButton(Q(t.OK), this);
  Button2->setDefault(true);

  auto* g = new QGridLayout(this);
  g->addWidget(Label1, 0, 0);
  g->addWidget(SynchronEdit, 1, 0);
  g->addWidget(Memo1, 2, 0);
  g->addWidget(Monitor, 3, 0);
  g->addWidget(MonitorMemo, 4, 0);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button2);
  buttons->addWidget(Button1);
  g->addLayout(buttons, 5, 0);

  connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
  connect(Button2, &QPushButton::clicked, this, &QDialog::accept);
  // textEdited reports the user's typing but not setText, so SetNotation leaves Sync exactly as
  // passed, even where the edit's length limit cuts the text shown.
  connect(SynchronEdit, &QLineEdit::textEdited, this, [this](const QString& s) {
    Sync = FromQ(s);
    UpdatePreview();
  });
}

void TSync_Dlg::SetNotation(const std::string& sync) {
  Sync = sync;
  SynchronEdit->setText(Q(sync));
  UpdatePreview();
}

void TSync_Dlg::UpdatePreview() { MonitorMemo->setPlainText(Q(SyncPreviewLine(Sync))); }

void TSync_Dlg::showEvent(QShowEvent* e) {
  // Fills the preview even when the dialog is shown without a prior SetNotation, with Sync still
  // empty.
  UpdatePreview();
  QDialog::showEvent(e);
}

bool EditSync(std::string& sync, const std::string& caption, QWidget* parent) {
  TSync_Dlg dlg(parent);
  dlg.setWindowTitle(Q(caption));
  dlg.SetNotation(sync);
  if (dlg.exec() != QDialog::Accepted) return false;
  sync = dlg.Sync;
  return true;
}

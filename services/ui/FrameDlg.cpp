/*
 * A dialog for two byte notations with a live preview line. The edits show the texts, but the
 * strings `Prefix` and `Suffix` are the real state: SetNotations fills them, typing replaces them,
 * the preview is made from them and EditFrame reads them after OK.
 */
#include "services/ui/FrameDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "services/ByteNotationDlgs.h"
#include "services/ui/DlgText.h"

namespace {

QString MemoText(const std::vector<std::string>& lines) {
  QStringList l;
  for (const auto& s : lines) l << Q(s);
  return l.join('\n');
}

}  // namespace

TFrame_Dlg::TFrame_Dlg(QWidget* parent) : QDialog(parent) {
  TFrameDlgTexts t = FrameDlgTexts();
  setWindowTitle(Q(t.Caption));
  Label1 = new QLabel(Q(t.Label1), this);
  Label2 = new QLabel(Q(t.Label2), this);
  PrefixEdit = new QLineEdit(this);
  SuffixEdit = new QLineEdit(this);
  // The limit also cuts texts set by the program, so an edit may show less than its string holds.
  PrefixEdit->setMaxLength(kByteNotationMaxLength);
  SuffixEdit->setMaxLength(kByteNotationMaxLength);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setReadOnly(true);
  Memo1->setPlainText(MemoText(t.Memo));
  Monitor = new QLabel(Q(t.Monitor), this);
  MonitorMemo = new QPlainTextEdit(this);
  MonitorMemo->setReadOnly(true);
  Button1 = new QPushButton(Q(t.Cancel), this);
  Button2 = new QPushButton(Q(t.OK), this);
  Button2->setDefault(true);

  auto* g = new QGridLayout(this);
  g->addWidget(Label1, 0, 0);
  g->addWidget(PrefixEdit, 1, 0);
  g->addWidget(Label2, 2, 0);
  g->addWidget(SuffixEdit, 3, 0);
  g->addWidget(Memo1, 0, 1, 4, 1);
  g->addWidget(Monitor, 4, 0, 1, 2);
  g->addWidget(MonitorMemo, 5, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button2);
  buttons->addWidget(Button1);
  g->addLayout(buttons, 6, 0, 1, 2);

  connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
  connect(Button2, &QPushButton::clicked, this, &QDialog::accept);
  // textEdited comes only from the user's typing. The setText calls in SetNotations do not trigger
  // it, so an untouched field keeps its loaded bytes.
  connect(PrefixEdit, &QLineEdit::textEdited, this, [this](const QString& s) {
    Prefix = FromQ(s);
    UpdatePreview();
  });
  connect(SuffixEdit, &QLineEdit::textEdited, this, [this](const QString& s) {
    Suffix = FromQ(s);
    UpdatePreview();
  });
}

void TFrame_Dlg::SetNotations(const std::string& prefix, const std::string& suffix) {
  Prefix = prefix;
  Suffix = suffix;
  PrefixEdit->setText(Q(prefix));
  SuffixEdit->setText(Q(suffix));
  UpdatePreview();
}

void TFrame_Dlg::UpdatePreview() { MonitorMemo->setPlainText(Q(FramePreviewLine(Prefix, Suffix))); }

// Makes the preview current even when the dialog is shown without a call to SetNotations.
void TFrame_Dlg::showEvent(QShowEvent* e) {
  UpdatePreview();
  QDialog::showEvent(e);
}

// Both strings are replaced together after OK; on any other way out neither changes.
bool EditFrame(std::string& prefix, std::string& suffix, const std::string& caption,
               QWidget* parent) {
  TFrame_Dlg dlg(parent);
  dlg.setWindowTitle(Q(caption));
  dlg.SetNotations(prefix, suffix);
  if (dlg.exec() != QDialog::Accepted) return false;
  prefix = dlg.Prefix;
  suffix = dlg.Suffix;
  return true;
}

/*
 * Lays Qt widgets over a TOPCclientDlg model, which holds the dialog's state. A list or button
 * action goes to the model first, then Show copies the whole model back into the widgets, so no
 * handler updates other widgets itself. While Show runs, showing_ makes the selection handlers
 * ignore the signals raised by the refill. The update rate and the server text are taken from the
 * widgets when OK is pressed.
 */
#include "comm/opc/ui/OpcClientDlgView.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/Cp1252.h"
#include "services/Helpers.h"
#include "services/Props.h"

namespace {
// Model strings are in code page 1252 and Qt strings are Unicode: text passes through Q on its way
// to a widget and through S on its way back.
QString Q(const std::string& s) { return QString::fromStdString(cp1252::ToUtf8(s)); }
std::string S(const QString& s) { return cp1252::FromUtf8(s.toStdString()); }
}  // namespace

TOpcClientDlgView::TOpcClientDlgView(TOPCclientDlg& model, QWidget* parent)
    : QDialog(parent), model_(model) {
  setWindowTitle(Q(model.Caption));
  auto* top = new QVBoxLayout(this);

  auto* g1 = new QGroupBox(Q(model.GroupBox1));
  auto* l1 = new QHBoxLayout(g1);
  host_ = new QLineEdit;
  browse_ = new QPushButton(Q(model.BrowseBtn));
  l1->addWidget(host_, 1);
  l1->addWidget(browse_);
  top->addWidget(g1);

  auto* g2 = new QGroupBox(Q(model.GroupBox2));
  auto* l2 = new QHBoxLayout(g2);
  servers_ = new QComboBox;
  servers_->setEditable(true);
  l2->addWidget(servers_, 1);
  top->addWidget(g2);

  auto* g3 = new QGroupBox(Q(model.GroupBox3));
  auto* l3 = new QHBoxLayout(g3);
  rate_ = new QSpinBox;
  // The spin box clamps to this range, so SetUpdateRate gets 10 to 100000; a model rate of 5 would
  // be shown as 10.
  rate_->setRange(10, 100000);
  rate_->setSingleStep(50);
  l3->addWidget(rate_);
  l3->addWidget(new QLabel("ms"));
  l3->addStretch();
  top->addWidget(g3);

  auto* lists = new QHBoxLayout;
  auto* g4 = new QGroupBox(Q(model.GroupBox4));
  auto* l4 = new QVBoxLayout(g4);
  items_ = new QListWidget;
  l4->addWidget(items_);
  lists->addWidget(g4, 1);
  auto* g5 = new QGroupBox(Q(model.GroupBox5));
  auto* l5 = new QHBoxLayout(g5);
  used_ = new QListWidget;
  l5->addWidget(used_, 1);
  auto* buttons = new QVBoxLayout;
  add_ = new QPushButton(Q(model.AddBtn));
  del_ = new QPushButton(Q(model.DelBtn));
  clear_ = new QPushButton(Q(model.ClearBtn));
  up_ = new QPushButton(Q(model.UpBtn));
  down_ = new QPushButton(Q(model.DownBtn));
  for (QPushButton* b : {add_, del_, clear_, up_, down_}) buttons->addWidget(b);
  buttons->addStretch();
  l5->addLayout(buttons);
  lists->addWidget(g5, 1);
  top->addLayout(lists, 1);

  auto* box = new QDialogButtonBox;
  QPushButton* ok = box->addButton(Q(model.OKBtn), QDialogButtonBox::AcceptRole);
  QPushButton* cancel = box->addButton(Q(model.CancelBtn), QDialogButtonBox::RejectRole);
  QPushButton* help = box->addButton(QDialogButtonBox::Help);
  ok->setDefault(true);
  connect(help, &QPushButton::clicked, this, [this] { ShowHelpTopic(model_.HelpContext); });
  top->addWidget(box);
  // The widgets are read before accept ends exec, so the model is complete when Run returns mrOk.
  connect(box, &QDialogButtonBox::accepted, this, [this] {
    model_.HostEdit = S(host_->text());
    model_.ServerText = S(servers_->currentText());
    model_.SetUpdateRate(rate_->value());
    accept();
  });
  // Nothing is undone here: what earlier actions put into the model stays there, so the caller has
  // to go by Run's result.
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  connect(host_, &QLineEdit::editingFinished, this, [this] { model_.HostEdit = S(host_->text()); });
  connect(browse_, &QPushButton::clicked, this, [this] {
    bool ok = false;
    // The button's caption serves as the title without its & mark, which marks a shortcut key on a
    // button only.
    QString host = QInputDialog::getText(this, Q(model_.BrowseBtn).remove('&'), Q(model_.GroupBox1),
                                         QLineEdit::Normal, host_->text(), &ok);
    if (!ok) return;
    model_.BrowseBtnClick(S(host));
    Show();
  });
  // The host goes in first, so that the model has the field's present text when ServerChange runs.
  connect(servers_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    if (showing_) return;
    model_.HostEdit = S(host_->text());
    model_.ServerChange(index, true);
    Show();
  });
  // The comma joins both calls under the if. Without the guard, clear and setCurrentRow in Show
  // would raise this signal and enter Show again in the middle of its refill.
  connect(items_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!showing_) model_.SelectItem(row), Show();
  });
  connect(used_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!showing_) model_.SelectUsed(row), Show();
  });
  connect(items_, &QListWidget::itemDoubleClicked, this, [this] { model_.AddBtnClick(), Show(); });
  connect(add_, &QPushButton::clicked, this, [this] { model_.AddBtnClick(), Show(); });
  connect(del_, &QPushButton::clicked, this, [this] { model_.DelBtnClick(), Show(); });
  connect(clear_, &QPushButton::clicked, this, [this] { model_.ClearBtnClick(), Show(); });
  connect(up_, &QPushButton::clicked, this, [this] { model_.UpBtnClick(), Show(); });
  connect(down_, &QPushButton::clicked, this, [this] { model_.DownBtnClick(), Show(); });
  resize(720, 520);
  Show();
}

void TOpcClientDlgView::Show() {
  showing_ = true;
  host_->setText(Q(model_.HostEdit));
  servers_->clear();
  for (const std::string& s : model_.Servers) servers_->addItem(Q(s));
  // Selecting an index overwrites the edit field with that entry's text, or empties it for -1, so
  // the model's server text has to be set afterwards.
  servers_->setCurrentIndex(model_.ServerIndex);
  servers_->setEditText(Q(model_.ServerText));
  rate_->setValue(model_.UpdateRate);
  items_->clear();
  for (const std::string& s : model_.Items) items_->addItem(Q(s));
  items_->setCurrentRow(model_.ItemIndex);
  used_->clear();
  for (const std::string& s : model_.UsedItems) used_->addItem(Q(s));
  used_->setCurrentRow(model_.UsedIndex);
  add_->setEnabled(model_.AddEnabled);
  del_->setEnabled(model_.DelEnabled);
  clear_->setEnabled(model_.ClearEnabled);
  up_->setEnabled(model_.UpEnabled);
  down_->setEnabled(model_.DownEnabled);
  showing_ = false;
}

// The view lives for one modal run and keeps a reference to the model, which therefore has to
// outlive the call.
int TOpcClientDlgView::Run(TOPCclientDlg& model) {
  TOpcClientDlgView view(model, QApplication::activeWindow());
  return view.exec() == QDialog::Accepted ? mrOk : mrCancel;
}

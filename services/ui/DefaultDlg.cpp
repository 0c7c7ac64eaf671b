/*
 * Builds the property dialog's window, captions it in the current language and sizes it to its
 * rows. Fitting arranges the rows first, then derives width and height from them, and the resize
 * handler places the sheet above the button bar. A change of the sheet triggers the same fitting
 * through a callback. Running the dialog sets the title and help button, fits, centres and focuses
 * before the modal loop starts.
 */
#include "services/ui/DefaultDlg.h"

#include <QEvent>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QWhatsThis>
#include <algorithm>

#include "services/Translate.h"

TDefault_Dlg::TDefault_Dlg(QWidget* parent) : QDialog(parent) {
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  SheetBox = new TPropScrollbox(Sheet(), this);
  Panel1 = new QWidget(this);
  PinBtn = new QToolButton(Panel1);
  PinBtn->setGeometry(5, 19, 24, 24);
  PinBtn->setAutoRaise(true);
  PinBtn->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
  PinBtn->hide();
  OKBtn = new QPushButton(Panel1);
  OKBtn->setDefault(true);
  OKBtn->resize(78, 25);
  Button1 = new QPushButton(Panel1);
  // Without this, Cancel would become the default button while it has the focus, and Enter would
  // cancel.
  Button1->setAutoDefault(false);
  Button1->resize(76, 25);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
  connect(PinBtn, &QToolButton::clicked, this, [this] {
    if (OnPinButton) OnPinButton(*this);
  });
  // Folding a section changes the sheet's height and maybe its scroll bar: fit twice.
  Sheet().OnSheetChanged = [this] {
    FitToSheet();
    FitToSheet();
  };
  TranslateCaptions();
  setMaximumHeight(kMaxHeight);
  setMinimumWidth(kMinWidth);
  resize(kMinWidth, kPanelHeight);
}

TDefault_Dlg::~TDefault_Dlg() {
  // The editors refer to the rows, which go before the widgets do.
  SheetBox->ClearEditors();
  // The handler captured `this`, so it must not fire while the dialog is being taken down.
  Sheet().OnSheetChanged = nullptr;
}

void TDefault_Dlg::TranslateCaptions() {
  OKBtn->setText("&OK");
  switch (ProgramSettings().CurrentLanguage) {
    case 1:
      Button1->setText("&Cancel");
      PinBtn->setToolTip("Pins connections...");
      break;
    case 2:
      Button1->setText("&Annuler");
      PinBtn->setToolTip("Raccordements...");
      break;
    default:
      Button1->setText("&Abbrechen");
      PinBtn->setToolTip(QString::fromUtf8("Anschl\xC3\xBCsse..."));
      break;
  }
}

void TDefault_Dlg::SetPinButtonVisible(bool visible) {
  TPropDialog::SetPinButtonVisible(visible);
  PinBtn->setVisible(visible);
}

void TDefault_Dlg::resizeEvent(QResizeEvent*) {
  int w = width(), h = height();
  SheetBox->setGeometry(0, 0, w, std::max(0, h - kPanelHeight));
  Panel1->setGeometry(0, h - kPanelHeight, w, kPanelHeight);
  // Both buttons keep their distance to the right edge of the designed 198-pixel form.
  OKBtn->move(w - (kMinWidth - 110), 18);
  // At the minimum width of 198 Cancel sits at x = 31 and OK at 110; at 300 they move to 133 and
  // 212.
  Button1->move(w - (kMinWidth - 31), 18);
}

void TDefault_Dlg::FitToSheet() {
  SheetBox->ArrangeRows();
  SheetBox->FitNameColumn();
  SheetBox->FitSheetWidth();
  int w = width();
  if (!SheetBox->Editors().empty()) w = SheetBox->Editors().front()->width();
  int h = Sheet().RunningHeight() + kPanelHeight;
  // Must be tested before the height is limited. Rows 380 pixels high need 427, so the dialog
  // becomes 400 high and 18 wider for the scroll bar.
  bool cut = h > kMaxHeight;
  h = std::min(h, kMaxHeight);
  if (cut) w += kScrollBarWidth;
  w = std::max(w, kMinWidth);
  setFixedSize(w, h);
  // Qt sends no resize event when the size stays the same and delays it while the dialog is
  // hidden, so the layout is done directly; the handler ignores its argument.
  resizeEvent(nullptr);
}

int TDefault_Dlg::Execute() {
  setWindowTitle(PropText(PropDialogTitle(Caption())));
  // Done before the dialog is shown, because changing a window flag hides a visible window.
  setWindowFlag(Qt::WindowContextHelpButtonHint, HelpButtonShown());
  FitToSheet();
  // Centring needs the final size, so it follows the fitting.
  if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  SheetBox->FocusFirstEditor();
  return exec() == QDialog::Accepted ? mrOk : mrCancel;
}

void TDefault_Dlg::Closed() { SheetBox->ClearEditors(); }

bool TDefault_Dlg::event(QEvent* e) {
  // The title bar's "?" opens the help topic instead of the what's-this cursor.
  if (e->type() == QEvent::EnterWhatsThisMode) {
    QWhatsThis::leaveWhatsThisMode();
    ContextHelp();
    return true;
  }
  return QDialog::event(e);
}

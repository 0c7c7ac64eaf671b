/*
 * An event filter on the whole application catches each QFileDialog as it is shown and, the first
 * time only, fits its columns and enlarges it to hold them. A property on the dialog marks it as
 * done, so showing it again keeps the user's size.
 */
#include "services/ui/FileDialogFit.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>

#include <algorithm>

namespace {

class TFileDialogFitter : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show)
      if (auto* dlg = qobject_cast<QFileDialog*>(watched); dlg && !dlg->property(kDone).toBool()) {
        dlg->setProperty(kDone, true);
        Fit(*dlg);
      }
    return QObject::eventFilter(watched, event);
  }

private:
  static constexpr const char* kDone = "qd_fitted";

  static void Fit(QFileDialog& dlg) {
    auto* tree = dlg.findChild<QTreeView*>("treeView");
    if (!tree) return;
    QHeaderView* header = tree->header();
    // Size, type and date as wide as their contents; the name takes the rest.
    int others = 0;
    for (int i = 1; i < header->count(); ++i) {
      header->setSectionResizeMode(i, QHeaderView::ResizeToContents);
      // QTreeView makes sizeHintForColumn protected, so the call goes through the base class,
      // where it is public.
      others += std::max(header->sectionSizeHint(i),
                         static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(i));
    }
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setStretchLastSection(false);
    QRect screen = dlg.screen() ? dlg.screen()->availableGeometry() : QRect(0, 0, 1280, 1024);
    // Room for the columns plus a name column of 320 pixels, and for the side bar beside them.
    int want = dlg.width() - tree->viewport()->width() + others + 320;
    int w = std::min(std::max(dlg.width(), want), screen.width() * 9 / 10);
    int h = std::min(std::max(dlg.height(), 480), screen.height() * 9 / 10);
    if (w != dlg.width() || h != dlg.height()) dlg.resize(w, h);
  }
};

}  // namespace

void FitFileDialogs(QApplication& app) { app.installEventFilter(new TFileDialogFitter(&app)); }

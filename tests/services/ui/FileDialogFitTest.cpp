// Qt's own file dialog comes up wide enough for all its detail columns: none of them is cut off.
#include "services/ui/FileDialogFit.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>
#include <fstream>

#include "services/ui/QtApp.h"
#include "support/TempDir.h"

namespace {

TEST(FileDialogFit, EveryDetailColumnIsVisibleWhole) {
  QApplication* app = EnsureQApp();
  // The static flag installs the fitting once per process, even when the test is repeated in the
  // same run.
  static bool installed = false;
  if (!installed) FitFileDialogs(*app);
  installed = true;
  TempDir dir;
  // The long name asks for a wide first column, which could push the others out of view. Both
  // files match the filter, and the wait below counts on those two rows.
  for (const char* name : {"Ampel mit Nachtbetrieb und Fussgaengerampel.prj", "a.prj"})
    std::ofstream(dir.File(name)) << "x";
  QFileDialog dlg(nullptr, "Open", QString::fromStdString(dir.Path()), "Project (*.prj)");
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setViewMode(QFileDialog::Detail);
  int right = 0, viewport = 0, nameWidth = 0;
  std::vector<std::pair<int, int>> columns;  // width, what its contents need
  WhenModal<QFileDialog>([&](QFileDialog* d) {
    // The directory is read on a thread: wait until its files are listed.
    auto* tree = d->findChild<QTreeView*>("treeView");
    bool listed =
        tree &&
        QTest::qWaitFor(
            [&] { return tree->model() && tree->model()->rowCount(tree->rootIndex()) >= 2; },
            10000);
    if (!listed) {
      ADD_FAILURE() << "no detail view with the folder's files";
      d->reject();
      return;
    }
    QApplication::processEvents();
    QHeaderView* h = tree->header();
    for (int i = 0; i < h->count(); ++i) {
      if (h->isSectionHidden(i)) continue;
      right = std::max(right, h->sectionViewportPosition(i) + h->sectionSize(i));
      // The name column only has to reach 200 pixels, so it is left out here. The others must fit
      // both their header and their contents. The cast is needed because QTreeView makes
      // sizeHintForColumn protected while its base class has it public.
      if (i > 0)
        columns.push_back({h->sectionSize(i),
                           std::max(h->sectionSizeHint(i),
                                    static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(i))});
    }
    nameWidth = h->sectionSize(0);
    viewport = tree->viewport()->width();
    d->reject();
  });
  dlg.exec();
  // The last visible column ends inside the viewport, so nothing needs horizontal scrolling.
  EXPECT_LE(right, viewport);
  EXPECT_GE(nameWidth, 200);
  ASSERT_FALSE(columns.empty());
  for (auto [width, need] : columns) EXPECT_GE(width, need);
}

}  // namespace

#pragma once
// The object list ("Konfiguration"): every block with a properties dialog, every element of
// such a block and every macro with its contents, sorted by name; a double click opens the
// properties. While the circuit runs it lists only what may be changed at run time.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "app/ObjectTree.h"

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TPlatine;

class TObjektliste : public QDialog {
  Q_OBJECT
public:
  explicit TObjektliste(QWidget* parent = nullptr);
  ~TObjektliste() override;

  // Board := board; the tree from its items (the caller clears first and shows afterwards).
  void Fill(TPlatine& board, const std::function<std::string(int page)>& pageCaption);
  // Empties the tree; the listed blocks forget their nodes.
  void Clear();
  TPlatine* Board = nullptr;
  const TObjectNode& Root() const { return root_; }

  QTreeWidget* VTree = nullptr;
  QPushButton* Button1 = nullptr;

  // The double click on an item (tests call it with the item).
  void VTreeDblClick(QTreeWidgetItem* item);
  // The node behind an item.
  static const TObjectNode* NodeOf(QTreeWidgetItem* item);
  // Bold and green for objects editable at run time, while the circuit does not run.
  void VTreeCustomDrawItems();

protected:
  bool event(QEvent* event) override;

private:
  void AddItems(const TObjectNode& node, QTreeWidgetItem* parent);
  TObjectNode root_;
};

/*
 * Builds the tree behind the object list and tells for a node whether and how its object can be
 * edited. FillObjectTree walks a board's items and calls itself for a macro's inner board, so a
 * subtree is filled and sorted before it hangs under its parent. Nodes point to blocks and
 * elements without owning them, so these must still exist when a node's methods run.
 */
#include "app/ObjectTree.h"

#include <algorithm>

#include "core/BT_Makro.h"
#include "core/Bt_pin.h"
#include "core/Iobt.h"
#include "core/Schaltung.h"
#include "panel/framework/FP_Element.h"
#include "platform/Cp1252.h"
#include "services/Globals.h"

namespace {

std::string Designator(const TIOBauteil& b) {
  return b.DesignatorPrefix + std::to_string(b.Number);
}

}  // namespace

bool TObjectNode::RuntimeEditable() const {
  if (Element) return Element->RuntimeEditable;
  return Block && !IsMacro && Block->RuntimeEditable != 0;
}

void TObjectNode::EditProperties() const {
  if (Element) {
    Element->EditProperties();
    return;
  }
  if (Block && !IsMacro) Block->EditProperties();
}

void FillObjectTree(TPlatine& board, TObjectNode& parent,
                    const std::function<std::string(int page)>& pageCaption) {
  for (auto it = board.Items.rbegin(); it != board.Items.rend(); ++it) {
    TBauteil* item = *it;
    if (auto* macro = dynamic_cast<TMakro*>(item)) {
      auto node = std::make_unique<TObjectNode>();
      node->Text = macro->MacroName + " (" + Designator(*macro) + ")";
      node->Block = macro;
      node->IsMacro = true;
      if (TPlatine* inner = macro->InnerBoard()) FillObjectTree(*inner, *node, pageCaption);
      // A macro with nothing listed inside is not listed.
      if (!node->Children.empty()) parent.Children.push_back(std::move(node));
      continue;
    }
    auto* block = dynamic_cast<TIOBauteil*>(item);
    if (!block) continue;
    if (block->HasProperties && (block->RuntimeEditable || !RunState().SimRunning)) {
      auto node = std::make_unique<TObjectNode>();
      // The cut at 9 characters leaves five of the pin's name after "Pin ": CLOCK1 gives "Pin
      // CLOCK".
      if (auto* pin = dynamic_cast<TBTPin*>(block))
        node->Text = ("Pin " + pin->PinName).substr(0, 9) + " (" + Designator(*block) + ")";
      else node->Text = block->GetLabel() + " (" + Designator(*block) + ")";
      node->Block = block;
      block->SetTreeNode(node.get());
      parent.Children.push_back(std::move(node));
    }
    // Tested apart from the block's own node, so a block without a properties dialog can still
    // list its element.
    if (TFP_Element* e = block->Element; e && (e->RuntimeEditable || !RunState().SimRunning)) {
      auto node = std::make_unique<TObjectNode>();
      node->Text = block->GetLabel() + " (" + Designator(*block) + ") (" +
                   (pageCaption ? pageCaption(e->FrontplattenNR) : std::string()) + "->" +
                   e->Hint() + ")";
      node->Element = e;
      // Replaces the pointer set for the block's own node. Sorting moves only the owning pointers,
      // so the node's address stays valid.
      block->SetTreeNode(node.get());
      parent.Children.push_back(std::move(node));
    }
  }
  // One level, by text.
  std::stable_sort(
      parent.Children.begin(), parent.Children.end(),
      [](const std::unique_ptr<TObjectNode>& a, const std::unique_ptr<TObjectNode>& b) {
        // Upper case on both sides makes the order ignore case; equal texts keep the reverse item
        // order of the loop.
        return cp1252::Upper(a->Text) < cp1252::Upper(b->Text);
      });
}

#pragma once
// The contents of the object list: every block of a board that has a properties dialog, every
// front-panel element of such a block, every macro with its contents as a subtree, each level
// sorted by text. While the simulation runs only what may be changed at run time is listed.
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TBauteil;
class TIOBauteil;
class TFP_Element;
class TMakro;
class TPlatine;

struct TObjectNode {
  std::string Text;
  TIOBauteil* Block = nullptr;     // a block's own properties (or the macro of a macro node)
  TFP_Element* Element = nullptr;  // an element's properties
  bool IsMacro = false;
  std::vector<std::unique_ptr<TObjectNode>> Children;

  // Drawn bold (and green while editing): the object can be changed while the circuit runs.
  bool RuntimeEditable() const;
  // Double click: the block's or the element's dialog; a macro node opens nothing.
  void EditProperties() const;
};

// Adds the nodes of `board` under `parent`; `pageCaption` gives the caption of a front-panel
// page by its number. Each listed block's `TreeNode` becomes the last node made for it.
void FillObjectTree(TPlatine& board, TObjectNode& parent,
                    const std::function<std::string(int page)>& pageCaption);

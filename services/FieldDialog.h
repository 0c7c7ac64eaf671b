#pragma once
// What the block and the element dialogs share: the shared property dialog with a caption and a
// help topic, and rows of field tables (services/FieldBinding.h) that are taken together after OK.
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "services/FieldBinding.h"
#include "services/Props.h"

class TFieldDialog {
public:
  TFieldDialog(const std::string& caption, int helpContext) : dlg_(Default_Dlg()) {
    dlg_.SetCaption(caption);
    dlg_.SetHelpContext(helpContext);
  }

  TPropDialog& Dialog() { return dlg_; }
  TPropSheet& Sheet() { return dlg_.Sheet(); }

  // The row of field `name` of `object`'s table (the table says the class: a derived class's
  // base table binds the object as that base).
  template <class C>
  TProp& Add(std::type_identity_t<C>& object, const TFieldTable<C>& table, std::string_view name) {
    return rows_.Add(Sheet(), object, table, name);
  }
  // A combo row with entries computed by the caller (texts as shown).
  template <class C>
  TProp& Add(std::type_identity_t<C>& object, const TFieldTable<C>& table, std::string_view name,
             std::vector<std::string> items) {
    return rows_.For(object, table).Add(Sheet(), name, std::move(items));
  }
  // The rows of every field of the table that has one, in table order.
  template <class C>
  void AddAll(std::type_identity_t<C>& object, const TFieldTable<C>& table) {
    for (const auto& f : table.List)
      if (f.Row.Kind != TRowKind::None && (!f.Present || f.Present(object)))
        Add(object, table, f.Name);
  }

protected:
  TPropDialog& dlg_;
  TRowGroup rows_;
};

#pragma once
// A persistent or editable field declared once, next to its class.
//
// One binding names the field, says how the record stores it, its range (clamp or reject), the
// file version that added it and how to reach it (a member, or a getter/setter pair), and
// optionally the dialog row that edits it. The record's field list and the property sheet both
// take the bindings, so a field is no longer copied into locals and back by hand.
//
//   const TFieldTable<TSlider>& TSlider::Fields() {       // a member: private fields are fine
//     using F = TFieldOf<TSlider>;
//     static const TFieldTable<TSlider> table{
//         F::RawColour("SkalenFarbe", &TSlider::SkalenFarbe, &TSlider::SetSkalenFarbe),
//         F::Integer("PresetValue", &TSlider::PresetValue).Clamp(-32768, 32767)
//             .IntRow("Vorgabe", 64),
//         F::Integer("ScaleSpacing", &TSlider::ScaleSpacing).Clamp(-32768, 32767).Since(3),
//     };
//     return table;
//   }
//   void TSlider::RecordFields(TRecordFields& f) {
//     TFP_Element::RecordFields(f);
//     f.Fields(*this, Fields());                  // stage, check, then set in field order
//     if (f.Reading()) UpdateGeometry();         // what follows a whole record
//   }
//   int TSlider::EditProperties() {
//     TFieldRows<TSlider> rows(*this, Fields());
//     rows.Add(sheet, "PresetValue");           // row order is the dialog's own
//     ... ShowModal ...
//     if (result == mrOk && rows.Commit()) ...  // every row checked, then set in row order
//   }
//
// Reading stages every value of a table, runs the table's check, then calls the setters in field
// order: a record that fails a check is a read error and changes nothing. Irregular records keep
// using the ordered field list (raw parts, groups) around their tables.
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "services/Props.h"
#include "services/RecordFields.h"

// How a record stores a field.
enum class TStreamKind : uint8_t {
  None,         // not stored: a dialog row only
  Integer,      // tagged integer
  Boolean,      // tagged boolean
  String,       // tagged string
  Float,        // tagged extended
  RawByte,      // one byte, a number
  RawBool,      // one byte, 0 or 1
  RawInt16,
  RawInt32,
  RawColour,
  RawDouble,
  RawReal48,
  RawExtended,
  ShortString,  // length byte and Capacity characters
  Lines,        // a tagged count and as many tagged strings
};

// A field's value between the stream or the dialog and its setter.
using TFieldValue =
    std::variant<int64_t, bool, std::string, Extended, double, std::vector<std::string>>;

// The value as a stream kind holds it (an integer field bound to a bool member and the like).
TFieldValue FieldValueAs(TStreamKind kind, const TFieldValue& v);
int64_t FieldInt(const TFieldValue& v);
long double FieldFloat(const TFieldValue& v);

// The dialog row of a field.
enum class TRowKind : uint8_t {
  None,
  Int,     // an edit of a whole number; a text that is no number, or beyond a Check range, refuses
  Number,  // an edit of a floating-point number (an untouched number keeps its exact value)
  Text,    // an edit of a string
  Check,
  Combo,   // an index into Items
  Spin,    // Min..Max
  Colour,
  Memo,    // lines
  Decimal, // a number edit whose changed text must be a number (else refused); untouched: exact
  Range,   // "min/max": this field and its Partner as two number texts, each checked as Decimal
  Hex,     // a word as four hex digits (any text reads, as the address rows always did)
};

struct TFieldRow {
  TRowKind Kind = TRowKind::None;
  std::string_view Caption;  // translation key (the German text)
  int Width = 0, MaxLength = 0, Height = 0;
  int Min = 0, Max = 0;                  // spin
  std::vector<std::string_view> Items;   // combo: translation keys
  bool TranslateCaption = true;          // false: the caption is shown as it stands
  std::string_view Suffix;               // shown after the caption, untranslated (" [Hz]")
  // Combo items made when the row is added (lists of the moment, shown as they stand).
  std::function<std::vector<std::string>()> ItemsAt;
  std::string_view Partner;              // range: the field of the upper value
};

// What a binding says of its field, apart from how it reaches it.
struct TFieldInfo {
  std::string_view Name;
  TStreamKind Kind = TStreamKind::None;
  TRange Range{};
  uint8_t SinceVersion = 0;  // the file version that added the field
  int Capacity = 0;          // ShortString
  TFieldRow Row;
};

// Reads or writes one value as `info` says (listing included); a breach of a Check range while
// reading is a read error.
void StreamField(TRecordFields& f, const TFieldInfo& info, TFieldValue& v);

// Staged values of one table while a record is read, for checks across fields.
class TStagedFields {
public:
  // The staged value of the named field; null when the record's version lacks it.
  const TFieldValue* Find(std::string_view name) const;
  int64_t Int(std::string_view name, int64_t fallback = 0) const;
  void Put(std::string_view name, TFieldValue v) { values_.push_back({name, std::move(v)}); }
  size_t Size() const { return values_.size(); }
  TFieldValue& At(size_t i) { return values_[i].second; }

private:
  std::vector<std::pair<std::string_view, TFieldValue>> values_;
};

namespace fieldbinding {
template <class T>
struct IsText : std::bool_constant<std::is_convertible_v<const T&, const std::string&> &&
                                   !std::is_arithmetic_v<T>> {};

template <class M>
TFieldValue ToValue(const M& m) {
  if constexpr (std::is_same_v<M, bool>) return m;
  else if constexpr (std::is_enum_v<M>) return (int64_t)m;
  else if constexpr (std::is_integral_v<M>) return (int64_t)m;
  else if constexpr (std::is_same_v<M, Extended>) return m;
  else if constexpr (std::is_floating_point_v<M>) return (double)m;
  else if constexpr (std::is_same_v<M, std::vector<std::string>>) return m;
  else {
    static_assert(IsText<M>::value, "a field is a number, enum, bool, text or list of lines");
    return std::string((const std::string&)m);
  }
}

template <class M>
M FromValue(const TFieldValue& v) {
  if constexpr (std::is_same_v<M, bool>) {
    if (auto* b = std::get_if<bool>(&v)) return *b;
    return FieldInt(v) != 0;
  } else if constexpr (std::is_enum_v<M> || std::is_integral_v<M>) {
    return (M)FieldInt(v);
  } else if constexpr (std::is_floating_point_v<M>) {
    return (M)FieldFloat(v);
  } else if constexpr (std::is_same_v<M, std::vector<std::string>>) {
    if (auto* l = std::get_if<std::vector<std::string>>(&v)) return *l;
    return {};
  } else {
    if (auto* s = std::get_if<std::string>(&v)) return M(*s);
    return M(std::string());
  }
}
}  // namespace fieldbinding

// One field of class C.
template <class C>
struct TField : TFieldInfo {
  std::function<TFieldValue(const C&)> Get;
  std::function<void(C&, const TFieldValue&)> Set;

  TField& Since(int version) { SinceVersion = (uint8_t)version; return *this; }
  // Held in range when written and read.
  TField& Clamp(int64_t lo, int64_t hi) { Range = TRange::Clamp(lo, hi); return *this; }
  // A stored value outside is a read error; a dialog value outside is refused.
  TField& Check(int64_t lo, int64_t hi) { Range = TRange::Check(lo, hi); return *this; }
  TField& InRange(TRange r) { Range = r; return *this; }
  TField& Chars(int capacity) { Capacity = capacity; return *this; }
  TField& WithRow(TFieldRow row) { Row = std::move(row); return *this; }

  TField& IntRow(std::string_view caption, int width = 0, int maxLength = 0) {
    return WithRow({TRowKind::Int, caption, width, maxLength});
  }
  TField& NumberRow(std::string_view caption, int width = 0, int maxLength = 0) {
    return WithRow({TRowKind::Number, caption, width, maxLength});
  }
  TField& TextRow(std::string_view caption, int maxLength = 0, int width = 0) {
    return WithRow({TRowKind::Text, caption, width, maxLength});
  }
  TField& CheckRow(std::string_view caption) { return WithRow({TRowKind::Check, caption}); }
  TField& ComboRow(std::string_view caption, std::vector<std::string_view> items, int width = 0) {
    TFieldRow r{TRowKind::Combo, caption, width};
    r.Items = std::move(items);
    return WithRow(std::move(r));
  }
  TField& SpinRow(std::string_view caption, int min, int max, int width = 0) {
    TFieldRow r{TRowKind::Spin, caption, width};
    r.Min = min;
    r.Max = max;
    return WithRow(std::move(r));
  }
  TField& ColourRow(std::string_view caption) { return WithRow({TRowKind::Colour, caption}); }
  TField& MemoRow(std::string_view caption, int width, int height) {
    TFieldRow r{TRowKind::Memo, caption, width};
    r.Height = height;
    return WithRow(std::move(r));
  }
  // Combo items computed when the dialog opens, shown as they stand.
  TField& ComboRow(std::string_view caption, std::function<std::vector<std::string>()> items,
                   int width = 0) {
    TFieldRow r{TRowKind::Combo, caption, width};
    r.ItemsAt = std::move(items);
    return WithRow(std::move(r));
  }
  TField& DecimalRow(std::string_view caption, int width = 64) {
    return WithRow({TRowKind::Decimal, caption, width});
  }
  // One row of two number texts: this field the lower, `upper` the upper value.
  TField& RangeRow(std::string_view caption, std::string_view upper) {
    TFieldRow r{TRowKind::Range, caption};
    r.Partner = upper;
    return WithRow(std::move(r));
  }
  TField& HexRow(std::string_view caption, int maxLength = 4, int width = 50) {
    return WithRow({TRowKind::Hex, caption, width, maxLength});
  }
  // Text after the caption, never translated (a unit, a range).
  TField& Suffix(std::string_view suffix) { Row.Suffix = suffix; return *this; }
  // The caption is shown as it stands, untranslated (units, symbols, names).
  TField& Verbatim() { Row.TranslateCaption = false; return *this; }
};

// Makers of the fields of class C: a data member, or a getter and a setter (member functions or
// callables taking the object).
template <class C>
struct TFieldOf {
  template <class G, class S>
  static TField<C> Make(std::string_view name, TStreamKind kind, G get, S set) {
    using M = std::decay_t<std::invoke_result_t<G, const C&>>;
    TField<C> f;
    f.Name = name;
    f.Kind = kind;
    f.Get = [get](const C& c) { return fieldbinding::ToValue<M>(std::invoke(get, c)); };
    f.Set = [set](C& c, const TFieldValue& v) { std::invoke(set, c, fieldbinding::FromValue<M>(v)); };
    return f;
  }
  // A getter only: the value is staged for the table's Finish (fields a class sets together).
  template <class G>
    requires std::is_invocable_v<G, const C&>
  static TField<C> Make(std::string_view name, TStreamKind kind, G get) {
    using M = std::decay_t<std::invoke_result_t<G, const C&>>;
    TField<C> f;
    f.Name = name;
    f.Kind = kind;
    f.Get = [get](const C& c) { return fieldbinding::ToValue<M>(std::invoke(get, c)); };
    return f;
  }
  template <class M>
    requires(!std::is_function_v<M>)
  static TField<C> Make(std::string_view name, TStreamKind kind, M C::*member) {
    return Make(name, kind, [member](const C& c) -> const M& { return c.*member; },
                [member](C& c, M v) { c.*member = std::move(v); });
  }

#define QD_FIELD_MAKER(Fn)                                                     \
  template <class... A>                                                        \
  static TField<C> Fn(std::string_view name, A... a) {                         \
    return Make(name, TStreamKind::Fn, a...);                                  \
  }
  QD_FIELD_MAKER(Integer)
  QD_FIELD_MAKER(Boolean)
  QD_FIELD_MAKER(String)
  QD_FIELD_MAKER(Float)
  QD_FIELD_MAKER(RawByte)
  QD_FIELD_MAKER(RawBool)
  QD_FIELD_MAKER(RawInt16)
  QD_FIELD_MAKER(RawInt32)
  QD_FIELD_MAKER(RawColour)
  QD_FIELD_MAKER(RawDouble)
  QD_FIELD_MAKER(RawReal48)
  QD_FIELD_MAKER(RawExtended)
  QD_FIELD_MAKER(Lines)
  // A field only the dialog edits.
  QD_FIELD_MAKER(None)
#undef QD_FIELD_MAKER
  template <class... A>
  static TField<C> ShortString(std::string_view name, int capacity, A... a) {
    return Make(name, TStreamKind::ShortString, a...).Chars(capacity);
  }
};

// The fields of class C in stream order. Reading runs `CheckRecord` on the staged values (it
// throws EReadError to refuse the record), then the setters in field order, then `Finish` (for
// fields set together, such as a size, and what follows a whole record).
template <class C>
struct TFieldTable {
  using TCheck = std::function<void(const TStagedFields&, const TRecordFields&)>;
  using TFinish = std::function<void(C&, const TStagedFields&)>;
  std::vector<TField<C>> List;
  TCheck CheckRecord;
  TFinish Finish;

  TFieldTable(std::initializer_list<TField<C>> fields, TCheck check = {}, TFinish finish = {})
      : List(fields), CheckRecord(std::move(check)), Finish(std::move(finish)) {}

  const TField<C>* Find(std::string_view name) const {
    for (const auto& f : List)
      if (f.Name == name) return &f;
    return nullptr;
  }
};

template <class C>
void TRecordFields::Fields(C& object, const TFieldTable<C>& table) {
  TStagedFields staged;
  std::vector<const TField<C>*> order;
  for (const auto& field : table.List) {
    if (field.Kind == TStreamKind::None || !Since(field.SinceVersion)) continue;
    TFieldValue v = Writing() ? field.Get(object) : TFieldValue{};
    StreamField(*this, field, v);
    if (Reading()) {
      staged.Put(field.Name, std::move(v));
      order.push_back(&field);
    }
  }
  if (!Reading()) return;
  if (table.CheckRecord) table.CheckRecord(staged, *this);
  for (size_t i = 0; i < order.size(); ++i)
    if (order[i]->Set) order[i]->Set(object, staged.At(i));
  if (table.Finish) table.Finish(object, staged);
}

// ---- dialog rows ----

// The staged copy a row edits while the dialog is open.
struct TRowStage {
  const TFieldInfo* Info = nullptr;
  TFieldValue Initial;
  std::string Caption;       // as shown
  std::string Text, Shown;   // text rows: now and as shown
  TRowStage* Upper = nullptr;  // range: the stage of the upper value
  bool RangeUpper = false;     // the upper value of a range row (its row is the lower's)
  long double Number = 0;
  int Index = 0;
  bool Checked = false;
  TColor Colour = 0;
  std::vector<std::string> Lines;
  TProp* Row = nullptr;
};

// Adds the row `stage.Info->Row` bound to the stage (a range row: to `upper` too).
TProp& AddFieldRow(TPropSheet& sheet, TRowStage& stage, TRowStage* upper = nullptr);
// The value the row holds after OK; false when its text is refused (no number, or outside a
// Check range), with `refused` set to the text.
bool RowValue(const TRowStage& stage, TFieldValue& out, std::string& refused);

// What a refused row showed: its caption and the text typed.
struct TRefusedRow {
  std::string Caption, Text;
};

// Rows of any class, for holders that commit them later (a device between its dialog's rows and
// its OK).
class TFieldRowsBase {
public:
  virtual ~TFieldRowsBase() = default;
  virtual bool Commit(std::string* refusedText = nullptr) = 0;
  // Whether Commit would take every row (it sets nothing).
  virtual bool Check() = 0;
  // The row Commit or Check refused last.
  const TRefusedRow& Refused() const { return refused_; }

protected:
  TRefusedRow refused_;
};

// Dialog rows bound to staged copies of an object's fields. Cancel leaves the object alone; after
// OK, `Commit` checks every row and then calls the setters in row order.
template <class C>
class TFieldRows : public TFieldRowsBase {
public:
  TFieldRows(C& object, const TFieldTable<C>& table) : object_(object), table_(table) {}

  // The row of the named field (a programming error when the table lacks it or it has no row).
  TProp& Add(TPropSheet& sheet, std::string_view name) {
    const TField<C>* field = table_.Find(name);
    if (!field || field->Row.Kind == TRowKind::None)
      throw std::logic_error("no dialog row for field " + std::string(name));
    TRowStage& stage = NewStage(*field);
    TRowStage* upper = nullptr;
    if (field->Row.Kind == TRowKind::Range) {
      const TField<C>* partner = table_.Find(field->Row.Partner);
      if (!partner) throw std::logic_error("no upper field for range " + std::string(name));
      upper = &NewStage(*partner);
    }
    return AddFieldRow(sheet, stage, upper);
  }
  // Every field that has a row, in table order.
  void AddAll(TPropSheet& sheet) {
    for (const auto& f : table_.List)
      if (f.Row.Kind != TRowKind::None) Add(sheet, f.Name);
  }
  bool Check() override {
    std::vector<TFieldValue> values;
    return Values(values, nullptr);
  }
  // After OK. False, with the refused text, when a row refuses: nothing is set then.
  bool Commit(std::string* refusedText = nullptr) override {
    std::vector<TFieldValue> values;
    if (!Values(values, refusedText)) return false;
    for (size_t i = 0; i < stages_.size(); ++i) {
      if (fields_[i]->Set) fields_[i]->Set(object_, values[i]);
      committed_.Put(fields_[i]->Name, std::move(values[i]));
    }
    return true;
  }
  // The values Commit took, by field name (getter-only fields are the caller's to set).
  const TStagedFields& Committed() const { return committed_; }
  // The staged row of a field (for checks of the caller's own before Commit); null when not added.
  TRowStage* Stage(std::string_view name) {
    for (auto& s : stages_)
      if (s.Info->Name == name) return &s;
    return nullptr;
  }

private:
  bool Values(std::vector<TFieldValue>& values, std::string* refusedText) {
    values.resize(stages_.size());
    for (size_t i = 0; i < stages_.size(); ++i) {
      std::string refused;
      if (!RowValue(stages_[i], values[i], refused)) {
        if (refusedText) *refusedText = refused;
        refused_ = {stages_[i].Caption, refused};
        return false;
      }
    }
    return true;
  }
  TRowStage& NewStage(const TField<C>& field) {
    TRowStage& stage = stages_.emplace_back();
    stage.Info = &field;
    stage.Initial = field.Get(object_);
    fields_.push_back(&field);
    return stage;
  }

  C& object_;
  const TFieldTable<C>& table_;
  std::deque<TRowStage> stages_;
  std::vector<const TField<C>*> fields_;
  TStagedFields committed_;
};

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
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <variant>
#include <vector>

#include "services/Formats.h"
#include "services/Hotkey.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

// How a record stores a field.
enum class TStreamKind : uint8_t {
  DialogOnly,  // not stored: a dialog row only
  Integer,     // tagged integer
  Boolean,     // tagged boolean
  String,      // tagged string
  Float,       // tagged extended
  RawByte,     // one byte, a number
  RawBool,     // one byte, 0 or 1
  RawInt16,
  RawInt32,
  RawColour,
  RawDouble,
  RawReal48,
  RawExtended,
  ShortString,  // length byte and Capacity characters
  Lines,        // a tagged count and as many tagged strings
  RawFormat,    // a number format in its own bytes (TFormat::SaveToStream)
};

// A field's value between the stream or the dialog and its setter.
using TFieldValue =
    std::variant<int64_t, bool, std::string, Extended, double, std::vector<std::string>, TFormat>;

// A hotkey as one field value: the key in bits 0..15, the modifiers in 16..23, the action in 32..63.
int64_t HotkeyFieldValue(const THotkey& hotkey);
void SetHotkeyFromField(THotkey& hotkey, int64_t value);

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
  Combo,  // an index into Items
  Spin,   // Min..Max
  Colour,
  Memo,  // lines
  File,  // an edit of a file name with a file chooser (Filter, DefaultExt)
  // Two numbers in one row, this field and its Partner (lower, upper): whole numbers for whole
  // fields, decimal texts (each checked as Decimal) for floating ones, or the row's own Show/Parse.
  Range,
  Decimal,    // a number edit whose changed text must be a number (else refused); untouched: exact
  Hex,        // a word as four hex digits (any text reads, as the address rows always did)
  Font,       // a font name (this field) and a size (the Partner field)
  FontStyle,  // the four style bits of this field; its other bits stay
  Format,     // a number format (TFormat), edited by the format dialog
  Sync,       // a byte sequence in its notation ("13,10"), edited by the sync dialog
  Frame,      // a prefix (this field) and a suffix (the Partner field), edited by the frame dialog
  EditCombo,  // an edit of a string with a list of suggestions (ItemsAt as they stand, then Items)
  DayTime,    // a time of day in days (a double), edited as hours, minutes and seconds
  Hotkey,     // a hotkey's key, modifiers and action as one number (HotkeyFieldValue)
};

struct TFieldRow {
  TRowKind Kind = TRowKind::None;
  std::string_view Caption;  // translation key (the German text)
  int Width = 0, MaxLength = 0, Height = 0;
  int Min = 0, Max = 0;                 // spin
  std::vector<std::string_view> Items;  // combo: translation keys
  bool TranslateCaption = true;         // false: the caption is shown as it stands
  std::string_view Suffix;              // shown after the caption, untranslated (" [Hz]")
  // Combo items made when the row is added (lists of the moment, shown as they stand), before
  // the Items.
  std::function<std::vector<std::string>()> ItemsAt;
  // A caption made when the row is added (of several translated parts); wins over Caption.
  std::function<std::string()> CaptionBy;
  // Combo: the value each entry stands for (empty: its index); a value not listed selects none.
  std::vector<int64_t> Values;
  std::string_view Partner;               // range, font: the second field the row edits
  std::string_view Filter, DefaultExt;    // file
  std::function<std::string()> FilterBy;  // file: a filter made when the row is added (wins)
  bool Save = false;                      // file: a save dialog
  // Int, Range: how the row shows a value and reads a typed text back (false: refused), for
  // numbers shown in the caller's own way; unset, whole numbers in decimal.
  std::function<std::string(const TFieldValue&)> Show;
  std::function<bool(const std::string&, TFieldValue&)> Parse;
  // Combo: shown as a picture list (an image combo).
  std::optional<TPropImageList> Images;
  // The dialog's own range where it differs from the record's (a record that clamps, a dialog
  // that refuses).
  std::optional<TRange> Range;
};

// What a binding says of its field, apart from how it reaches it.
struct TFieldInfo {
  std::string_view Name;
  TStreamKind Kind = TStreamKind::DialogOnly;
  TRange Range{};
  bool SetWhenChanged = false;  // a dialog sets it only when its value changed
  uint8_t SinceVersion = 0;     // the file version that added the field
  int Capacity = 0;             // ShortString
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
  TFieldValue* Find(std::string_view name);
  int64_t Int(std::string_view name, int64_t fallback = 0) const;
  // Replaces the named value (adds it when missing).
  void Set(std::string_view name, TFieldValue v);
  void Put(std::string_view name, TFieldValue v) { values_.push_back({name, std::move(v)}); }
  size_t Size() const { return values_.size(); }
  TFieldValue& At(size_t i) { return values_[i].second; }
  // The file version of the record read (a dialog's values: the newest).
  uint8_t Version() const { return version_; }
  void SetVersion(uint8_t v) { version_ = v; }

private:
  std::vector<std::pair<std::string_view, TFieldValue>> values_;
  uint8_t version_ = kNewestRecordVersion;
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
  else if constexpr (std::is_same_v<M, TFormat>) return m;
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
  } else if constexpr (std::is_same_v<M, TFormat>) {
    if (auto* f = std::get_if<TFormat>(&v)) return *f;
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
  // The field exists only while this holds (a mode, a kind of the class): neither stored nor shown.
  std::function<bool(const C&)> Present;

  TField& If(std::function<bool(const C&)> present) {
    Present = std::move(present);
    return *this;
  }
  // The dialog calls the setter only for a changed value (a value derived from another, which an
  // untouched row must not round).
  TField& WhenChanged() {
    SetWhenChanged = true;
    return *this;
  }
  // The caption made when the dialog opens, for one composed of several translated parts.
  TField& CaptionFrom(std::function<std::string()> caption) {
    Row.CaptionBy = std::move(caption);
    return *this;
  }
  // The dialog's setter where it differs from the record's (null: Set).
  std::function<void(C&, const TFieldValue&)> RowSet;

  // The dialog sets the field with `set`, taking a V.
  template <class V, class S>
  TField& RowSets(S set) {
    RowSet = [set](C& c, const TFieldValue& v) {
      std::invoke(set, c, fieldbinding::FromValue<V>(v));
    };
    return *this;
  }

  TField& Since(int version) {
    SinceVersion = (uint8_t)version;
    return *this;
  }
  // A whole number that older file versions store otherwise: `toStored` gives what a record of
  // `version` holds for a value, `fromStored` the value of what it holds.
  std::function<int64_t(int64_t, uint8_t version)> ToStored, FromStored;
  TField& StoredAs(std::function<int64_t(int64_t, uint8_t)> toStored,
                   std::function<int64_t(int64_t, uint8_t)> fromStored) {
    ToStored = std::move(toStored);
    FromStored = std::move(fromStored);
    return *this;
  }
  // Held in range when written and read.
  TField& Clamp(int64_t lo, int64_t hi) {
    Range = TRange::Clamp(lo, hi);
    return *this;
  }
  // A stored value outside is a read error; a dialog value outside is refused.
  TField& Check(int64_t lo, int64_t hi) {
    Range = TRange::Check(lo, hi);
    return *this;
  }
  TField& InRange(TRange r) {
    Range = r;
    return *this;
  }
  TField& Chars(int capacity) {
    Capacity = capacity;
    return *this;
  }
  // The row; a dialog range or number texts given before it stay.
  TField& WithRow(TFieldRow row) {
    if (!row.Range) row.Range = Row.Range;
    if (!row.Show) row.Show = std::move(Row.Show);
    if (!row.Parse) row.Parse = std::move(Row.Parse);
    if (row.Suffix.empty()) row.Suffix = Row.Suffix;
    Row = std::move(row);
    return *this;
  }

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
  // A combo whose entries stand for `values` (list order differs from the stored values).
  TField& ComboRow(std::string_view caption, std::vector<std::string_view> items,
                   std::vector<int64_t> values, int width) {
    ComboRow(caption, std::move(items), width);
    Row.Values = std::move(values);
    return *this;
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
  TField& HexRow(std::string_view caption, int maxLength = 4, int width = 50) {
    return WithRow({TRowKind::Hex, caption, width, maxLength});
  }
  // Text after the caption, never translated (a unit, a range).
  TField& Suffix(std::string_view suffix) {
    Row.Suffix = suffix;
    return *this;
  }
  // The combo shows the pictures of `images` beside its entries.
  TField& Pictures(TPropImageList images) {
    Row.Images = std::move(images);
    return *this;
  }
  // The value each combo entry stands for (with entries made at run time).
  TField& ComboValues(std::vector<int64_t> values) {
    Row.Values = std::move(values);
    return *this;
  }
  TField& FileRow(std::string_view caption, int maxLength, int width, std::string_view filter,
                  std::string_view defaultExt, bool save = false) {
    TFieldRow r{TRowKind::File, caption, width, maxLength};
    r.Filter = filter;
    r.DefaultExt = defaultExt;
    r.Save = save;
    return WithRow(std::move(r));
  }
  // A file row whose filter is made when the dialog opens (of translated parts).
  TField& FileRow(std::string_view caption, int maxLength, int width,
                  std::function<std::string()> filter, std::string_view defaultExt) {
    FileRow(caption, maxLength, width, std::string_view(), defaultExt);
    Row.FilterBy = std::move(filter);
    return *this;
  }
  // A text edit offering `items` (shown as they stand) to pick from.
  TField& EditComboRow(std::string_view caption, std::function<std::vector<std::string>()> items,
                       int width = 0) {
    TFieldRow r{TRowKind::EditCombo, caption, width};
    r.ItemsAt = std::move(items);
    return WithRow(std::move(r));
  }
  TField& DayTimeRow(std::string_view caption) { return WithRow({TRowKind::DayTime, caption}); }
  // A hotkey row without a list of actions (it sets the action to -1, none).
  TField& HotkeyRow(std::string_view caption) { return WithRow({TRowKind::Hotkey, caption}); }
  // One row of two numbers: this field the lower, `upper` the upper value.
  TField& RangeRow(std::string_view caption, std::string_view upper) {
    TFieldRow r{TRowKind::Range, caption};
    r.Partner = upper;
    return WithRow(std::move(r));
  }
  // A font row: this field is the name, `size` the field of the size.
  TField& FontRow(std::string_view caption, std::string_view size) {
    TFieldRow r{TRowKind::Font, caption};
    r.Partner = size;
    return WithRow(std::move(r));
  }
  TField& FontStyleRow(std::string_view caption) { return WithRow({TRowKind::FontStyle, caption}); }
  // A format row: the format dialog edits a staged copy of the field.
  TField& FormatRow(std::string_view caption) { return WithRow({TRowKind::Format, caption}); }
  TField& SyncRow(std::string_view caption) { return WithRow({TRowKind::Sync, caption}); }
  // A frame row: this field is the prefix, `suffix` the field of the suffix.
  TField& FrameRow(std::string_view caption, std::string_view suffix) {
    TFieldRow r{TRowKind::Frame, caption};
    r.Partner = suffix;
    return WithRow(std::move(r));
  }
  // The text rows of this field (Int, Range) show and read numbers with `show` and `parse`.
  TField& Shown(std::function<std::string(const TFieldValue&)> show,
                std::function<bool(const std::string&, TFieldValue&)> parse) {
    Row.Show = std::move(show);
    Row.Parse = std::move(parse);
    return *this;
  }
  // The dialog refuses what lies outside, whatever the record does with it.
  TField& RowCheck(int64_t lo, int64_t hi) {
    Row.Range = TRange::Check(lo, hi);
    return *this;
  }
  // The caption is shown as it stands, untranslated (units, symbols, names).
  TField& Verbatim() {
    Row.TranslateCaption = false;
    return *this;
  }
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
    f.Set = [set](C& c, const TFieldValue& v) {
      std::invoke(set, c, fieldbinding::FromValue<M>(v));
    };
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
  // A data member, of C or of a base class (always read and set).
  template <class M, class B>
  requires(!std::is_function_v<M> &&
           std::is_base_of_v<B, C>) static TField<C> Make(std::string_view name, TStreamKind kind,
                                                          M B::*member) {
    return Make(
        name, kind, [member](const C& c) -> const M& { return c.*member; },
        [member](C& c, M v) { c.*member = std::move(v); });
  }

#define QD_FIELD_MAKER(Fn)                             \
  template <class... A>                                \
  static TField<C> Fn(std::string_view name, A... a) { \
    return Make(name, TStreamKind::Fn, a...);          \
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
  QD_FIELD_MAKER(RawFormat)
  // A field the record does not hold: only the dialog edits it.
  QD_FIELD_MAKER(DialogOnly)
#undef QD_FIELD_MAKER
  template <class... A>
  static TField<C> ShortString(std::string_view name, int capacity, A... a) {
    return Make(name, TStreamKind::ShortString, a...).Chars(capacity);
  }
};

// The fields of class C in stream order. Reading runs `CheckRecord` on the staged values (it
// throws EReadError to refuse the record), then the setters in field order, then `Finish` (for
// fields set together, such as a size, and what follows a whole record).
// A row of a dialog's layout: the row of a field, or a caption that begins a section.
struct TLayoutRow {
  TLayoutRow(const char* field) : Field(field) {}
  std::string_view Field, Section;
  bool TranslateSection = true;
};
// The caption (a translation key) of a section that begins at this place of a layout.
inline TLayoutRow Section(std::string_view caption) {
  TLayoutRow r("");
  r.Field = {};
  r.Section = caption;
  return r;
}
// A section whose caption is shown as it stands (a protocol's or a product's name).
inline TLayoutRow VerbatimSection(std::string_view caption) {
  TLayoutRow r = Section(caption);
  r.TranslateSection = false;
  return r;
}
// How the properties dialog a base class makes for a class shows the class's table.
struct TFieldLayout {
  std::vector<TLayoutRow> Rows;  // in dialog order; empty: every field with a row, in table order
  bool Options = true;           // a block's dialog ends with the options section
  bool TypeNameTitle = false;    // the title is the class's type name (else the label)
};

template <class C>
struct TFieldTable {
  using Class = C;
  using TCheck = std::function<void(const TStagedFields&, const TRecordFields&)>;
  using TFinish = std::function<void(C&, const TStagedFields&)>;
  std::vector<TField<C>> List;
  TCheck CheckRecord;
  TFinish Finish;
  TFieldLayout Layout;

  TFieldTable(std::initializer_list<TField<C>> fields, TCheck check = {}, TFinish finish = {})
      : List(fields), CheckRecord(std::move(check)), Finish(std::move(finish)) {}

  const TField<C>* Find(std::string_view name) const {
    for (const auto& f : List)
      if (f.Name == name) return &f;
    return nullptr;
  }
  // The table with the dialog layout its bases show it in.
  TFieldTable&& Shown(TFieldLayout layout) && {
    Layout = std::move(layout);
    return std::move(*this);
  }
};

template <class C>
void TRecordFields::Fields(C& object, const TFieldTable<C>& table) {
  TStagedFields staged;
  staged.SetVersion(Version());
  std::vector<const TField<C>*> order;
  for (const auto& field : table.List) {
    if (field.Kind == TStreamKind::DialogOnly || !Since(field.SinceVersion)) continue;
    if (field.Present && !field.Present(object)) continue;
    TFieldValue v = Writing() ? field.Get(object) : TFieldValue{};
    if (Writing() && field.ToStored) v = field.ToStored(FieldInt(v), Version());
    StreamField(*this, field, v);
    if (Reading()) {
      if (field.FromStored) v = field.FromStored(FieldInt(v), Version());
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

// A dialog row bound to one field (and its Partner): it holds the field's value while the dialog
// is open, puts its editor on the sheet and reads the value back after OK, so it is its own stage.
// Each row kind is one class of FieldBinding.cpp, listed there beside its TRowKind.
class TFieldProp {
public:
  virtual ~TFieldProp() = default;
  // The row of `info.Row.Kind` for a field holding `initial` (and its partner `initial2`).
  static std::unique_ptr<TFieldProp> Make(const TFieldInfo& info, const TFieldInfo* partner,
                                          TFieldValue initial, TFieldValue initial2 = {});
  // Adds the editor, bound to this row's own copy of the value.
  TProp& AddTo(TPropSheet& sheet);

  const TFieldInfo& Info() const { return *info_; }
  const TFieldInfo* Partner() const { return partner_; }
  const std::string& Caption() const { return caption_; }
  TProp* Row() const { return row_; }
  // The text of part 0 (or 1, the partner's) as the user left it, for text rows; else empty.
  virtual std::string Typed(int part = 0) const {
    (void)part;
    return {};
  }
  // The value after OK (and the partner's in `out2`); false when its text is refused (no number,
  // outside a Check range), with `refused` set to the text.
  virtual bool Value(TFieldValue& out, TFieldValue& out2, std::string& refused) const = 0;

protected:
  virtual TProp& Add(TPropSheet& sheet, const std::string& caption) = 0;
  const TFieldRow& RowInfo() const { return info_->Row; }
  const TFieldInfo* info_ = nullptr;
  const TFieldInfo* partner_ = nullptr;
  TFieldValue initial_, initial2_;

private:
  std::string caption_;
  TProp* row_ = nullptr;
};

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
// OK, `Commit` checks every row and then calls the setters in row order. Rows may come from the
// tables of the object's base classes too.
template <class C>
class TFieldRows : public TFieldRowsBase {
public:
  // A check across rows after each row was checked: it may refuse (false, with the refused text)
  // or adjust the values it reads; nothing is set until it passed.
  using TCheck = std::function<bool(TStagedFields& values, std::string& refused)>;

  TFieldRows(C& object, const TFieldTable<C>& table) : object_(object), table_(table) {}

  // The row of the named field (a programming error when the table lacks it or it has no row).
  TProp& Add(TPropSheet& sheet, std::string_view name) { return Add(sheet, table_, name); }
  // A combo row with entries computed by the caller (texts as shown).
  TProp& Add(TPropSheet& sheet, std::string_view name, std::vector<std::string> items) {
    return AddRow(sheet, table_, name, &items);
  }
  // The row of a field of a base class's table.
  template <class B>
  requires std::is_base_of_v<B, C> TProp& Add(TPropSheet& sheet, const TFieldTable<B>& table,
                                              std::string_view name) {
    return AddRow(sheet, table, name, nullptr);
  }
  // Every field that has a row, in table order.
  void AddAll(TPropSheet& sheet) {
    for (const auto& f : table_.List)
      if (f.Row.Kind != TRowKind::None && (!f.Present || f.Present(object_))) Add(sheet, f.Name);
  }
  bool Check() override {
    TStagedFields values;
    return Values(values, nullptr, {});
  }
  // After OK. False, with the refused text, when a row refuses: nothing is set then.
  bool Commit(std::string* refusedText = nullptr) override { return Commit(refusedText, {}); }
  // The same with a check across rows (refusing, or adjusting what it reads) before anything is set.
  bool Commit(std::string* refusedText, const TCheck& check) {
    TStagedFields values;
    if (!Values(values, refusedText, check)) return false;
    for (const TBound& b : bound_) {
      if (b.Set) b.Set(*values.Find(b.Name));
      if (b.Set2) b.Set2(*values.Find(b.Name2));
    }
    committed_ = std::move(values);
    return true;
  }
  // The values Commit took, by field name (getter-only fields are the caller's to set).
  const TStagedFields& Committed() const { return committed_; }
  // The row of a field (for checks of the caller's own before Commit); null when not added.
  TFieldProp* Stage(std::string_view name) {
    for (auto& s : stages_)
      if (s->Info().Name == name) return s.get();
    return nullptr;
  }

private:
  bool Values(TStagedFields& values, std::string* refusedText, const TCheck& check) {
    for (size_t i = 0; i < stages_.size(); ++i) {
      std::string refused;
      TFieldValue v, v2;
      if (!stages_[i]->Value(v, v2, refused)) {
        if (refusedText) *refusedText = refused;
        refused_ = {stages_[i]->Caption(), refused};
        return false;
      }
      values.Put(bound_[i].Name, std::move(v));
      if (stages_[i]->Partner()) values.Put(bound_[i].Name2, std::move(v2));
    }
    if (check) {
      std::string refused;
      if (!check(values, refused)) {
        if (refusedText) *refusedText = refused;
        refused_ = {stages_.empty() ? std::string() : stages_.front()->Caption(), refused};
        return false;
      }
    }
    return true;
  }
  template <class B>
  TProp& AddRow(TPropSheet& sheet, const TFieldTable<B>& table, std::string_view name,
                const std::vector<std::string>* items) {
    const TField<B>* field = table.Find(name);
    if (!field || field->Row.Kind == TRowKind::None)
      throw std::logic_error("no dialog row for field " + std::string(name));
    TBound& bound = bound_.emplace_back();
    TFieldValue initial = field->Get(object_), initial2;
    bound.Name = field->Name;
    if (field->RowSet)
      bound.Set = [this, field](const TFieldValue& v) { field->RowSet(object_, v); };
    else if (field->Set)
      bound.Set = [this, field](const TFieldValue& v) { field->Set(object_, v); };
    if (field->SetWhenChanged && bound.Set)
      bound.Set = [set = bound.Set, initial](const TFieldValue& v) {
        if (!(v == initial)) set(v);
      };
    const TField<B>* pair = nullptr;
    if (!field->Row.Partner.empty()) {
      pair = table.Find(field->Row.Partner);
      if (!pair) throw std::logic_error("no second field for row " + std::string(name));
      initial2 = pair->Get(object_);
      bound.Name2 = pair->Name;
      if (pair->RowSet)
        bound.Set2 = [this, pair](const TFieldValue& v) { pair->RowSet(object_, v); };
      else if (pair->Set)
        bound.Set2 = [this, pair](const TFieldValue& v) { pair->Set(object_, v); };
    }
    const TFieldInfo* info = field;
    if (items) {
      TFieldRow row = field->Row;
      row.ItemsAt = [list = *items] { return list; };
      row.Items.clear();
      rows_.push_back(std::make_unique<TFieldInfo>(*field));
      rows_.back()->Row = std::move(row);
      info = rows_.back().get();
    }
    stages_.push_back(TFieldProp::Make(*info, pair, std::move(initial), std::move(initial2)));
    return stages_.back()->AddTo(sheet);
  }
  struct TBound {
    std::string_view Name, Name2;
    std::function<void(const TFieldValue&)> Set, Set2;
  };
  C& object_;
  const TFieldTable<C>& table_;
  std::vector<std::unique_ptr<TFieldProp>> stages_;
  std::vector<TBound> bound_;
  std::vector<std::unique_ptr<TFieldInfo>> rows_;  // rows whose items the caller made
  TStagedFields committed_;
};

// Rows of several objects or tables (a block, its base's fields, a part such as its filter) in
// one dialog: after OK every row is checked, then each object's rows are set in the order they
// were added.
class TRowGroup {
public:
  template <class C>
  TProp& Add(TPropSheet& sheet, std::type_identity_t<C>& object, const TFieldTable<C>& table,
             std::string_view name) {
    return For(object, table).Add(sheet, name);
  }
  // The rows of one object's table (made at the first use).
  template <class C>
  TFieldRows<C>& For(std::type_identity_t<C>& object, const TFieldTable<C>& table) {
    for (auto& s : sets_)
      if (s.Object == &object && s.Table == &table) return static_cast<TFieldRows<C>&>(*s.Rows);
    auto made = std::make_unique<TFieldRows<C>>(object, table);
    TFieldRows<C>& ref = *made;
    sets_.push_back({&object, &table, std::move(made)});
    return ref;
  }
  // False, with the refused row, when a row refuses: nothing is set then.
  bool Commit(TRefusedRow* refused = nullptr) {
    for (auto& s : sets_)
      if (!s.Rows->Check()) {
        if (refused) *refused = s.Rows->Refused();
        return false;
      }
    for (auto& s : sets_) s.Rows->Commit();
    return true;
  }
  bool Empty() const { return sets_.empty(); }
  void Clear() { sets_.clear(); }

private:
  struct TSet {
    const void* Object;
    const void* Table;
    std::unique_ptr<TFieldRowsBase> Rows;
  };
  std::vector<TSet> sets_;
};

// ---- a class's own fields, found by its bases ----

namespace fieldbinding {
template <class M>
struct MemberOf;
template <class R, class K, class... A>
struct MemberOf<R (K::*)(A...)> {
  using Class = K;
};
}  // namespace fieldbinding

// A class's field table as its bases see it, through their one virtual `ClassFields()`: the base
// whose RecordFields the class inherits records the table at its end, and the base's properties
// dialog shows the table's rows as its layout says. A class that writes its own RecordFields or
// EditProperties keeps calling the table itself.
template <class Root>
class TClassFields {
public:
  explicit TClassFields(std::type_index after) : after_(after) {}
  virtual ~TClassFields() = default;
  // Records the table when `level` is the class whose RecordFields the class inherits.
  void RecordAfter(std::type_index level, Root& object, TRecordFields& f) const {
    if (level == after_) Record(object, f);
  }
  virtual void Record(Root& object, TRecordFields& f) const = 0;
  // Adds the layout's rows (and section captions) to `sheet`, bound through `rows`.
  virtual void AddRows(Root& object, TRowGroup& rows, TPropSheet& sheet) const = 0;
  virtual const TFieldLayout& Layout() const = 0;

private:
  std::type_index after_;
};

// The fields of class C (its static `Fields()`, or the table function `Table`), for bases rooted in
// Root.
template <class C, class Root, auto Table = nullptr>
class TClassFieldsOf final : public TClassFields<Root> {
  static const auto& Tab() {
    if constexpr (std::is_null_pointer_v<decltype(Table)>) return C::Fields();
    else return Table();
  }
  using TTable = std::remove_cvref_t<decltype(Tab())>;
  using T = typename TTable::Class;

public:
  TClassFieldsOf()
      : TClassFields<Root>(
            typeid(typename fieldbinding::MemberOf<decltype(&C::RecordFields)>::Class)) {}
  void Record(Root& object, TRecordFields& f) const override {
    f.template Fields<T>(static_cast<C&>(object), Tab());
  }
  void AddRows(Root& object, TRowGroup& rows, TPropSheet& sheet) const override {
    C& c = static_cast<C&>(object);
    const TTable& table = Tab();
    if (table.Layout.Rows.empty()) {
      for (const auto& f : table.List)
        if (f.Row.Kind != TRowKind::None && (!f.Present || f.Present(c)))
          rows.Add<T>(sheet, c, table, f.Name);
      return;
    }
    for (const TLayoutRow& r : table.Layout.Rows) {
      if (!r.Section.empty())
        sheet.AddCaptionProp(r.TranslateSection ? Translate(r.Section) : std::string(r.Section));
      else rows.Add<T>(sheet, c, table, r.Field);
    }
  }
  const TFieldLayout& Layout() const override { return Tab().Layout; }
};

template <class C, class Root, auto Table = nullptr>
inline const TClassFieldsOf<C, Root, Table> kClassFieldsOf{};

// Reports a number row's text that is no number ("... is not a number. Nothing was changed.")
// through the user prompt; returns false.
bool RejectNumberText(const std::string& caption, const std::string& text);

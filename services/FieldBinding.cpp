/*
 * Moves field values, held in a variant, between record streams, staged edits and the rows of a
 * property sheet. FieldValueAs converts a value to the alternative its stream kind needs, and
 * StreamField then passes it to the matching record call. For a dialog, TFieldProp::Make picks the
 * row class and stores the initial values. AddTo must follow, because it copies them into the
 * members the editor works on; only after that does Value give a result or refuse the input.
 * Several rows return the initial value itself when nothing was edited, so what was stored
 * survives unchanged.
 */
#include "services/FieldBinding.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "services/Helpers.h"
#include "services/Translate.h"
#include "services/Desktop.h"

// Texts, line lists and formats give 0, which a caller cannot tell from a stored zero. Fractions
// are cut toward zero: 2.9 gives 2 and -2.9 gives -2.
int64_t FieldInt(const TFieldValue& v) {
  return std::visit(
      [](const auto& x) -> int64_t {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, int64_t>) return x;
        else if constexpr (std::is_same_v<T, bool>) return x ? 1 : 0;
        else if constexpr (std::is_floating_point_v<T>) {
          // Saturate: a value beyond the 64-bit range holds at its end, NaN gives 0.
          if (!(x == x)) return 0;
          // The limits lie a little inside the 64-bit range (about 9.223e18), because casting a
          // floating-point value outside that range is undefined. The NaN test has to come first,
          // as NaN would pass both comparisons and reach the cast.
          if (x >= 9.2e18L) return INT64_MAX;
          if (x <= -9.2e18L) return INT64_MIN;
          return (int64_t)x;
        } else return 0;
      },
      v);
}

// The floating-point counterpart of FieldInt, with the same 0 for alternatives that are not
// numbers. It keeps fractions, so the range checks on parsed values use it.
long double FieldFloat(const TFieldValue& v) {
  return std::visit(
      [](const auto& x) -> long double {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, int64_t>) return (long double)x;
        else if constexpr (std::is_same_v<T, bool>) return x ? 1 : 0;
        else if constexpr (std::is_floating_point_v<T>) return (long double)x;
        else return 0;
      },
      v);
}

// The key takes bits 0 to 15, the shift state starts at bit 16 and the action fills the upper 32
// bits. Key 0x70, Shift 4 and Action 2 give 0x200040070. SetHotkeyFromField depends on this
// layout, so change both together.
int64_t HotkeyFieldValue(const THotkey& hotkey) {
  return (int64_t)hotkey.Key | (int64_t)hotkey.Shift << 16 |
         (int64_t)(uint64_t)(uint32_t)hotkey.Action << 32;
}

// Shifting as unsigned brings the upper half down without sign bits, and the narrowing then
// restores the sign: an Action of -1 comes back as -1. Eight bits of shift state are taken.
void SetHotkeyFromField(THotkey& hotkey, int64_t value) {
  hotkey.Key = (uint16_t)(value & 0xFFFF);
  hotkey.Shift = (TShiftState)(value >> 16 & 0xFF);
  hotkey.Action = (int32_t)(uint32_t)((uint64_t)value >> 32);
}

// Apart from DialogOnly, the alternative returned depends on the kind and not on what `v` held.
// StreamField relies on that, because std::get throws when the alternative is a different one.
// Numbers are converted; a text, line list or format that is missing becomes an empty or default
// one.
TFieldValue FieldValueAs(TStreamKind kind, const TFieldValue& v) {
  switch (kind) {
    case TStreamKind::Integer:
    case TStreamKind::RawByte:
    case TStreamKind::RawInt16:
    case TStreamKind::RawInt32:
    case TStreamKind::RawColour: return FieldInt(v);
    case TStreamKind::Boolean:
    case TStreamKind::RawBool:
      // A number goes through FieldInt first, so 2 is true, while 0.5 is cut to 0 and is false.
      if (auto* b = std::get_if<bool>(&v)) return *b;
      return FieldInt(v) != 0;
    case TStreamKind::Float:
    case TStreamKind::RawExtended: return (Extended)FieldFloat(v);
    case TStreamKind::RawDouble:
    case TStreamKind::RawReal48: return (double)FieldFloat(v);
    case TStreamKind::String:
    case TStreamKind::ShortString:
      if (auto* s = std::get_if<std::string>(&v)) return *s;
      return std::string();
    case TStreamKind::Lines:
      if (auto* l = std::get_if<std::vector<std::string>>(&v)) return *l;
      return std::vector<std::string>();
    case TStreamKind::RawFormat:
      if (auto* f = std::get_if<TFormat>(&v)) return *f;
      return TFormat{};
    case TStreamKind::DialogOnly: return v;
  }
  return v;
}

// Works on a converted copy and assigns it back at the end, so `value` is unchanged if a record
// call throws. The assignment can change the alternative: an Extended 2.5 under the Integer kind
// is handed on as 2 and stored back as an int64_t.
void StreamField(TRecordFields& f, const TFieldInfo& info, TFieldValue& value) {
  TFieldValue v = FieldValueAs(info.Kind, value);
  const std::string_view name = info.Name;
  // Refers into `v`, so assigning through it updates the value stored back at the end. It may be
  // used only in the cases for which FieldValueAs returns an int64_t.
  auto asInt = [&]() -> int64_t& { return std::get<int64_t>(v); };
  switch (info.Kind) {
    case TStreamKind::Integer: {
      // Clamped before narrowing, so 5000000000 enters as 2147483647 instead of wrapping to an
      // unrelated number.
      int32_t x = (int32_t)std::clamp<int64_t>(asInt(), INT32_MIN, INT32_MAX);
      f.Integer(name, x, info.Range);
      asInt() = x;
      break;
    }
    case TStreamKind::Boolean: f.Boolean(name, std::get<bool>(v)); break;
    case TStreamKind::String: f.String(name, std::get<std::string>(v)); break;
    case TStreamKind::Float: f.Float(name, std::get<Extended>(v)); break;
    case TStreamKind::RawByte: {
      int x = (int)asInt();
      f.RawByte(name, x, info.Range);
      asInt() = x;
      break;
    }
    case TStreamKind::RawBool: {
      // The flag is handed over as 0 or 1, and a result other than 0 counts as true.
      int x = std::get<bool>(v) ? 1 : 0;
      f.RawByte(name, x, info.Range);
      v = x != 0;
      break;
    }
    case TStreamKind::RawInt16: {
      int x = (int)asInt();
      f.RawInt16(name, x, info.Range);
      asInt() = x;
      break;
    }
    case TStreamKind::RawInt32: {
      int32_t x = (int32_t)asInt();
      f.RawInt32(name, x, info.Range);
      asInt() = x;
      break;
    }
    case TStreamKind::RawColour: {
      int32_t x = (int32_t)asInt();
      f.RawColour(name, x);
      asInt() = x;
      break;
    }
    case TStreamKind::RawDouble: f.RawDouble(name, std::get<double>(v)); break;
    case TStreamKind::RawReal48: f.RawReal48(name, std::get<double>(v)); break;
    case TStreamKind::RawExtended: f.RawExtended(name, std::get<Extended>(v)); break;
    case TStreamKind::ShortString:
      f.ShortString(name, std::get<std::string>(v), info.Capacity);
      break;
    case TStreamKind::Lines: f.Lines(name, std::get<std::vector<std::string>>(v)); break;
    case TStreamKind::RawFormat: {
      TFormat& format = std::get<TFormat>(v);
      // The format streams itself, directly on the writer or reader of the record, inside a part
      // of this name. A pass that neither writes nor reads leaves it alone.
      f.Part(name, [&] {
        if (f.Writing()) format.SaveToStream(f.Writer());
        if (f.Reading()) format.LoadFromStream(f.Reader());
      });
      break;
    }
    // Returns before the assignment below: such a field has no place in the record, and its value
    // stays untouched.
    case TStreamKind::DialogOnly: return;
  }
  value = std::move(v);
}

// ---- staged values ----

const TFieldValue* TStagedFields::Find(std::string_view name) const {
  // A linear scan that stops at the first match. Null means the name is not staged, which Int
  // answers with its fallback.
  for (const auto& [n, v] : values_)
    if (n == name) return &v;
  return nullptr;
}

TFieldValue* TStagedFields::Find(std::string_view name) {
  for (auto& [n, v] : values_)
    if (n == name) return &v;
  return nullptr;
}

// Overwrites a staged value where it stands and calls Put only for a name that was not found, so
// setting a name twice adds no second entry.
void TStagedFields::Set(std::string_view name, TFieldValue v) {
  if (TFieldValue* old = Find(name)) *old = std::move(v);
  else Put(name, std::move(v));
}

// The fallback stands in for a missing name only; a staged text still gives 0 through FieldInt.
int64_t TStagedFields::Int(std::string_view name, int64_t fallback) const {
  const TFieldValue* v = Find(name);
  return v ? FieldInt(*v) : fallback;
}

// ---- dialog rows ----

namespace {
// Blanks after a caption key are kept after its translation (captions told apart by them); the
// suffix follows as it stands.
std::string Caption(const TFieldRow& row) {
  // A caption made by the row's own function is not translated here, but it still gets the suffix.
  if (row.CaptionBy) return row.CaptionBy().append(row.Suffix);
  std::string c;
  if (!row.TranslateCaption) {
    c = std::string(row.Caption);
  } else {
    std::string_view key = row.Caption;
    size_t end = key.find_last_not_of(' ');
    // For "Min" followed by two blanks, `end` is 2 and the size 5, so 5 - 2 - 1 = 2 blanks are set
    // aside and "Min" is looked up. A key of nothing but blanks counts none and is looked up
    // whole.
    size_t blanks = end == std::string_view::npos ? 0 : key.size() - end - 1;
    c = Translate(std::string(key.substr(0, key.size() - blanks))) + std::string(blanks, ' ');
  }
  return c.append(row.Suffix);
}

// Pads to four upper-case digits, so 10 gives "000A". The buffer has room to spare, as a 16-bit
// value never needs more than four.
std::string Hex4(uint16_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", v);
  return buf;
}

// A number text's value: untouched keeps the exact value; a changed text must be a number.
bool DecimalValue(const std::string& text, const std::string& shown, const TFieldValue& initial,
                  TFieldValue& out) {
  if (text == shown) {
    out = initial;
    return true;
  }
  if (!IsNumberText(text)) return false;
  // A changed text gives an Extended even for a field of doubles; FieldValueAs narrows it when the
  // field is streamed.
  out = (Extended)TextToValue(text);
  return true;
}

// A field of floating-point numbers (its range row shows decimal texts).
bool Floating(const TFieldInfo& info, const TFieldValue& v) {
  switch (info.Kind) {
    case TStreamKind::Float:
    case TStreamKind::RawDouble:
    case TStreamKind::RawReal48:
    case TStreamKind::RawExtended: return true;
    // Here the kind says nothing about the type, so the alternative the value holds decides.
    case TStreamKind::DialogOnly:
      return std::holds_alternative<Extended>(v) || std::holds_alternative<double>(v);
    default: return false;
  }
}

// Takes one decimal integer, with or without a sign, between optional blanks and tabs. `out` is
// written only on success.
bool ParseWhole(const std::string& text, int64_t& out) {
  size_t a = text.find_first_not_of(" \t");
  size_t b = text.find_last_not_of(" \t");
  if (a == std::string::npos) return false;
  std::string t = text.substr(a, b - a + 1);
  // strtoll reports overflow through errno but does not clear it, so an older ERANGE would refuse
  // a good number. The test of `*end` turns away trailing characters, as in "12abc" or "1.5".
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(t.c_str(), &end, 10);
  if (errno == ERANGE || end == t.c_str() || *end != '\0') return false;
  out = v;
  return true;
}

// Callers test a Check_ range before this, so only Clamp_ changes the number: with limits 0 to
// 100, 150 becomes 100. Min must not exceed Max, which std::clamp requires.
int64_t Limited(int64_t v, const TRange& r) {
  return r.OnBreach == TRange::Clamp_ ? std::clamp(v, r.Min, r.Max) : v;
}

// A range on the row takes precedence over the field's own, so a dialog can apply other limits
// than those StreamField passes on. The result is a reference, so `info` must outlive it.
const TRange& RowRange(const TFieldInfo& info) {
  return info.Row.Range ? *info.Row.Range : info.Range;
}

// The list entry of a stored value (-1: none).
int ComboIndex(const TFieldRow& row, int64_t value) {
  // Without a value list the stored number is itself the index. With the values 10, 20 and 40, a
  // stored 20 gives 1 and a stored 30 gives -1.
  if (row.Values.empty()) return (int)value;
  for (size_t i = 0; i < row.Values.size(); ++i)
    if (row.Values[i] == value) return (int)i;
  return -1;
}

// A typed whole number: untouched, it keeps the initial value exactly; otherwise it must parse
// and lie inside a Check range.
std::string ShowText(const TFieldRow& row, const TFieldValue& v) {
  // WholeValue calls this again on the initial value to see whether the text was edited. Show must
  // therefore give the same text for the same value each time, or an untouched row would count as
  // changed.
  return row.Show ? row.Show(v) : std::to_string(FieldInt(v));
}

bool WholeValue(const TFieldRow& row, const std::string& text, const TFieldValue& initial,
                const TRange& range, TFieldValue& out) {
  if (text == ShowText(row, initial)) {
    out = initial;
    return true;
  }
  // The row's parser replaces ParseWhole and may give a fraction, so the limits are compared as
  // floating-point numbers. `out` can already be overwritten when the range then refuses the
  // value.
  if (row.Parse) {
    if (!row.Parse(text, out)) return false;
    long double x = FieldFloat(out);
    return range.OnBreach != TRange::Check_ || (x >= range.Min && x <= range.Max);
  }
  int64_t v = 0;
  if (!ParseWhole(text, v)) return false;
  // Check_ refuses and Clamp_ adjusts: with limits 1 to 10, a typed 12 is turned away under the
  // first and becomes 10 under the second.
  if (range.OnBreach == TRange::Check_ && (v < range.Min || v > range.Max)) return false;
  out = Limited(v, range);
  return true;
}
}  // namespace

// ---- the row kinds ----
// One class per kind: the copy it edits, the editor it adds, the value it reads back.
namespace {
// Another alternative gives an empty text instead of the exception std::get would throw.
std::string Str(const TFieldValue& v) {
  auto* s = std::get_if<std::string>(&v);
  return s ? *s : std::string();
}

// Entries made at run time come first and are not translated; the fixed ones follow, translated. A
// row's value list is matched by position, so it must follow this joined order.
std::vector<std::string> Entries(const TFieldRow& row) {
  std::vector<std::string> items;
  if (row.ItemsAt) items = row.ItemsAt();
  for (auto item : row.Items) items.push_back(Translate(std::string(item)));
  return items;
}

// A whole number typed into an edit.
class TIntRow : public TFieldProp {
  // Handed to the editor in Add and read back in Value, so the row object has to live as long as
  // the sheet uses it. The same holds for the edited members of the other row classes.
  std::string text_;
  TProp& Add(TPropSheet& sheet, const std::string& caption) override {
    text_ = ShowText(RowInfo(), initial_);
    return sheet.AddEditProp(caption, text_, RowInfo().MaxLength, RowInfo().Width);
  }
  // The part number matters only where a row has two texts, as in TRangeRow.
  std::string Typed(int) const override { return text_; }
  bool Value(TFieldValue& out, TFieldValue&, std::string& refused) const override {
    // An untouched number keeps its value, even one a newer writer stored outside the range.
    if (WholeValue(RowInfo(), text_, initial_, RowRange(*info_), out)) return true;
    refused = text_;
    return false;
  }
};

// Hands a number, not a text, to the sheet, so there is nothing to parse or refuse here. The
// result is an Extended, whatever alternative the field held.
class TNumberRow : public TFieldProp {
  long double number_ = 0;
  TProp& Add(TPropSheet& sheet, const std::string& caption) override {
    number_ = FieldFloat(initial_);
    return sheet.AddNumberProp(caption, number_, RowInfo().Width, RowInfo().MaxLength);
  }
  bool Value(TFieldValue& out, TFieldValue&, std::string&) const override {
    out = (Extended)number_;
    return true;
  }
};

// Text, file and edit-combo rows: the text as it stands.
class TTextRow : public TFieldProp {
protected:
  std::string text_;
  TProp& Add(TPropSheet& sheet, const std::string& caption) override {
    text_ = Str(initial_);
    return sheet.AddEditProp(caption, text_, RowInfo().MaxLength, RowInfo().Width);
  }
  std::string Typed(int) const override { return text_; }
  // Nothing is checked, so an empty text is a valid result and `refused` stays as it was.
  bool Value(TFieldValue& out, TFieldValue&, std::string&) const override {
    out = text_;
    return true;
  }
};

// Only the editor differs from a text row. Value is inherited, so the path comes back as typed,
// without a test that the file exists.
class TFileRow : public TTextRow {
  TProp& Add(TPropSheet& sheet, const std::string& caption) override {
    const TFieldRow& row = RowInfo();
    text_ = Str(initial_);
    // FilterBy is called when the row is added, so the filter can depend on the state at that
    // moment; the fixed text serves rows without it.
    const std::string filter = row.FilterBy ? row.FilterBy() : std::string(row.Filter);
    if (row.Save)
      return sheet.AddSaveFileProp(caption, text_, row.MaxLength, row.Width, filter,
                                   std::string(row.DefaultExt));
    return sheet.AddFileProp(caption, text_, row.MaxLength, row.Width, filter,
                             std::string(row.DefaultExt));
  }
};

// The entries are suggestions: the result is the text and not an index, and Value does not compare
// it with the list.
class TEditComboRow : public TTextRow {
  TProp& Add(TPropSheet& sheet, const std::string& caption) override {
    text_ = Str(initial_);
    return sheet.AddEditComboProp(caption, text_, Entries(RowInfo()), RowInfo().Width);
  }
};

// Edits a text like its base class, but gives the sheet no length or width.
class TSyncRow : public TTextRow {
  TProp& Add(TPropSheet& sheet, const std::string& caption) override {
    text_ = Str(initial_);
    return sheet.AddSyncProp(caption, text_);
  }
};

class TCheckRow : public TFieldProp {
  bool checked_ = false;
  TProp& Add(TPropSheet& sheet, const std::string& caption) override {
    // Any nonzero number shows as checked, and the result is a bool. A stored 5 left checked
    // therefore comes back as true, which FieldInt turns into 1.
    checked_ = FieldInt(initial_) != 0;
    return sheet.AddCheckProp(caption, checked_);
  }
  bool Value(TFieldValue& out, TFieldValue&, std::string&) const override {
    out = checked_;
    return true;
  }
};

class TComboRow : public TFieldProp {
  int index_ = 0;
  TProp& Add(TPropSheet& sheet, const std::string& caption) override {
    const TFieldRow& row = RowInfo();
    // A stored value without an entry gives -1, so the row starts with nothing chosen.
    index_ = ComboIndex(row, FieldInt(initial_));
    if (row.Images)
      return sheet.AddImageComboProp(caption, index_, Entries(row), row.Width, *row.Images);
    return sheet.AddComboProp(caption, index_, Entries(row), row.Width);
  }
  bool Value(TFieldValue& out, TFieldValue&, std::string& refused) const override {
    const TFieldRow& row = RowInfo();
    // An index that did not move returns the initial value before any range test. A stored value
    // that has no entry is kept this way instead of being replaced by one from the list.
    if (index_ == ComboIndex(row, FieldInt(initial_))) {
      out = initial_;
      return true;
    }
    if (!row.Values.empty()) {
      // No entry chosen keeps the value.
      out = index_ < 0 || index_ >= (int)row.Values.size() ? initial_
                                                           : TFieldValue(row.Values[index_]);
      return true;
    }
    // Without a value list the index is the field's number, so the range applies to it directly.
    return InRange(index_, out, refused);
  }
  // Takes the number in 64 bits, as Limited and the limits do. A refusal reports the number as
  // text, because the row has no typed text to show.
  bool InRange(int64_t v, TFieldValue& out, std::string& refused) const {
    const TRange& range = RowRange(*info_);
    if (range.OnBreach == TRange::Check_ && (v < range.Min || v > range.Max)) {
      refused = std::to_string(v);
      return false;
    }
    out = Limited(v, range);
    return true;
  }
};

class TSpinRow : public TFieldProp {
  int value_ = 0;
  TProp& Add(TPropSheet& sheet, const std::string& caption) override {
    value_ = (int)FieldInt(initial_);
    // These limits go to the editor, while Value tests the result against RowRange; the two come
    // from different settings and can differ.
    return sheet.AddSpinProp(caption, value_, RowInfo().Min, RowInfo().Max, RowInfo().Width);
  }
  bool Value(TFieldValue& out, TFieldValue&, std::string& refused) const override {
    // Compared before the range test, so an unchanged number outside a Check_ range is not
    // refused.
    if (value_ == FieldInt(initial_)) {
      out = initial_;
      return true;
    }
    const TRange& range = RowRange(*info_);
    if (range.OnBreach == TRange::Check_ && (value_ < range.Min || value_ > range.Max)) {
      refused = std::to_string(value_);
      return false;
    }
    out = Limited(value_, range);
    return true;
  }
};

class TColourRow : public TFieldProp {
  TColor colour_ = 0;
  TProp& Add(TPropSheet& sheet, const std::string& caption) override {
    colour_ = (TColor)FieldInt(initial_);
    return sheet.AddColorProp(caption, colour_);
  }
  bool Value(TFieldValue& out, TFieldValue&, std::string&) const override {
    // Widened to int64_t, the alternative FieldValueAs gives for a colour.
    out = (int64_t)colour_;
    return true;
  }
};

class TMemoRow : public TFieldProp {
  std::vector<std::string> lines_;
  TProp& Add(TPropSheet& sheet, const std::string& caption) override {
    // A value of another alternative leaves the memo empty.
    if (auto* l = std::get_if<std::vector<std::string>>(&initial_)) lines_ = *l;
    return sheet.AddMemoProp(caption, lines_, RowInfo().Width, RowInfo().Height);
  }
  bool Value(TFieldValue& out, TFieldValue&, std::string&) const override {
    out = lines_;
    return true;
  }
};

// Two numbers: whole ones, or decimal texts for floating fields.
class TRangeRow : public TFieldProp {
  // The shown texts stay as first displayed, so that DecimalValue can tell an edited number from
  // an untouched one. The whole-number path does not need them, as WholeValue builds the first
  // text again.
  std::string text_, text2_, shown_, shown2_;
  // Show decides how the numbers are displayed and Parse how they are read, independently of each
  // other. A floating-point field with its own parser is therefore read through WholeValue.
  bool Decimal() const { return !RowInfo().Parse && Floating(*info_, initial_); }
  TProp& Add(TPropSheet& sheet, const std::string& caption) override {
    if (!RowInfo().Show && Floating(*info_, initial_)) {
      text_ = ValueToText((Extended)FieldFloat(initial_));
      text2_ = ValueToText((Extended)FieldFloat(initial2_));
    } else {
      text_ = ShowText(RowInfo(), initial_);
      text2_ = ShowText(RowInfo(), initial2_);
    }
    shown_ = text_;
    shown2_ = text2_;
    return sheet.AddRangeProp(caption, text_, text2_);
  }
  std::string Typed(int part) const override { return part == 0 ? text_ : text2_; }
  bool Value(TFieldValue& out, TFieldValue& out2, std::string& refused) const override {
    if (Decimal()) {
      if (!DecimalValue(text_, shown_, initial_, out)) {
        refused = text_;
        return false;
      }
      if (!DecimalValue(text2_, shown2_, initial2_, out2)) {
        refused = text2_;
        return false;
      }
      return true;
    }
    const TRange& range = RowRange(*info_);
    // The second number belongs to the partner field and obeys that field's range; without a
    // partner both use the first one's.
    const TRange& upper = partner_ ? RowRange(*partner_) : range;
    if (!WholeValue(RowInfo(), text_, initial_, range, out)) {
      refused = text_;
      return false;
    }
    // When this one is refused, `out` already holds the first number, so both results count only
    // if the method returns true.
    if (!WholeValue(RowInfo(), text2_, initial2_, upper, out2)) {
      refused = text2_;
      return false;
    }
    return true;
  }
};

// A number text that must stay a number once changed.
class TDecimalRow : public TFieldProp {
  std::string text_, shown_;
  TProp& Add(TPropSheet& sheet, const std::string& caption) override {
    // Both texts start equal and the editor gets only `text_`, so a difference between them means
    // the user typed.
    text_ = shown_ = ValueToText((Extended)FieldFloat(initial_));
    return sheet.AddEditProp(caption, text_, RowInfo().MaxLength, RowInfo().Width);
  }
  std::string Typed(int) const override { return text_; }
  bool Value(TFieldValue& out, TFieldValue&, std::string& refused) const override {
    if (DecimalValue(text_, shown_, initial_, out)) return true;
    refused = text_;
    return false;
  }
};

// Shows the low 16 bits only. An initial 0x12345 appears as "2345" and, left untouched, comes back
// as the whole 0x12345; an edited text gives a 16-bit value.
class THexRow : public TFieldProp {
  std::string text_, shown_;
  TProp& Add(TPropSheet& sheet, const std::string& caption) override {
    text_ = shown_ = Hex4((uint16_t)FieldInt(initial_));
    return sheet.AddEditProp(caption, text_, RowInfo().MaxLength, RowInfo().Width);
  }
  std::string Typed(int) const override { return text_; }
  bool Value(TFieldValue& out, TFieldValue&, std::string&) const override {
    out = text_ == shown_ ? initial_ : TFieldValue((int64_t)HexToWord(text_));
    return true;
  }
};

// One row edits two fields: the name is the first value and the size the second.
class TFontRow : public TFieldProp {
  std::string name_;
  int size_ = 0;
  TProp& Add(TPropSheet& sheet, const std::string& caption) override {
    name_ = Str(initial_);
    size_ = (int)FieldInt(initial2_);
    return sheet.AddFontNameProp(caption, name_, size_);
  }
  bool Value(TFieldValue& out, TFieldValue& out2, std::string&) const override {
    out = name_;
    // An unchanged size returns the initial value itself. A stored 8.5 is edited as 8, and if it
    // stays 8 the result is still 8.5.
    out2 = size_ == FieldInt(initial2_) ? initial2_ : TFieldValue((int64_t)size_);
    return true;
  }
};

// The style is edited as one byte and widened to int64_t on the way back, to suit the integer
// kinds.
class TFontStyleRow : public TFieldProp {
  uint8_t style_ = 0;
  TProp& Add(TPropSheet& sheet, const std::string& caption) override {
    style_ = (uint8_t)FieldInt(initial_);
    return sheet.AddFontStyleProp(caption, style_);
  }
  bool Value(TFieldValue& out, TFieldValue&, std::string&) const override {
    out = (int64_t)style_;
    return true;
  }
};

class TFormatRow : public TFieldProp {
  TFormat format_;
  TProp& Add(TPropSheet& sheet, const std::string& caption) override {
    if (auto* f = std::get_if<TFormat>(&initial_)) format_ = *f;
    return sheet.AddFormatProp(caption, format_);
  }
  bool Value(TFieldValue& out, TFieldValue&, std::string&) const override {
    out = format_;
    return true;
  }
};

// Two text fields share this row, the prefix as first value and the suffix as second. Both are
// returned unchecked, so either may be empty.
class TFrameRow : public TFieldProp {
  std::string prefix_, suffix_;
  TProp& Add(TPropSheet& sheet, const std::string& caption) override {
    prefix_ = Str(initial_);
    suffix_ = Str(initial2_);
    return sheet.AddFrameProp(caption, prefix_, suffix_);
  }
  bool Value(TFieldValue& out, TFieldValue& out2, std::string&) const override {
    out = prefix_;
    out2 = suffix_;
    return true;
  }
};

// Edits and returns a double even if the field holds an Extended; FieldValueAs widens it again for
// streaming.
class TDayTimeRow : public TFieldProp {
  double day_ = 0;
  TProp& Add(TPropSheet& sheet, const std::string& caption) override {
    day_ = (double)FieldFloat(initial_);
    return sheet.AddDayTimeProp(caption, day_);
  }
  bool Value(TFieldValue& out, TFieldValue&, std::string&) const override {
    out = day_;  // whole seconds, as the row writes it
    return true;
  }
};

// The field stores the hotkey packed in one integer, so it is unpacked for the editor and packed
// again for the result. An unedited hotkey gives the same number as long as bits 24 to 31 are
// clear, since these are not carried.
class THotkeyRow : public TFieldProp {
  THotkey hotkey_;
  TProp& Add(TPropSheet& sheet, const std::string& caption) override {
    SetHotkeyFromField(hotkey_, FieldInt(initial_));
    return sheet.AddHotkeyProp(caption, hotkey_, nullptr);
  }
  bool Value(TFieldValue& out, TFieldValue&, std::string&) const override {
    out = HotkeyFieldValue(hotkey_);
    return true;
  }
};

// Gives each row class a plain function with the same signature, which the constexpr table needs.
// Row classes must be default-constructible; Make fills in the shared members afterwards.
template <class R>
std::unique_ptr<TFieldProp> MakeRow() {
  return std::make_unique<R>();
}

// Every row kind and the class that is it.
constexpr std::pair<TRowKind, std::unique_ptr<TFieldProp> (*)()> kRowKinds[] = {
    {TRowKind::Int, &MakeRow<TIntRow>},         {TRowKind::Number, &MakeRow<TNumberRow>},
    {TRowKind::Text, &MakeRow<TTextRow>},       {TRowKind::Check, &MakeRow<TCheckRow>},
    {TRowKind::Combo, &MakeRow<TComboRow>},     {TRowKind::Spin, &MakeRow<TSpinRow>},
    {TRowKind::Colour, &MakeRow<TColourRow>},   {TRowKind::Memo, &MakeRow<TMemoRow>},
    {TRowKind::File, &MakeRow<TFileRow>},       {TRowKind::Range, &MakeRow<TRangeRow>},
    {TRowKind::Decimal, &MakeRow<TDecimalRow>}, {TRowKind::Hex, &MakeRow<THexRow>},
    {TRowKind::Font, &MakeRow<TFontRow>},       {TRowKind::FontStyle, &MakeRow<TFontStyleRow>},
    {TRowKind::Format, &MakeRow<TFormatRow>},   {TRowKind::Sync, &MakeRow<TSyncRow>},
    {TRowKind::Frame, &MakeRow<TFrameRow>},     {TRowKind::EditCombo, &MakeRow<TEditComboRow>},
    {TRowKind::DayTime, &MakeRow<TDayTimeRow>}, {TRowKind::Hotkey, &MakeRow<THotkeyRow>},
};
}  // namespace

// Creates the row without touching a sheet. `info` and `partner` are kept as pointers and must
// outlive the row; `partner` may be null. The second initial value matters only to rows that edit
// two fields.
std::unique_ptr<TFieldProp> TFieldProp::Make(const TFieldInfo& info, const TFieldInfo* partner,
                                             TFieldValue initial, TFieldValue initial2) {
  for (const auto& [kind, make] : kRowKinds)
    if (kind == info.Row.Kind) {
      std::unique_ptr<TFieldProp> row = make();
      row->info_ = &info;
      row->partner_ = partner;
      row->initial_ = std::move(initial);
      row->initial2_ = std::move(initial2);
      return row;
    }
  // Reached when the field's row kind is not in the table. It throws, so callers need no null
  // test.
  throw std::logic_error("field " + std::string(info.Name) + " has no dialog row");
}

TProp& TFieldProp::AddTo(TPropSheet& sheet) {
  // Built when the row is added, so the translation is the one in force at that moment. It is
  // stored first because Add is given the stored text.
  caption_ = ::Caption(RowInfo());
  TProp& added = Add(sheet, caption_);
  const TRange& range = RowRange(*info_);
  // A mapped combo's entries stand for listed values, not for numbers of the range.
  const bool mapped = RowInfo().Kind == TRowKind::Combo && !RowInfo().Values.empty();
  // Only a range that acts on breach is announced to the sheet's row; under other settings
  // BoundRange stays as Add left it.
  if (!mapped && (range.OnBreach == TRange::Clamp_ || range.OnBreach == TRange::Check_))
    added.BoundRange = std::make_pair(range.Min, range.Max);
  // A plain pointer to the row the sheet returned, usable only while that row exists.
  row_ = &added;
  return added;
}

// Returns false in every case, so a failed check can report the text and return in one statement.
bool RejectNumberText(const std::string& caption, const std::string& text) {
  std::string quoted = "\"" + text + "\"";
  // The accented letters are written as Windows-1252 bytes, as the prompts expect. A hex escape
  // takes in all hex digits that follow it, so a text with a letter from a to f right after one
  // has to be split there.
  ShowUserError(std::string(ByLanguage("Der Wert ", "The value ", "La valeur ")) + quoted +
                ByLanguage(" f\xFCr \"", " for \"", " pour \"") + caption +
                ByLanguage("\" ist keine Zahl. Es wurde nichts ge\xE4ndert.",
                           "\" is not a number. Nothing was changed.",
                           "\" n'est pas un nombre. Rien n'a \xE9t\xE9 modifi\xE9."));
  return false;
}

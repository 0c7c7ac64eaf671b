#include "services/FieldBinding.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "services/Helpers.h"
#include "services/Translate.h"
#include "services/Desktop.h"

int64_t FieldInt(const TFieldValue& v) {
  return std::visit(
      [](const auto& x) -> int64_t {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, int64_t>) return x;
        else if constexpr (std::is_same_v<T, bool>) return x ? 1 : 0;
        else if constexpr (std::is_floating_point_v<T>) {
          // Saturate: a value beyond the 64-bit range holds at its end, NaN gives 0.
          if (!(x == x)) return 0;
          if (x >= 9.2e18L) return INT64_MAX;
          if (x <= -9.2e18L) return INT64_MIN;
          return (int64_t)x;
        } else return 0;
      },
      v);
}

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

int64_t HotkeyFieldValue(const THotkey& hotkey) {
  return (int64_t)hotkey.Key | (int64_t)hotkey.Shift << 16 | (int64_t)(uint64_t)(uint32_t)hotkey.Action << 32;
}

void SetHotkeyFromField(THotkey& hotkey, int64_t value) {
  hotkey.Key = (uint16_t)(value & 0xFFFF);
  hotkey.Shift = (TShiftState)(value >> 16 & 0xFF);
  hotkey.Action = (int32_t)(uint32_t)((uint64_t)value >> 32);
}

TFieldValue FieldValueAs(TStreamKind kind, const TFieldValue& v) {
  switch (kind) {
    case TStreamKind::Integer:
    case TStreamKind::RawByte:
    case TStreamKind::RawInt16:
    case TStreamKind::RawInt32:
    case TStreamKind::RawColour:
      return FieldInt(v);
    case TStreamKind::Boolean:
    case TStreamKind::RawBool:
      if (auto* b = std::get_if<bool>(&v)) return *b;
      return FieldInt(v) != 0;
    case TStreamKind::Float:
    case TStreamKind::RawExtended:
      return (Extended)FieldFloat(v);
    case TStreamKind::RawDouble:
    case TStreamKind::RawReal48:
      return (double)FieldFloat(v);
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
    case TStreamKind::None:
      return v;
  }
  return v;
}

void StreamField(TRecordFields& f, const TFieldInfo& info, TFieldValue& value) {
  TFieldValue v = FieldValueAs(info.Kind, value);
  const std::string_view name = info.Name;
  auto asInt = [&]() -> int64_t& { return std::get<int64_t>(v); };
  switch (info.Kind) {
    case TStreamKind::Integer: {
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
      f.Part(name, [&] {
        if (f.Writing()) format.SaveToStream(f.Writer());
        if (f.Reading()) format.LoadFromStream(f.Reader());
      });
      break;
    }
    case TStreamKind::None: return;
  }
  value = std::move(v);
}

// ---- staged values ----

const TFieldValue* TStagedFields::Find(std::string_view name) const {
  for (const auto& [n, v] : values_)
    if (n == name) return &v;
  return nullptr;
}

TFieldValue* TStagedFields::Find(std::string_view name) {
  for (auto& [n, v] : values_)
    if (n == name) return &v;
  return nullptr;
}

void TStagedFields::Set(std::string_view name, TFieldValue v) {
  if (TFieldValue* old = Find(name))
    *old = std::move(v);
  else
    Put(name, std::move(v));
}

int64_t TStagedFields::Int(std::string_view name, int64_t fallback) const {
  const TFieldValue* v = Find(name);
  return v ? FieldInt(*v) : fallback;
}

// ---- dialog rows ----

namespace {
// Blanks after a caption key are kept after its translation (captions told apart by them); the
// suffix follows as it stands.
std::string Caption(const TFieldRow& row) {
  if (row.CaptionBy) return row.CaptionBy().append(row.Suffix);
  std::string c;
  if (!row.TranslateCaption) {
    c = std::string(row.Caption);
  } else {
    std::string_view key = row.Caption;
    size_t end = key.find_last_not_of(' ');
    size_t blanks = end == std::string_view::npos ? 0 : key.size() - end - 1;
    c = Translate(std::string(key.substr(0, key.size() - blanks))) + std::string(blanks, ' ');
  }
  return c.append(row.Suffix);
}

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
    case TStreamKind::None:
      return std::holds_alternative<Extended>(v) || std::holds_alternative<double>(v);
    default: return false;
  }
}

bool ParseWhole(const std::string& text, int64_t& out) {
  size_t a = text.find_first_not_of(" \t");
  size_t b = text.find_last_not_of(" \t");
  if (a == std::string::npos) return false;
  std::string t = text.substr(a, b - a + 1);
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(t.c_str(), &end, 10);
  if (errno == ERANGE || end == t.c_str() || *end != '\0') return false;
  out = v;
  return true;
}

int64_t Limited(int64_t v, const TRange& r) {
  return r.OnBreach == TRange::Clamp_ ? std::clamp(v, r.Min, r.Max) : v;
}

const TRange& RowRange(const TFieldInfo& info) { return info.Row.Range ? *info.Row.Range : info.Range; }

// The list entry of a stored value (-1: none).
int ComboIndex(const TFieldRow& row, int64_t value) {
  if (row.Values.empty()) return (int)value;
  for (size_t i = 0; i < row.Values.size(); ++i)
    if (row.Values[i] == value) return (int)i;
  return -1;
}

// A typed whole number: untouched, it keeps the initial value exactly; otherwise it must parse
// and lie inside a Check range.
std::string ShowText(const TFieldRow& row, const TFieldValue& v) {
  return row.Show ? row.Show(v) : std::to_string(FieldInt(v));
}

bool WholeValue(const TFieldRow& row, const std::string& text, const TFieldValue& initial,
                const TRange& range, TFieldValue& out) {
  if (text == ShowText(row, initial)) {
    out = initial;
    return true;
  }
  if (row.Parse) {
    if (!row.Parse(text, out)) return false;
    long double x = FieldFloat(out);
    return range.OnBreach != TRange::Check_ || (x >= range.Min && x <= range.Max);
  }
  int64_t v = 0;
  if (!ParseWhole(text, v)) return false;
  if (range.OnBreach == TRange::Check_ && (v < range.Min || v > range.Max)) return false;
  out = Limited(v, range);
  return true;
}
}  // namespace

TProp& AddFieldRow(TPropSheet& sheet, TRowStage& stage) {
  const TFieldInfo& info = *stage.Info;
  const TFieldRow& row = info.Row;
  const std::string caption = Caption(row);
  stage.Caption = caption;
  TProp* added = nullptr;
  switch (row.Kind) {
    case TRowKind::Int:
      stage.Text = ShowText(row, stage.Initial);
      added = &sheet.AddEditProp(caption, stage.Text, row.MaxLength, row.Width);
      break;
    case TRowKind::Number:
      stage.Number = FieldFloat(stage.Initial);
      added = &sheet.AddNumberProp(caption, stage.Number, row.Width, row.MaxLength);
      break;
    case TRowKind::Text:
      if (auto* s = std::get_if<std::string>(&stage.Initial)) stage.Text = *s;
      added = &sheet.AddEditProp(caption, stage.Text, row.MaxLength, row.Width);
      break;
    case TRowKind::Check:
      stage.Checked = FieldInt(stage.Initial) != 0;
      added = &sheet.AddCheckProp(caption, stage.Checked);
      break;
    case TRowKind::Combo: {
      stage.Index = ComboIndex(row, FieldInt(stage.Initial));
      std::vector<std::string> items;
      if (row.ItemsAt) items = row.ItemsAt();
      for (auto item : row.Items) items.push_back(Translate(std::string(item)));
      if (row.Images)
        added = &sheet.AddImageComboProp(caption, stage.Index, std::move(items), row.Width, *row.Images);
      else
        added = &sheet.AddComboProp(caption, stage.Index, std::move(items), row.Width);
      break;
    }
    case TRowKind::File: {
      if (auto* s = std::get_if<std::string>(&stage.Initial)) stage.Text = *s;
      const std::string filter = row.FilterBy ? row.FilterBy() : std::string(row.Filter);
      if (row.Save)
        added = &sheet.AddSaveFileProp(caption, stage.Text, row.MaxLength, row.Width, filter,
                                       std::string(row.DefaultExt));
      else
        added = &sheet.AddFileProp(caption, stage.Text, row.MaxLength, row.Width, filter,
                                   std::string(row.DefaultExt));
      break;
    }
    case TRowKind::EditCombo: {
      if (auto* s = std::get_if<std::string>(&stage.Initial)) stage.Text = *s;
      std::vector<std::string> items;
      if (row.ItemsAt) items = row.ItemsAt();
      for (auto item : row.Items) items.push_back(Translate(std::string(item)));
      added = &sheet.AddEditComboProp(caption, stage.Text, std::move(items), row.Width);
      break;
    }
    case TRowKind::DayTime:
      stage.Day = (double)FieldFloat(stage.Initial);
      added = &sheet.AddDayTimeProp(caption, stage.Day);
      break;
    case TRowKind::Hotkey:
      SetHotkeyFromField(stage.Hotkey, FieldInt(stage.Initial));
      added = &sheet.AddHotkeyProp(caption, stage.Hotkey, nullptr);
      break;
    case TRowKind::Range:
      if (!row.Show && Floating(info, stage.Initial)) {
        stage.Text = ValueToText((Extended)FieldFloat(stage.Initial));
        stage.Text2 = ValueToText((Extended)FieldFloat(stage.Initial2));
      } else {
        stage.Text = ShowText(row, stage.Initial);
        stage.Text2 = ShowText(row, stage.Initial2);
      }
      stage.Shown = stage.Text;
      stage.Shown2 = stage.Text2;
      added = &sheet.AddRangeProp(caption, stage.Text, stage.Text2);
      break;
    case TRowKind::Decimal:
      stage.Text = stage.Shown = ValueToText((Extended)FieldFloat(stage.Initial));
      added = &sheet.AddEditProp(caption, stage.Text, row.MaxLength, row.Width);
      break;
    case TRowKind::Hex:
      stage.Text = stage.Shown = Hex4((uint16_t)FieldInt(stage.Initial));
      added = &sheet.AddEditProp(caption, stage.Text, row.MaxLength, row.Width);
      break;
    case TRowKind::Font:
      if (auto* s = std::get_if<std::string>(&stage.Initial)) stage.Text = *s;
      stage.Size = (int)FieldInt(stage.Initial2);
      added = &sheet.AddFontNameProp(caption, stage.Text, stage.Size);
      break;
    case TRowKind::FontStyle:
      stage.Style = (uint8_t)FieldInt(stage.Initial);
      added = &sheet.AddFontStyleProp(caption, stage.Style);
      break;
    case TRowKind::Format:
      if (auto* f = std::get_if<TFormat>(&stage.Initial)) stage.Format = *f;
      added = &sheet.AddFormatProp(caption, stage.Format);
      break;
    case TRowKind::Sync:
      if (auto* s = std::get_if<std::string>(&stage.Initial)) stage.Text = *s;
      added = &sheet.AddSyncProp(caption, stage.Text);
      break;
    case TRowKind::Frame:
      if (auto* s = std::get_if<std::string>(&stage.Initial)) stage.Text = *s;
      if (auto* s = std::get_if<std::string>(&stage.Initial2)) stage.Text2 = *s;
      added = &sheet.AddFrameProp(caption, stage.Text, stage.Text2);
      break;
    case TRowKind::Spin:
      stage.Index = (int)FieldInt(stage.Initial);
      added = &sheet.AddSpinProp(caption, stage.Index, row.Min, row.Max, row.Width);
      break;
    case TRowKind::Colour:
      stage.Colour = (TColor)FieldInt(stage.Initial);
      added = &sheet.AddColorProp(caption, stage.Colour);
      break;
    case TRowKind::Memo:
      if (auto* l = std::get_if<std::vector<std::string>>(&stage.Initial)) stage.Lines = *l;
      added = &sheet.AddMemoProp(caption, stage.Lines, row.Width, row.Height);
      break;
    case TRowKind::None:
      throw std::logic_error("field " + std::string(info.Name) + " has no dialog row");
  }
  const TRange& range = RowRange(info);
  // A mapped combo's entries stand for listed values, not for numbers of the range.
  const bool mapped = row.Kind == TRowKind::Combo && !row.Values.empty();
  if (!mapped && (range.OnBreach == TRange::Clamp_ || range.OnBreach == TRange::Check_))
    added->BoundRange = std::make_pair(range.Min, range.Max);
  stage.Row = added;
  return *added;
}

bool RowValue(const TRowStage& stage, TFieldValue& out, std::string& refused) {
  TFieldValue unused;
  return RowValue(stage, out, unused, refused);
}

bool RowValue(const TRowStage& stage, TFieldValue& out, TFieldValue& out2, std::string& refused) {
  const TFieldInfo& info = *stage.Info;
  const TRange& range = RowRange(info);
  auto inRange = [&](int64_t v) {
    return range.OnBreach != TRange::Check_ || (v >= range.Min && v <= range.Max);
  };
  switch (info.Row.Kind) {
    case TRowKind::Int:
      // An untouched number keeps its value, even one a newer writer stored outside the range.
      if (!WholeValue(info.Row, stage.Text, stage.Initial, range, out)) {
        refused = stage.Text;
        return false;
      }
      return true;
    case TRowKind::Range: {
      if (!info.Row.Parse && Floating(info, stage.Initial)) {
        if (!DecimalValue(stage.Text, stage.Shown, stage.Initial, out)) {
          refused = stage.Text;
          return false;
        }
        if (!DecimalValue(stage.Text2, stage.Shown2, stage.Initial2, out2)) {
          refused = stage.Text2;
          return false;
        }
        return true;
      }
      const TRange& upper = stage.Partner ? RowRange(*stage.Partner) : range;
      if (!WholeValue(info.Row, stage.Text, stage.Initial, range, out)) {
        refused = stage.Text;
        return false;
      }
      if (!WholeValue(info.Row, stage.Text2, stage.Initial2, upper, out2)) {
        refused = stage.Text2;
        return false;
      }
      return true;
    }
    case TRowKind::Number: out = (Extended)stage.Number; return true;
    case TRowKind::Decimal:
      if (!DecimalValue(stage.Text, stage.Shown, stage.Initial, out)) {
        refused = stage.Text;
        return false;
      }
      return true;
    case TRowKind::Hex:
      if (stage.Text == stage.Shown) {
        out = stage.Initial;
        return true;
      }
      out = (int64_t)HexToWord(stage.Text);
      return true;
    case TRowKind::Text:
    case TRowKind::EditCombo:
    case TRowKind::File: out = stage.Text; return true;
    case TRowKind::DayTime: out = stage.Day; return true;
    case TRowKind::Hotkey: out = HotkeyFieldValue(stage.Hotkey); return true;  // whole seconds, as the row writes it
    case TRowKind::Check: out = stage.Checked; return true;
    case TRowKind::Combo: {
      int initial = ComboIndex(info.Row, FieldInt(stage.Initial));
      if (stage.Index == initial) {
        out = stage.Initial;
        return true;
      }
      if (!info.Row.Values.empty()) {
        // No entry chosen keeps the value.
        if (stage.Index < 0 || stage.Index >= (int)info.Row.Values.size()) {
          out = stage.Initial;
          return true;
        }
        out = info.Row.Values[stage.Index];
        return true;
      }
      int64_t v = stage.Index;
      if (!inRange(v)) {
        refused = std::to_string(v);
        return false;
      }
      out = Limited(v, range);
      return true;
    }
    case TRowKind::Spin: {
      int64_t v = stage.Index;
      if (v == FieldInt(stage.Initial)) {
        out = stage.Initial;
        return true;
      }
      if (!inRange(v)) {
        refused = std::to_string(v);
        return false;
      }
      out = Limited(v, range);
      return true;
    }
    case TRowKind::Colour: out = (int64_t)stage.Colour; return true;
    case TRowKind::Memo: out = stage.Lines; return true;
    case TRowKind::Font:
      out = stage.Text;
      out2 = stage.Size == FieldInt(stage.Initial2) ? stage.Initial2 : TFieldValue((int64_t)stage.Size);
      return true;
    case TRowKind::FontStyle: out = (int64_t)stage.Style; return true;
    case TRowKind::Format: out = stage.Format; return true;
    case TRowKind::Sync: out = stage.Text; return true;
    case TRowKind::Frame:
      out = stage.Text;
      out2 = stage.Text2;
      return true;
    case TRowKind::None: break;
  }
  out = stage.Initial;
  return true;
}

bool RejectNumberText(const std::string& caption, const std::string& text) {
  std::string quoted = "\"" + text + "\"";
  ShowUserError(std::string(ByLanguage("Der Wert ", "The value ", "La valeur ")) + quoted +
                ByLanguage(" f\xFCr \"", " for \"", " pour \"") + caption +
                ByLanguage("\" ist keine Zahl. Es wurde nichts ge\xE4ndert.",
                           "\" is not a number. Nothing was changed.",
                           "\" n'est pas un nombre. Rien n'a \xE9t\xE9 modifi\xE9."));
  return false;
}

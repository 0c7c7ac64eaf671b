/*
 * Holds the state behind the number format dialog and derives from it which controls are enabled
 * and what the two range examples read. LoadFormat fills the model from a TFormat, the choose, set
 * and edit calls change it, and StoreFormat writes it back. The enabling rules and the examples
 * ask Notation(), so the option bits are the one record of the choice. The label texts depend on
 * the program language alone. The reduced form works on the same model but strips prefix, suffix
 * and plus sign before it builds an example.
 */
#include "services/FormatDlgModel.h"

#include <algorithm>

#include "services/Translate.h"

namespace {

using O = TFormatOption;
// NoZero is left out because it modifies a notation: ChooseNotation can clear this whole list and
// the modifier survives.
constexpr O kNotations[] = {O::Fixed, O::Float, O::Expo, O::Binary, O::Hexadecimal, O::Unformatted};

// "0,001" style: `count` zeros whose last one is a "1".
std::string SmallestDigits(int count) {
  // Without this guard a count of 0 would turn into a huge size_t. A count of 3 gives "001".
  if (count <= 0) return {};
  return std::string(size_t(count - 1), '0') + "1";
}

}  // namespace

void TDlgSpin::Load(int v) {
  Value = std::clamp(v, Min, Max);
  Exact = v;
}

void TDlgSpin::Edit(int v) {
  Value = std::clamp(v, Min, Max);
  // From here on Result() returns the clamped Value instead of the number that was loaded.
  Exact.reset();
}

TFormatDlgModel::TFormatDlgModel() = default;

void TFormatDlgModel::ChooseNotation(TFormatOption notation) {
  for (O o : kNotations) Options.Exclude(o);
  Options.Include(notation);
}

std::optional<TFormatOption> TFormatDlgModel::Notation() const {
  // Same precedence as the number text itself.
  for (O o : {O::Unformatted, O::Expo, O::Fixed, O::Float, O::Hexadecimal, O::Binary})
    if (Options.Has(o)) return o;
  return std::nullopt;
}

void TFormatDlgModel::SetZero(bool on) {
  Zero = on;
  Options.Set(O::NoZero, Zero);
}

void TFormatDlgModel::SetPlus(bool on) {
  Plus = on;
  Options.Set(O::NoZero, Zero);
}

bool TFormatDlgModel::ZeroEnabled() const {
  auto n = Notation();
  // With no notation chosen the control stays enabled too; DigitsEnabled follows the same rule.
  return !n || *n == O::Fixed;
}

bool TFormatDlgModel::DigitsEnabled() const { return ZeroEnabled(); }

bool TFormatDlgModel::StellenEnabled() const {
  auto n = Notation();
  return !n || (*n != O::Fixed && *n != O::Unformatted);
}

bool TFormatDlgModel::PlusEnabled() const {
  auto n = Notation();
  // Here a missing notation means disabled, unlike in the other enabling rules.
  return n && (*n == O::Fixed || *n == O::Float || *n == O::Expo);
}

static std::string Example(const TFormatDlgModel& m, bool max) {
  auto n = m.Notation();
  if (!n) return {};
  // At most ten characters of the prefix are shown, while the suffix is appended in full.
  std::string p = m.Prefix.substr(0, 10);
  // The plus box affects both examples: the maximum gets "+", the minimum "-".
  if (m.Plus && m.PlusEnabled()) p += max ? "+" : "-";
  // The examples use the shown values, not the remembered exact ones, so their lengths stay within
  // the spin ranges.
  int st = m.Stellen.Value, v = m.VK.Value, k = m.NK.Value;
  std::string s;
  switch (*n) {
    case O::Unformatted: s = p + "\"String\""; break;
    case O::Expo:
      // Stellen 4 gives 0,001E-99 and 9,999E+99. The spin starts at 2, so st - 1 stays positive.
      s = max ? p + "9," + std::string(size_t(st - 1), '9') + "E+99"
              : p + "0," + SmallestDigits(st - 1) + "E-99";
      break;
    case O::Float:
      s = max ? p + std::string(size_t(st), '9') : p + "0," + SmallestDigits(st - 1);
      break;
    case O::Fixed:
      // VK 4 and NK 2 give 9999,99 as maximum and 0000,01 as minimum, or 0,01 with NoZero. NK 0
      // drops the comma.
      if (max)
        s = p + std::string(size_t(v), '9') + (k > 0 ? "," + std::string(size_t(k), '9') : "");
      else
        s = p + (m.Options.Has(O::NoZero) ? std::string("0") : std::string(size_t(v), '0')) +
            (k > 0 ? "," + SmallestDigits(k) : "");
      break;
    case O::Hexadecimal: s = p + std::string(size_t(st), max ? 'F' : '0'); break;
    case O::Binary: s = p + std::string(size_t(st), max ? '1' : '0'); break;
    default: break;
  }
  return s + m.Suffix;
}

std::string TFormatDlgModel::MinExample() const { return Example(*this, false); }
std::string TFormatDlgModel::MaxExample() const { return Example(*this, true); }

void TFormatDlgModel::LoadFormat(const TFormat& f) {
  Options = f.Options;
  // TFormat has one Digits field: it goes to VK for Fixed and to Stellen for the notations below.
  // Spins of a notation that is not set keep their values.
  if (f.Options.Has(O::Fixed)) {
    VK.Load(f.Digits);
    NK.Load(f.Decimals);
  }
  if (f.Options.Has(O::Float) || f.Options.Has(O::Hexadecimal) || f.Options.Has(O::Binary) ||
      f.Options.Has(O::Expo))
    Stellen.Load(f.Digits);
  Plus = f.ShowPlus;
  Prefix = f.Prefix;
  Suffix = f.Suffix;
  // The dialog keeps one notation; of several (a broken record) it is the one the number text
  // uses.
  if (auto n = Notation()) ChooseNotation(*n);
  // Read after the reduction to one notation, which leaves NoZero alone.
  Zero = Options.Has(O::NoZero);
}

void TFormatDlgModel::StoreFormat(TFormat& f) const {
  f.Options = Options;
  // Result() hands back an unedited number unchanged: Digits 20 shows as 12 in the spin but is
  // stored as 20. Decimals is written for Fixed only.
  if (Options.Has(O::Fixed)) {
    f.Digits = VK.Result();
    f.Decimals = NK.Result();
  }
  if (Options.Has(O::Float) || Options.Has(O::Hexadecimal) || Options.Has(O::Binary) ||
      Options.Has(O::Expo))
    f.Digits = Stellen.Result();
  f.ShowPlus = Plus;
  f.Prefix = Prefix;
  f.Suffix = Suffix;
}

TFormatDlgTexts FormatDlgTexts() {
  // The initialisers follow the field order of the struct. Literals are split after some \x
  // escapes because a following letter such as "c" would be read as another hex digit.
  TFormatDlgTexts t{"Format",
                    "Format",
                    "Komma &fest:",
                    "&Fliesskomma:",
                    "&Hex:",
                    "&Bin:",
                    "&Exp:",
                    "&Unformatiert/$String",
                    "Vorkomma",
                    "Nachkomma",
                    "Stellen",
                    "f\xFChrende &Nullen unterdr\xFC"
                    "cken",
                    "&Pluszeichen anzeigen",
                    "Formatbeispiele",
                    "Min.",
                    "Max.",
                    "Datenrahmen",
                    "Prefix:",
                    "Suffix:",
                    "&OK",
                    "&Abbrechen"};
  // Fields not assigned in a branch keep the text from the list above, such as HexBtn.
  if (ProgramSettings().CurrentLanguage == 1) {
    t.Cancel = "&Cancel";
    t.FixedBtn = "&Fixed:";
    t.FloatBtn = "F&loat:";
    t.UnformBtn = "&Unformated/$String";
    t.Zero = "Suppress leading zero";
    t.StellenLabel = t.VKLabel = t.NKLabel = "Digits";
    t.Plus = "Add \xB4+\xB4 to positive values";
    t.FrameGroup = "Data frame";
    t.ExamplesGroup = "Format examples";
  } else if (ProgramSettings().CurrentLanguage == 2) {
    t.Cancel = "&Annuler";
    t.FixedBtn = "&Fixe:";
    t.FloatBtn = "F&lottante:";
    t.UnformBtn = "&Unformated/$String";
    t.Zero =
        "Suppression z\xE9ro d\xB4"
        "ent\xEAte";
    t.StellenLabel = t.VKLabel = t.NKLabel = "Digits";
    t.Plus = "Ajouter \xB4+\xB4 aux valeurs positives";
    t.FrameGroup = "Trame";
    t.ExamplesGroup = "Exemples de format";
    t.PrefixLabel =
        "Pr\xE9"
        "fixe";
    t.SuffixLabel = "Suffixe";
  }
  return t;
}

TFormat_DlgTexts Format_DlgTexts() {
  TFormat_DlgTexts t{"Zahlenwert formatieren",
                     "Komma &fest:",
                     "&Komma",
                     "&wissenschaftliche Exponentialdarstellung",
                     "Vorkomma",
                     "Nachkomma",
                     "Stellen",
                     "f\xFChrende &Nullen unterdr\xFC"
                     "cken",
                     "Bereich",
                     "&OK",
                     "&Abbrechen"};
  if (ProgramSettings().CurrentLanguage == 1) t.Caption = "Format value";
  else if (ProgramSettings().CurrentLanguage == 2) t.Caption = "Valeur format";
  return t;
}

namespace {

// The form has no prefix, suffix or plus sign: the examples show the bare number.
TFormatDlgModel Bare(const TFormatDlgModel& m) {
  TFormatDlgModel b = m;
  b.Plus = false;
  b.Prefix.clear();
  b.Suffix.clear();
  return b;
}

}  // namespace

std::string Format_DlgMinExample(const TFormatDlgModel& m) {
  // An empty optional compares unequal to each notation, so no choice ends in the empty string.
  auto n = m.Notation();
  if (n == O::Expo) return "-1.234567890E+/-99";
  return n == O::Fixed || n == O::Float ? Bare(m).MinExample() : std::string();
}

std::string Format_DlgMaxExample(const TFormatDlgModel& m) {
  auto n = m.Notation();
  if (n == O::Expo) return " 1.234567890E+/-99";
  return n == O::Fixed || n == O::Float ? Bare(m).MaxExample() : std::string();
}

#pragma once
// What the number format dialog shows and does, without the widgets: the chosen notation, the
// spins, the examples and the texts in the three languages.
#include <optional>
#include <string>

#include "services/Formats.h"

// One spin of the dialog. It remembers the exact value it was loaded with until the user edits it,
// so an untouched field gives back exactly what it got even when that lies outside its range.
struct TDlgSpin {
  int Min, Max, Value;
  std::optional<int> Exact;
  void Load(int v);  // shows v clamped, remembers v
  void Edit(int v);  // user input: clamped, forgets the loaded value
  int Result() const { return Exact ? *Exact : Value; }
};

class TFormatDlgModel {
public:
  TFormatDlgModel();

  // The dialog's own option byte.
  TFormatOptions Options{};
  TDlgSpin VK{1, 12, 4, {}};
  TDlgSpin NK{0, 12, 2, {}};
  TDlgSpin Stellen{2, 12, 4, {}};
  bool Zero = false;
  bool Plus = false;
  std::string Prefix, Suffix;  // Windows-1252

  // Chooses a notation: sets its bit, clears the other five, keeps NoZero.
  void ChooseNotation(TFormatOption notation);
  // The notation in use (the first of the six that is set), or nullopt.
  std::optional<TFormatOption> Notation() const;
  // Check box `Zero` (and a click on the plus box) copy Zero into NoZero.
  void SetZero(bool on);
  void SetPlus(bool on);

  // Enabling of the controls for the chosen notation.
  bool ZeroEnabled() const;
  bool DigitsEnabled() const;   // VK and NK
  bool StellenEnabled() const;  // fStellen
  bool PlusEnabled() const;

  // Example texts for the minimum and the maximum.
  std::string MinExample() const;
  std::string MaxExample() const;

  // Caller contract of the property sheet's format row.
  void LoadFormat(const TFormat& f);
  void StoreFormat(TFormat& f) const;
};

// Texts of the format dialog's controls in the current language (German for a language number
// outside 0..2). Windows-1252.
struct TFormatDlgTexts {
  std::string Caption, FormatGroup, FixedBtn, FloatBtn, HexBtn, BinBtn, ExpBtn, UnformBtn;
  std::string VKLabel, NKLabel, StellenLabel, Zero, Plus, ExamplesGroup, MinLabel, MaxLabel;
  std::string FrameGroup, PrefixLabel, SuffixLabel, OK, Cancel;
};
TFormatDlgTexts FormatDlgTexts();

inline constexpr int kFormatDlgHelpContext = 18030;

// The reduced number format form (fixed, float and exponential only; no prefix, suffix or plus
// sign): its texts in the current language, German for a language number outside 0..2.
struct TFormat_DlgTexts {
  std::string Caption, FixedBtn, FloatBtn, ExpBtn, VKLabel, NKLabel, StellenLabel, Zero, RangeGroup;
  std::string OK, Cancel;
};
TFormat_DlgTexts Format_DlgTexts();
// Its two range examples: those of the format dialog for `Fixed` and `Float`, fixed texts for
// `Expo`; empty while no notation is chosen.
std::string Format_DlgMinExample(const TFormatDlgModel& m);
std::string Format_DlgMaxExample(const TFormatDlgModel& m);

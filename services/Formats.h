#pragma once
// Number display formats: how a value is written for the user, and how user text becomes a value.
#include <cstdint>
#include <string>
#include <string_view>

#include "services/ValueStream.h"

enum class TFormatOption : uint8_t {
  Fixed = 0,
  NoZero = 1,  // modifier: suppress leading zeros
  Float = 2,
  Expo = 3,
  Binary = 4,
  Hexadecimal = 5,
  Unformatted = 6,
};

// Set of TFormatOption, bit n = option n (bits 0..6 of one byte).
class TFormatOptions {
public:
  constexpr TFormatOptions() = default;
  constexpr TFormatOptions(std::initializer_list<TFormatOption> l) {
    for (auto o : l) bits_ |= Bit(o);
  }
  static constexpr TFormatOptions FromByte(uint8_t b) {
    TFormatOptions o;
    o.bits_ = b & 0x7F;
    return o;
  }
  constexpr uint8_t Byte() const { return bits_; }
  constexpr bool Has(TFormatOption o) const { return bits_ & Bit(o); }
  constexpr void Include(TFormatOption o) { bits_ |= Bit(o); }
  constexpr void Exclude(TFormatOption o) { bits_ &= ~Bit(o); }
  constexpr void Set(TFormatOption o, bool on) { on ? Include(o) : Exclude(o); }
  constexpr bool Empty() const { return bits_ == 0; }
  // True when Fixed, Float or Expo is among the options (the plus sign applies).
  constexpr bool Signed() const {
    return Has(TFormatOption::Fixed) || Has(TFormatOption::Float) || Has(TFormatOption::Expo);
  }
  friend constexpr bool operator==(TFormatOptions a, TFormatOptions b) {
    return a.bits_ == b.bits_;
  }

private:
  static constexpr uint8_t Bit(TFormatOption o) { return uint8_t(1u << uint8_t(o)); }
  uint8_t bits_ = 0;
};

class TFormat {
public:
  TFormatOptions Options{TFormatOption::Float};
  int32_t Digits = 3;
  int32_t Decimals = 2;
  std::string Prefix;  // Windows-1252
  std::string Suffix;
  bool ShowPlus = false;

  // Prefix + number text + Suffix, with the plus sign rule.
  std::string FormatValue(double value) const;
  // For a text that already is a number text (string pins): Prefix + text + Suffix; with
  // ShowPlus a leading blank of the text becomes "+".
  std::string FormatText(const std::string& text) const;

  void SaveToStream(TWriter& w) const;
  void LoadFromStream(TReader& r);  // throws EReadError on a broken record

  friend bool operator==(const TFormat&, const TFormat&) = default;
};

// The number text alone (no prefix, suffix or plus sign). Values that do not fit become '>' texts.
std::string FloatToFormatText(TFormatOptions options, int32_t digits, int32_t decimals,
                              double value);

// Name of the notation shown in property rows, in the current language.
std::string FormatOptionName(TFormatOptions options);

// Number in user text: "$" hexadecimal, TRUE/FALSE, the first digit run, "," as decimal point.
// Never fails: unusable text gives 0.
Extended TextToFloat(std::string_view text);

// Every "." and then every "," becomes the locale's decimal separator.
std::string LocalizeDecimalSeparator(std::string text);

/*
 * Keeps the channel values and names of a meter, turns display text into numbers and runs the
 * polling timer. Parsers take a number with ExtractNumber, convert it with DecimalValue, scale it
 * with UnitPrefixFactor and store it in Values, from which PortPinValue feeds the port pins.
 */
#include "drivers/meters/Mm_multi.h"

#include <charconv>

#include "platform/TimeSource.h"
#include "services/Translate.h"

// Rebuilds all channels, so names given earlier are lost and must be set again afterwards. A
// negative count becomes 0.
void TMultimeter::SetKanalAnz(int n) {
  kanalAnz_ = n < 0 ? 0 : n;
  ClearChannels();
  for (int c = 1; c <= kanalAnz_; ++c) {
    Values.push_back(0);
    ChannelNames.push_back(ByLanguage("Kanal ", "Channel ", "Canal ") + std::to_string(c));
    ChannelShortNames.push_back(ByLanguage("K", "CH", "CH") + std::to_string(c));
  }
  ZeroValues();
}

double TMultimeter::GetChannelValue(int n) const {
  return n >= 1 && n <= kanalAnz_ && (size_t)n <= Values.size() ? Values[(size_t)n - 1] : 0;
}

double TMultimeter::UnitPrefixFactor(std::string_view unit) const {
  // Tested first, because its "p" would otherwise count as pico.
  if (unit == "psi") return 1;
  if (unit.empty()) return 1;
  switch ((unsigned char)unit[0]) {
    case 'p': return 1e-12;
    case 'n': return 1e-9;
    case 'u':
    // The micro sign in Windows-1252; the cast to unsigned char lets it match where char is
    // signed.
    case 0xB5: return 1e-6;
    case 'm': return 1e-3;
    case 'K':
    case 'k': return 1e3;
    case 'M': return 1e6;
    case 'G': return 1e9;
    default: return 1;
  }
}

std::string TMultimeter::TrimText(std::string_view text) const {
  size_t b = text.find_first_not_of(' ');
  if (b == std::string_view::npos) return std::string();
  size_t e = text.find_last_not_of(' ');
  return std::string(text.substr(b, e - b + 1));
}

void TMultimeter::ClearChannels() {
  Values.clear();
  ChannelNames.clear();
  ChannelShortNames.clear();
}

void TMultimeter::ZeroValues() {
  for (double& v : Values) v = 0;
}

std::string TMultimeter::ExtractNumber(std::string_view text) {
  constexpr std::string_view set = "+-.0123456789E";
  size_t b = text.find_first_of(set);
  if (b == std::string_view::npos) return std::string();
  // The run need not be a number: "12E" passes here and becomes 0 in DecimalValue.
  size_t e = text.find_first_not_of(set, b);
  return std::string(text.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b));
}

double TMultimeter::DecimalValue(std::string_view text) {
  size_t b = text.find_first_not_of(' ');
  if (b == std::string_view::npos) return 0;
  size_t e = text.find_last_not_of(' ');
  text = text.substr(b, e - b + 1);
  // from_chars accepts a leading minus but no plus.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // Trailing characters or a value out of range give 0, so "12x" is 0 and not 12.
  if (ec != std::errc() || end != text.data() + text.size()) return 0;
  return v;
}

void TMultimeter::NameChannel(int n, const std::string& name, const std::string& shortName) {
  if (n < 1 || (size_t)n > ChannelNames.size()) return;
  ChannelNames[(size_t)n - 1] = name;
  ChannelShortNames[(size_t)n - 1] = shortName;
}

void TMMTimer::SetEnabled(bool on) {
  // Enabling a running timer leaves its due time alone, so repeated calls cannot postpone it.
  if (on && !enabled_) due_ = timing::Time().TickCount() + (uint64_t)Interval;
  enabled_ = on;
}

void TMMTimer::SetInterval(int ms) {
  Interval = ms;
  if (enabled_) due_ = timing::Time().TickCount() + (uint64_t)Interval;
}

bool TMMTimer::Service(uint64_t nowMs) {
  if (!enabled_ || nowMs < due_) return false;
  // One call per due time; a timer serviced late does not fire a burst.
  due_ = nowMs + (uint64_t)Interval;
  // The next due time is already set, so the handler may change the interval or disable the timer
  // and its choice stands. With an interval of 100, a timer due at 1000 but serviced at 1250 is
  // next due at 1350.
  if (OnTimer) OnTimer();
  return true;
}

long double TMultimeter::PortPinValue(int index) const {
  const int n = KanalAnz();
  if (index >= 0 && index < n) return GetChannelValue(index + 1);
  // The pin after the last channel is "Error": 5 V without valid data or on overload.
  if (index == n) return !DataValid || DisplayText.find("O.L") != std::string::npos ? 5.0L : 0.0L;
  return 0;
}

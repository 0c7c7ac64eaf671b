#pragma once
// What every meter protocol delivers: channel values, channel names, the display as text and
// whether data came in lately; and the timer the serial meters run on.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TMultimeter {
public:
  TMultimeter() = default;
  virtual ~TMultimeter() = default;
  TMultimeter(const TMultimeter&) = delete;
  TMultimeter& operator=(const TMultimeter&) = delete;

  std::string DisplayText;     // number, blank, unit (Windows-1252)
  std::vector<double> Values;  // channel 1 first
  std::vector<std::string> ChannelNames, ChannelShortNames;
  bool DataValid = false;

  int KanalAnz() const { return kanalAnz_; }
  // n channels with the default names of the current language, all 0.
  virtual void SetKanalAnz(int n);
  // Channel n counted from 1; 0 outside.
  virtual double GetChannelValue(int n) const;
  // The factor of a unit's prefix ("mV" 1e-3, "kOhm" 1e3; "psi" and unknown 1).
  virtual double UnitPrefixFactor(std::string_view unit) const;
  // Without leading and trailing blanks (character 32 only).
  virtual std::string TrimText(std::string_view text) const;

  void ClearChannels();
  void ZeroValues();
  // The first run of "+-.0123456789E" in the text; empty when there is none.
  static std::string ExtractNumber(std::string_view text);
  // The text as a decimal number when all of it is one (blanks around it allowed), else 0.
  static double DecimalValue(std::string_view text);

  // Pin `index` of a meter's port: the channels, then "Error", high while no data came (every
  // meter alike: received bytes count as data whether they decode or not; a frame that does not
  // decode leaves the values as they were) or the display shows an overload ("O.L").
  long double PortPinValue(int index) const;

  // Renames channel n (from 1).
  void NameChannel(int n, const std::string& name, const std::string& shortName);

private:
  int kanalAnz_ = 0;
};

// A periodic timer serviced on the GUI thread: `Service` runs the handler when an interval of the
// time source passed since it was enabled or last fired. Disabling it inside its own handler
// makes it a one-shot timer.
class TMMTimer {
public:
  int Interval = 100;   // ms
  int Resolution = 10;  // ms; the timer is serviced at least this often by its owner
  std::function<void()> OnTimer;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  // Stores the interval; an enabled timer starts its interval again.
  void SetInterval(int ms);
  // Runs OnTimer when due; true when it ran.
  bool Service(uint64_t nowMs);

private:
  bool enabled_ = false;
  uint64_t due_ = 0;
};

/*
 * Answers questions about the machine, the user and the locale by asking libc, the environment,
 * /proc and /sys afresh on each call. Two things persist between calls: the screen facts, which
 * the application stores, and one locale object built from the environment. LocaleSetting combines
 * three sources: the formats from LocaleInfo(), the langinfo strings through Info, and the
 * localeconv fields through Conv. Where a source gives nothing, the caller gets an empty string, a
 * zero or a plain default.
 */
#include "platform/SystemInfo.h"

#include <langinfo.h>
#include <locale.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/Locale.h"

namespace systeminfo {
namespace {
// Holds the header's defaults until SetScreenFacts overwrites the whole struct. ScreenFacts
// returns a reference to this same object, so a caller that keeps it sees later changes.
TScreenFacts& Facts() {
  static TScreenFacts f;
  return f;
}
// A file that can't be opened gives "", which KeyboardLed's atoi turns into 0, an LED that is off.
std::string FirstLine(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}
// The value of "Key:" in /proc/meminfo, in bytes.
std::map<std::string, uint64_t> MemInfo() {
  std::map<std::string, uint64_t> m;
  std::ifstream in("/proc/meminfo");
  std::string key;
  uint64_t kb;
  std::string unit;
  while (in >> key >> kb) {
    // Takes the rest of the line (" kB"), so that the next read starts at a key again.
    std::getline(in, unit);
    if (!key.empty() && key.back() == ':') key.pop_back();
    m[key] = kb * 1024;
  }
  return m;
}
// The environment's locale, made once (setlocale is Qt's business, so a locale object of our own).
locale_t UserLocale() {
  static locale_t l = [] {
    // Fails when the environment names a locale that isn't installed; the "C" locale then stands
    // in.
    locale_t made = newlocale(LC_ALL_MASK, "", (locale_t)0);
    return made ? made : newlocale(LC_ALL_MASK, "C", (locale_t)0);
  }();
  return l;
}
std::string Info(nl_item item) {
  const char* s = nl_langinfo_l(item, UserLocale());
  return s ? s : "";
}
// A numeric field of localeconv in the user's locale.
template <class F>
auto Conv(F f) {
  // localeconv reads the calling thread's current locale, so ours is switched in for the call and
  // the old one put back. Lambdas that return std::string copy the text before the switch back.
  locale_t old = uselocale(UserLocale());
  auto v = f(*localeconv());
  uselocale(old);
  return v;
}
std::string Grouping(const char* g) {
  // "3;0" as the desktop's locale settings write it.
  if (!g || !*g) return "0";
  std::string out;
  // Each byte is a group size, not a digit: the bytes 3, 3 give "3;3;0". CHAR_MAX is an end mark,
  // so it stops the loop as the terminator does.
  for (const char* p = g; *p && *p != CHAR_MAX; ++p) out += std::to_string((int)*p) + ";";
  return out + "0";
}
// Expects each % to be followed by exactly one letter. "%d.%m.%Y" skips "%d" and gives '.'; "%D"
// has no literal character and gives 0, for which the callers put their own default.
char FirstSeparator(const std::string& pattern) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%') {
      ++i;
      continue;
    }
    return pattern[i];
  }
  return 0;
}
}  // namespace

const TScreenFacts& ScreenFacts() { return Facts(); }
void SetScreenFacts(const TScreenFacts& facts) { Facts() = facts; }

TMemory Memory() {
  TMemory m;
  auto info = MemInfo();
  // operator[] yields 0 for a key that wasn't read, so without /proc/meminfo the amounts are
  // simply zero.
  m.PhysTotal = info["MemTotal"];
  // Older kernels have no MemAvailable; MemFree, which leaves out reclaimable cache, is the next
  // best figure.
  m.PhysFree = info.count("MemAvailable") ? info["MemAvailable"] : info["MemFree"];
  m.PageTotal = info["SwapTotal"];
  m.PageFree = info["SwapFree"];
  // The address space of a process: the kernel's limit of mapped memory and what is left of it.
  m.VirtTotal = info["VmallocTotal"];
  uint64_t used = 0;
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmSize:") {
      status >> used;
      used *= 1024;
      break;
    }
    // Drops the rest of a line that isn't wanted; key serves only as scratch space here.
    std::getline(status, key);
  }
  // The amounts are unsigned, so a plain subtraction would wrap to a huge number if used were the
  // larger.
  m.VirtFree = m.VirtTotal > used ? m.VirtTotal - used : 0;
  // Skipped for a total of 0, which would divide by zero. With 16000 in total and 4000 free it
  // gives 12000 * 100 / 16000 = 75.
  if (m.PhysTotal) m.LoadPercent = (int)((m.PhysTotal - m.PhysFree) * 100 / m.PhysTotal);
  return m;
}

std::string ComputerName() {
  char name[256] = {};
  // The last byte is kept out of the call and stays 0, so even a cut-off name is terminated.
  if (gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

std::string CurrentUser() {
  // The password database comes first; USER counts only when the user id has no entry, as can
  // happen in a container.
  if (const passwd* pw = getpwuid(getuid())) return pw->pw_name;
  const char* u = std::getenv("USER");
  return u ? u : "";
}

std::string UserFullName() {
  const passwd* pw = getpwuid(getuid());
  if (!pw || !pw->pw_gecos) return "";
  std::string gecos = pw->pw_gecos;
  // The field holds comma-separated parts: "Full Name,Room 12" gives "Full Name". Without a comma,
  // find returns npos and the whole text is kept.
  return gecos.substr(0, gecos.find(','));
}

std::string DefaultLanguage() {
  // In order of precedence: LC_ALL overrides the others and LANG is the general default. An empty
  // variable counts as unset. "de_DE.UTF-8" is cut to "de_DE".
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) {
      std::string s = v;
      return s.substr(0, s.find_first_of(".@"));
    }
  }
  return "C";
}

std::string Platform() {
  utsname u{};
  return uname(&u) == 0 ? u.sysname : "Linux";
}

std::string KernelRelease() {
  utsname u{};
  return uname(&u) == 0 ? u.release : "";
}

int KernelCode() {
  int major = 0, minor = 0, patch = 0;
  std::sscanf(KernelRelease().c_str(), "%d.%d.%d", &major, &minor, &patch);
  // The patch level has only the low byte, so it is capped at 255 lest it spill into the minor
  // number. "6.8.0-45" gives 6 * 65536 + 8 * 256 + 0 = 395264; parts that can't be read stay 0.
  return major * 65536 + minor * 256 + std::min(patch, 255);
}

std::string ProcessorType() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, 10, "model name") == 0) {
      size_t colon = line.find(':');
      if (colon != std::string::npos) return line.substr(line.find_first_not_of(' ', colon + 1));
    }
  // Reached on processors whose cpuinfo has no "model name" line, such as many ARM ones; the
  // answer is then the architecture, for example "aarch64".
  utsname u{};
  return uname(&u) == 0 ? u.machine : "";
}

int ProcessorNumber() {
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  // Keeps the answer within 1..255; sysconf's -1 for failure becomes 1.
  return n < 1 ? 1 : n > 255 ? 255 : (int)n;
}

std::string TempPath() {
  std::error_code ec;
  std::string p = std::filesystem::temp_directory_path(ec).string();
  if (ec || p.empty()) p = "/tmp";
  // The result ends in a slash, so callers can append a file name directly.
  return p.back() == '/' ? p : p + "/";
}

std::string TimeZoneName() {
  // localtime_r need not look at TZ itself, so it is read here first. The name is the one in force
  // now, and changes with daylight saving time.
  tzset();
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return tm.tm_zone ? tm.tm_zone : "";
}

int TimeZoneBias() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // tm_gmtoff is seconds east of UTC, hence the sign: UTC+1 has 3600 and gives -60. Daylight
  // saving time is included while it applies.
  return (int)(-tm.tm_gmtoff / 60);
}

bool KeyboardLed(const std::string& name) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/sys/class/leds", ec)) {
    const std::string led = e.path().filename().string();
    // LED names carry a device prefix, as in "input3::capslock", so only the end is compared. The
    // size test comes first because the subtraction would wrap for a shorter name. One lit LED
    // among several keyboards is enough.
    if (led.size() >= name.size() &&
        led.compare(led.size() - name.size(), name.size(), name) == 0 &&
        std::atoi(FirstLine(e.path().string() + "/brightness").c_str()) > 0)
      return true;
  }
  return false;
}

// Names are matched exactly, case included; an unknown one gives "".
std::string LocaleSetting(const std::string& name) {
  const TLocaleInfo& li = LocaleInfo();
  if (name == "LocaleAfternoonSymbol") return Info(PM_STR);
  if (name == "LocaleMorningSymbol") return Info(AM_STR);
  if (name == "LocaleCalendarType") return "1";  // Gregorian
  if (name == "LocaleCurrencyDigits")
    return std::to_string(Conv([](const lconv& c) {
      // 127 is CHAR_MAX, localeconv's mark for "not specified", as in the "C" locale; two digits
      // are assumed then.
      return (int)(unsigned char)c.frac_digits == 127 ? 2 : (int)c.frac_digits;
    }));
  if (name == "LocaleCurrencyGrouping")
    return Grouping(Conv([](const lconv& c) { return c.mon_grouping; }));
  if (name == "LocaleCurrencySymbol")
    return Conv([](const lconv& c) { return std::string(c.currency_symbol); });
  if (name == "LocaleCurrency")
    return Conv([](const lconv& c) { return std::string(c.int_curr_symbol); });
  if (name == "LocaleDateSeparator") {
    char c = FirstSeparator(li.ShortDateFormat);
    return c ? std::string(1, c) : "/";
  }
  if (name == "LocaleDecimalSeparator") return std::string(1, li.DecimalSeparator);
  if (name == "LocaleMonthDecimalSeparator")
    return Conv([](const lconv& c) { return std::string(c.mon_decimal_point); });
  if (name == "LocaleDigits")
    return std::to_string(Conv([](const lconv& c) {
      return (int)(unsigned char)c.frac_digits == 127 ? 2 : (int)c.frac_digits;
    }));
  if (name == "LocaleFirstDayOfWeek") {
    // Monday 0 .. Sunday 6, from the locale's first weekday (1 = Sunday).
    int first = (int)nl_langinfo_l(_NL_TIME_FIRST_WEEKDAY, UserLocale())[0];
    // Monday (2) gives 0, Saturday (7) gives 5, and Sunday (1) wraps round to 6.
    return std::to_string(first <= 1 ? 6 : first - 2);
  }
  if (name == "LocaleFirstWeekOfYear") {
    int minDays = (int)nl_langinfo_l(_NL_TIME_WEEK_1STWEEK, UserLocale())[0];
    return minDays >= 4 ? "2" : minDays <= 1 ? "0" : "1";
  }
  // Must differ from the decimal separator, or "1,5,2,5" could not be split into its numbers.
  if (name == "LocaleListSeparator") return li.DecimalSeparator == ',' ? ";" : ",";
  if (name == "LocaleLongDateFormat") return Info(D_T_FMT);
  if (name == "LocaleMeasureSystem") {
    int m = (int)nl_langinfo_l(_NL_MEASUREMENT_MEASUREMENT, UserLocale())[0];
    return m == 2 ? "1" : "0";  // 0 metric, 1 US
  }
  if (name == "LocaleNegativeCurrencyFormat")
    return std::to_string(Conv([](const lconv& c) { return (int)c.n_sign_posn; }));
  if (name == "LocaleNegativeNumberFormat") return "1";
  if (name == "LocaleNegativeSign") {
    std::string s = Conv([](const lconv& c) { return std::string(c.negative_sign); });
    // The "C" locale leaves the sign empty, but a negative number still needs one.
    return s.empty() ? "-" : s;
  }
  if (name == "LocaleNumericGrouping")
    return Grouping(Conv([](const lconv& c) { return c.grouping; }));
  if (name == "LocalePositiveSign")
    return Conv([](const lconv& c) { return std::string(c.positive_sign); });
  if (name == "LocaleShortDateFormat") return li.ShortDateFormat;
  if (name == "LocaleShortTimeFormat") return "%H:%M";
  if (name == "LocaleThousand" || name == "LocaleThousandSeparator")
    return Conv([](const lconv& c) { return std::string(c.thousands_sep); });
  if (name == "LocaleTime") return li.LongTimeFormat;
  if (name == "LocaleTimeSeparator") {
    char c = FirstSeparator(li.LongTimeFormat);
    return c ? std::string(1, c) : ":";
  }
  if (name == "LocaleZero") return "1";  // hours with a leading zero
  return "";
}

}  // namespace systeminfo

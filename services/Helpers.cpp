/*
 * Turns values, colours, times and byte notation into text or back, resolves data and settings
 * file names, and opens help pages. The file functions start from the folders in ProgramSettings()
 * on each call. A help request runs from OpenHelp through CallHtmlHelp to the bound handler, so
 * SetHelpHandler or LoadHelpBinding has to come first. The handler, behind a mutex, and the
 * settings folder override are the state kept between calls.
 */
#include "services/Helpers.h"
#include "services/Desktop.h"
#include "services/HelpPages.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "platform/Locale.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Shell.h"
#include "services/DecimalText.h"
#include "services/Formats.h"
#include "services/Translate.h"

namespace {

std::string Hex2(unsigned v) {
  static const char* hex = "0123456789ABCDEF";
  return {hex[(v >> 4) & 15], hex[v & 15]};
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  // Counts from 0000-03-01, which puts the leap day at the end of a counted year. For z = 0 the
  // steps give era 4, doe 135080, yoe 369, doy 306 and mp 10, hence 1 January 1970.
  z += 719468;
  // A 400-year era has 146097 days; the correction for negative z rounds down, so doe stays in
  // 0..146096.
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t yy = yoe + era * 400;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  d = int(doy - (153 * mp + 2) / 5 + 1);
  m = int(mp < 10 ? mp + 3 : mp - 9);
  y = int(yy + (m <= 2));
}

constexpr int64_t kDelphiEpochToUnixDays = 25569;  // 1899-12-30 .. 1970-01-01
constexpr int64_t kSecondsPerDay = 86400;
// Dates are written for years 1..9999 only, as the date-time type holds no others.
constexpr double kMaxSeconds = 3.2e11;

// Rounds towards minus infinity, where "/" rounds towards zero: -1 over 86400 gives day -1, not 0,
// so the second of the day is never negative.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Whole seconds since 1899-12-30 of StartDate (days) + `secs`, rounding StartDate to the second.
bool EpochSeconds(TDateTime startDate, int64_t secs, int64_t& out) {
  if (!std::isfinite(startDate) || std::fabs(startDate) > 3.0e6) return false;
  out = (int64_t)std::llround(startDate * kSecondsPerDay) + secs;
  return true;
}

struct THelpBinding {
  std::mutex m;
  THelpHandler handler;
};
THelpBinding& Help() {
  static THelpBinding h;
  return h;
}

}  // namespace

std::string ValueToText(Extended value) {
  // Whole numbers of up to 8 digits read the same in every form and need no decimal expansion,
  // so the step's common case (logic levels, counts) stays free of heap allocations.
  if (value == 0) return "0";
  // The range test also keeps the cast defined: NaN fails the comparison with its own trunc, and
  // infinity fails the limits. The longest result, "-99999999", fits the buffer.
  if (value == std::trunc(value) && value > -1e8L && value < 1e8L) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%lld", (long long)value);
    return buf;
  }
  return LocalizeDecimalSeparator(GeneralText(value, 8, 4));
}

Extended TextToValue(std::string_view text) { return TextToFloat(text); }

// Different names can meet: "a:b" and "a*b" both become "a_b". A path turns into one name, as its
// separators are replaced too.
std::string MakeValidFileName(std::string text) {
  for (char& c : text) switch (c) {
      case '"':
      case '*':
      case '/':
      case ':':
      case '<':
      case '>':
      case '?':
      case '\\':
      case '|': c = '_'; break;
      default: break;
    }
  return text;
}

std::string ColorToHtml(TColor colour) {
  // The lowest byte is red, so the bytes come out in reverse: 0xD8E9EC is written as EC, E9, D8.
  uint32_t c = colour < 0 ? 0xD8E9ECu : uint32_t(colour);
  return "#" + Hex2(c & 0xFF) + Hex2((c >> 8) & 0xFF) + Hex2((c >> 16) & 0xFF);
}

std::string SecondsToTimeText(bool trimZeros, TDateTime startDate, double seconds) {
  // Written as a negated ">=" so that NaN gives an empty text too.
  if (!(seconds >= 0) || seconds > kMaxSeconds) return {};
  int64_t s = (int64_t)std::floor(seconds);
  int ms = (int)std::lround((seconds - double(s)) * 1000.0);
  // Rounding can reach a full second: 1.9996 gives s = 1 and ms = 1000, which has to carry to 2 s
  // and 0 ms before the date is worked out.
  if (ms >= 1000) {
    ms = 0;
    ++s;
  }
  int64_t total;
  if (!EpochSeconds(startDate, s, total)) return {};
  int64_t day = FloorDiv(total, kSecondsPerDay);
  int64_t tod = total - day * kSecondsPerDay;
  int y, mo, d;
  CivilFromDays(day - kDelphiEpochToUnixDays, y, mo, d);
  std::string text = FormatDateTimePattern(LocaleInfo().LongTimeFormat, y, mo, d, int(tod / 3600),
                                           int(tod / 60 % 60), int(tod % 60));
  std::string msText = std::to_string(ms);
  // After the carry ms is 0..999, so the insert count cannot go below zero; 5 becomes "005".
  msText.insert(0, 3 - msText.size(), '0');
  if (trimZeros) {
    while (!msText.empty() && msText.back() == '0') msText.pop_back();
  }
  if (!msText.empty()) text += "," + msText;
  return text;
}

std::string SecondsToDateText(TDateTime startDate, double seconds) {
  if (!(seconds >= 0) || seconds > kMaxSeconds) return {};
  int64_t total;
  if (!EpochSeconds(startDate, (int64_t)std::trunc(seconds), total)) return {};
  int y, mo, d;
  CivilFromDays(FloorDiv(total, kSecondsPerDay) - kDelphiEpochToUnixDays, y, mo, d);
  if (y < 1 || y > 9999) return {};
  return FormatDateTimePattern(LocaleInfo().ShortDateFormat, y, mo, d, 0, 0, 0);
}

// Takes off days, hours and minutes in turn. 90061.25 leaves 3661 after "1d ", 61 after "1h " and
// 1 after "01:", giving "1d 1h 01:01.250".
std::string FormatDuration(double seconds) {
  if (!std::isfinite(seconds)) return GeneralText(seconds, 15, 0);
  // Whole seconds and milliseconds from one rounding, so 59.9996 s reads 1:00, not 59.
  std::string fixed = FixedText(std::fabs(seconds), 3);
  size_t point = fixed.find('.');
  uint64_t n = UINT64_MAX;
  std::from_chars(fixed.data(), fixed.data() + point, n);  // saturates on absurd values below
  if (point > 19) n = UINT64_MAX;
  std::string ms = fixed.substr(point + 1);
  std::string text;
  if (n > 86399) {
    text += std::to_string(n / 86400) + "d ";
    n %= 86400;
  }
  if (n >= 3600) {
    text += std::to_string(n / 3600) + "h ";
    n %= 3600;
  }
  if (n >= 60) {
    // The zero is only wanted behind a larger unit: 65 s is "1:05", but 3725 s is "1h 02:05".
    if (!text.empty() && n / 60 < 10) text += "0";
    text += std::to_string(n / 60) + ":";
    n %= 60;
  }
  if (!text.empty() && n < 10) text += "0";
  text += std::to_string(n);
  if (seconds < 0) text.insert(0, "-");
  if (ms != "000") text += "." + ms;
  return text;
}

bool IsRelativeName(const std::string& name) {
  // An empty name does not count as relative, so InProjectFolder hands it back empty instead of
  // naming the folder.
  if (name.empty() || name[0] == '\\' || name[0] == '/') return false;
  return !(name.size() >= 2 && name[1] == ':');
}

std::string InProjectFolder(const std::string& name) {
  if (!IsRelativeName(name)) return name;
  const std::string& base =
      ProgramSettings().ProjectDir.empty()
          ? paths::IncludeTrailingSeparator(ProgramSettings().ProgramDir) + "Data"
          : ProgramSettings().ProjectDir;
  return paths::IncludeTrailingSeparator(base) + name;
}

// Later hits replace earlier ones: the name as stored, then its last part in ProjectDir, then that
// part in ProgramDir "Data". Swapping the tests would change which of two equally named files is
// used.
std::string FindDataFile(const std::string& name) {
  std::string file = paths::ExtractFileName(name);
  // A relative name is the project's: the working folder of whoever runs it plays no part.
  std::string result = InProjectFolder(name);
  if (!file.empty()) {
    if (!ProgramSettings().ProjectDir.empty()) {
      std::string inProject = paths::IncludeTrailingSeparator(ProgramSettings().ProjectDir) + file;
      if (paths::FileExists(inProject)) result = inProject;
    }
    std::string inData =
        paths::IncludeTrailingSeparator(ProgramSettings().ProgramDir) + "Data/" + file;
    if (paths::FileExists(inData)) result = inData;
  }
  if (paths::FileExists(result)) return paths::FromNative(paths::ToNative(result));
  if (!name.empty())
    return paths::IncludeTrailingSeparator(ProgramSettings().ProgramDir) + "Data/" + file;
  return result;
}

std::string GetWebServerFolder() {
  return paths::FromNative(paths::SharedDataFolder()) + "QDWebServer10/";
}

namespace {
// Held without a lock, so it has to be set before other threads look up settings files.
std::string& SettingsFolderOverride() {
  static std::string folder;
  return folder;
}
// The file of the settings folder given instead of "Settings\..." beside the program; empty
// when there is no such folder or the name is not one of its files.
std::string InSettingsFolder(std::string_view relative) {
  const std::string& folder = SettingsFolderOverride();
  constexpr std::string_view kSettings = "settings";
  // Demands at least one character behind the separator and thereby keeps the indexing below in
  // bounds. "SETTINGS\Colors.dat" passes and looks up "Colors.dat".
  if (folder.empty() || relative.size() <= kSettings.size() + 1) return std::string();
  for (size_t i = 0; i < kSettings.size(); ++i)
    if (std::tolower((unsigned char)relative[i]) != kSettings[i]) return std::string();
  char sep = relative[kSettings.size()];
  if (sep != '\\' && sep != '/') return std::string();
  std::string name(relative.substr(kSettings.size() + 1));
  std::replace(name.begin(), name.end(), '\\', '/');
  return paths::FindInFolder(folder, name);
}
}  // namespace

void SetProgramSettingsFolder(std::string nativeFolder) {
  SettingsFolderOverride() = std::move(nativeFolder);
}

std::string ProgramSettingsFile(std::string_view relative) {
  if (std::string f = InSettingsFolder(relative); !f.empty()) return f;
  return paths::BesideProgramForWrite(ProgramSettings().ProgramDir, relative,
                                      paths::UserFolder::Config);
}

std::string FindProgramSettingsFile(std::string_view relative) {
  if (std::string f = InSettingsFolder(relative); !f.empty()) return f;
  return paths::BesideProgramForRead(ProgramSettings().ProgramDir, relative,
                                     paths::UserFolder::Config);
}

// ---- help ----

std::string HelpLanguageFolder() {
  const char* lang = ProgramSettings().CurrentLanguage == 1   ? "en"
                     : ProgramSettings().CurrentLanguage == 2 ? "fr"
                                                              : "de";
  return paths::IncludeTrailingSeparator(ProgramSettings().ProgramDir) + kHelpFolder + "/" + lang +
         "/";
}

std::string HelpPageFile(const std::string& folder, int command, intptr_t data) {
  const std::string dir = paths::IncludeTrailingSeparator(folder);
  if (command == HH_HELP_CONTEXT) {
    std::string topic = dir + std::to_string((long long)data) + ".html";
    if (paths::FileExists(topic)) return topic;
  }
  // Also reached by commands other than HH_HELP_CONTEXT. The path is not checked here, so callers
  // test that the page exists.
  return dir + "index.html";
}

intptr_t OpenHelpPage(const std::string& folder, int command, intptr_t data) {
  // A help file of its own (a front panel's) opens as it is; the program's help is a folder.
  std::string page = paths::FileExists(folder) ? folder : HelpPageFile(folder, command, data);
  if (!paths::FileExists(page)) return 0;
  return shell::Shell().Open(paths::ToNative(page)) ? 1 : 0;
}

// Binds without looking for a viewer program, so HtmlHelpAvailable is true until the handler is
// removed; a browser that will not start shows up only in the result of OpenHelpPage.
void LoadHelpBinding() { SetHelpHandler(&OpenHelpPage); }

void SetHelpHandler(THelpHandler handler) {
  std::lock_guard<std::mutex> l(Help().m);
  Help().handler = std::move(handler);
}

void FreeHelpBinding() { SetHelpHandler({}); }

bool HtmlHelpAvailable() {
  std::lock_guard<std::mutex> l(Help().m);
  return bool(Help().handler);
}

intptr_t CallHtmlHelp(const std::string& file, int command, intptr_t data) {
  // The handler is copied under the lock and called after its release, since std::mutex is not
  // recursive and a handler that rebinds or asks HtmlHelpAvailable would otherwise deadlock.
  THelpHandler h;
  {
    std::lock_guard<std::mutex> l(Help().m);
    h = Help().handler;
  }
  return h ? h(file, command, data) : 0;
}

namespace {

void OpenHelp(int command, intptr_t data) {
  const std::string folder = HelpLanguageFolder();
  TDesktop& desktop = Desktop();
  if (!HtmlHelpAvailable()) {
    desktop.HelpFailure(ByLanguage("Es ist kein Programm zum Anzeigen der Hilfe eingerichtet.",
                                   "No program to show the help is set up.",
                                   "Aucun programme pour afficher l'aide n'est configur\xE9."));
    return;
  }
  if (CallHtmlHelp(folder, command, data) != 0) return;
  // The handler only says that nothing was shown, so the page is worked out again to tell a
  // missing file from a failed start. The German text below is split after \xF6 because the escape
  // would take in the following "ff".
  const std::string page = HelpPageFile(folder, command, data);
  if (!paths::FileExists(page))
    desktop.HelpFailure(
        ByLanguage("Die Hilfedatei ist nicht vorhanden: ", "The help file does not exist: ",
                   "Le fichier d'aide n'existe pas : ") +
        page);
  else
    desktop.HelpFailure(
        ByLanguage("Die Hilfe konnte nicht ge\xF6"
                   "ffnet werden: ",
                   "The help could not be opened: ", "L'aide n'a pas pu \xEAtre ouverte : ") +
        page);
}

}  // namespace

void ShowHelpTopic(int context) { OpenHelp(HH_HELP_CONTEXT, context); }

void ShowHelpContents() { OpenHelp(HH_DISPLAY_TOC, 0); }

// ---- byte notation ----

uint8_t HexByteValue(std::string_view text) {
  // Skips anything that is no hex digit and stops after two digits: "1G2F" gives 0x12, and text
  // without digits gives 0.
  unsigned v = 0;
  int n = 0;
  for (char c : text) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else continue;
    v = v * 16 + unsigned(d);
    if (++n == 2) break;
  }
  return uint8_t(v);
}

uint8_t DecByteValue(std::string_view text) {
  // The cap at 256 stops long input from wrapping round into 0..255: "300" runs 3, 30, 256 and
  // returns 0. Other characters are skipped, so "1a2" is 12.
  unsigned v = 0;
  for (char c : text)
    if (c >= '0' && c <= '9') v = std::min(v * 10 + unsigned(c - '0'), 256u);  // saturates
  return v <= 255 ? uint8_t(v) : 0;
}

// The notation "AB" $0D 10 gives the bytes 65, 66, 13, 10 and returns 4.
int ParseByteSequence(std::string_view s, TByteBuffer& buffer) {
  int j = 0;
  auto put = [&](uint8_t b) {
    if (j < kMaxByteSequence) buffer[size_t(j++)] = b;
  };
  size_t i = 0, n = s.size();
  while (i < n) {
    if (s[i] == ' ') {
      ++i;
    } else if (s[i] == '"') {
      // Blanks and "$" are plain text inside quotes, and a missing closing quote takes everything
      // to the end.
      for (++i; i < n && s[i] != '"'; ++i) put(uint8_t(s[i]));
      if (i < n) ++i;  // closing quote
    } else {
      bool hex = s[i] == '$';
      size_t start = hex ? i + 1 : i;
      i = start;
      while (i < n && s[i] != ' ') ++i;
      std::string_view token = s.substr(start, i - start);
      put(hex ? HexByteValue(token) : DecByteValue(token));
    }
  }
  // The zero is not counted, and "$00" can put one among the data, so callers have to go by the
  // returned length.
  buffer[size_t(j)] = 0;
  return j;
}

std::string ParseByteSequence(std::string_view notation) {
  TByteBuffer b;
  int n = ParseByteSequence(notation, b);
  return std::string(reinterpret_cast<const char*>(b.data()), size_t(n));
}

bool IsNumberText(const std::string& text) {
  size_t i = 0, n = text.size();
  auto digit = [&](size_t k) { return k < n && text[k] >= '0' && text[k] <= '9'; };
  while (i < n && text[i] == ' ') ++i;
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  // One digit on either side of the point is enough: "5." and ",5" pass, "." alone does not.
  bool digits = false;
  while (digit(i)) ++i, digits = true;
  if (i < n && (text[i] == '.' || text[i] == ',')) {
    ++i;
    while (digit(i)) ++i, digits = true;
  }
  if (!digits) return false;
  if (i < n && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digit(i)) return false;
    while (digit(i)) ++i;
  }
  while (i < n && text[i] == ' ') ++i;
  return i == n;
}

uint16_t HexToWord(std::string_view text) {
  uint16_t v = 0;
  int weight = 0;
  for (size_t i = text.size(); i > 0 && weight < 16; --i, weight += 4) {
    char c = text[i - 1];
    int d = 0;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    // Each character owns four bits by its position, valid or not: "12G4" gives 0x1204.
    v = uint16_t(v | (d << weight));
  }
  return v;
}

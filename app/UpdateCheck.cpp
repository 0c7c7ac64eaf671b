/*
 * Finds out from a text listing in the update folder whether a newer program file is offered, then
 * fetches that file and compares its hash with the published one. The search runs from ReadListing
 * through ParseUpdateListing to FindUpdate and UpdateAvailable; Download does not depend on it and
 * works from the folder, name and target settings. ReadProgramDate has to run before
 * UpdateAvailable, since a ProgramDate still at its zeros makes a listed date compare as newer. A
 * malformed listing line surfaces from FindUpdate as std::invalid_argument.
 */
#include "app/UpdateCheck.h"

#include <cmath>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>

#include "app/ProjectFile.h"
#include "platform/Cp1252.h"
#include "platform/Locale.h"

namespace fs = std::filesystem;

namespace {

// Strips the spaces on both sides and demands that the whole rest is one number: " 42 " gives 42,
// while "4x" stops stol after one character and is refused.
int WholeNumber(const std::string& text) {
  size_t from = text.find_first_not_of(' ');
  size_t to = text.find_last_not_of(' ');
  if (from == std::string::npos) throw std::invalid_argument("'' is not a whole number");
  std::string t = text.substr(from, to - from + 1);
  size_t used = 0;
  long v = 0;
  try {
    // stol throws on text without digits and when a long overflows. used is then 0, and as t is
    // not empty, the length test below turns both cases into the same invalid_argument.
    v = std::stol(t, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != t.size() || v < INT32_MIN || v > INT32_MAX)
    throw std::invalid_argument("'" + t + "' is not a whole number");
  return (int)v;
}

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

std::string TLocalDate::ShortDate() const {
  return FormatDateTimePattern(LocaleInfo().ShortDateFormat, Year, Month, Day, 0, 0, 0);
}

bool ParseUpdateListing(const std::vector<std::string>& lines, const std::string& fileName,
                        TLocalDate& date, int32_t& size) {
  const std::string wanted = cp1252::Upper(fileName);
  for (const std::string& line : lines) {
    size_t p = cp1252::Upper(line).find(wanted);
    if (p == std::string::npos) continue;
    if (line.size() < 8) throw std::invalid_argument("'" + line + "' holds no date");
    TLocalDate d;
    // Fixed columns: 03-15-24 gives month 3, day 15 and year 2024.
    d.Month = WholeNumber(line.substr(0, 2));
    d.Day = WholeNumber(line.substr(3, 2));
    d.Year = 2000 + WholeNumber(line.substr(6, 2));
    // The size stands from the 25th character up to the name.
    std::string sizeText = p > 24 ? line.substr(24, p - 24) : std::string();
    int32_t s = WholeNumber(sizeText);
    // Written only once date and size have both parsed, so a throw leaves the caller's values as
    // they were.
    date = d;
    size = s;
    return true;
  }
  return false;
}

// 2560 bytes are 2.5 and show as 2 kB; 3584 bytes are 3.5 and show as 4 kB.
std::string UpdateSizeText(int32_t bytes) {
  // The default rounding mode: to nearest, halves to even.
  return std::to_string((long long)std::nearbyint(bytes / 1024.0)) + " kB";
}

void UpdateCheck::ReadProgramDate() {
  struct stat st {};
  // When the file cannot be examined, ProgramDate keeps its former value.
  if (::stat(ProgramFile.c_str(), &st) != 0) return;
  std::tm tm{};
  localtime_r(&st.st_mtime, &tm);
  ProgramDate = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

TFetchOptions UpdateCheck::Options() const {
  TFetchOptions o;
  o.CaFile = CaFile;
  return o;
}

std::vector<std::string> UpdateCheck::ReadListing() {
  ConnectError.clear();
  std::vector<uint8_t> body;
  std::string error;
  TFetchResult r = HttpsGet(FolderUrl + "listing.txt", body, error, Options());
  std::vector<std::string> lines;
  if (r == TFetchResult::NoConnection || r == TFetchResult::NotHttps) {
    ConnectError = error;
    return lines;
  }
  // Any other failure of the listing is not reported: nothing is found.
  if (r != TFetchResult::Ok) return lines;
  std::string current;
  for (uint8_t c : body) {
    if (c == '\n') {
      lines.push_back(Trimmed(current));
      current.clear();
    } else {
      current += (char)c;
    }
  }
  // A last line without a newline still counts.
  if (!current.empty()) lines.push_back(Trimmed(current));
  return lines;
}

bool UpdateCheck::FindUpdate() {
  return ParseUpdateListing(ReadListing(), UpdateFileName, UpdateDate, UpdateSize);
}

// The listing's time of day is not read, so UpdateDate stands at midnight and cannot exceed a
// program date of the same day.
bool UpdateCheck::UpdateAvailable() { return FindUpdate() && UpdateDate > ProgramDate; }

UpdateCheck::TDownload UpdateCheck::Download(
    const std::function<bool(int64_t received, int64_t total)>& progress) {
  DownloadedFile.clear();
  DownloadError.clear();
  // The published checksum first: without one nothing is fetched.
  std::vector<uint8_t> sumBody;
  TFetchResult r =
      HttpsGet(FolderUrl + UpdateFileName + ".sha256", sumBody, DownloadError, Options());
  if (r == TFetchResult::NoConnection || r == TFetchResult::NotHttps)
    return TDownload::NoConnection;
  if (r != TFetchResult::Ok) return TDownload::ChecksumMissing;
  std::string published;
  // Takes the first run of hex digits and stops at whatever follows, such as the space before a
  // file name. Lower case is needed because the comparison below is an exact string comparison.
  for (uint8_t c : sumBody) {
    if (std::isxdigit(c)) published += (char)std::tolower(c);
    else if (!published.empty()) break;
  }
  if (published.size() != 64) return TDownload::ChecksumMissing;

  TFetchOptions o = Options();
  o.Progress = progress;
  std::vector<uint8_t> data;
  r = HttpsGet(FolderUrl + UpdateFileName, data, DownloadError, o);
  switch (r) {
    case TFetchResult::Ok: break;
    case TFetchResult::Aborted: return TDownload::Cancelled;
    case TFetchResult::Truncated: return TDownload::Truncated;
    case TFetchResult::NoConnection:
    case TFetchResult::NotHttps: return TDownload::NoConnection;
    default: return TDownload::Failed;
  }
  // The hash is taken over the bytes in memory before anything is written, so a mismatch puts no
  // file into TempFolder.
  if (Sha256Hex(data) != published) return TDownload::ChecksumWrong;
  std::string target = TempFolder + UpdateFileName;
  std::string error;
  if (!WriteBytesAtomic(target, data, error)) {
    DownloadError = error;
    return TDownload::Failed;
  }
  std::error_code ec;
  fs::permissions(target, fs::perms::owner_exec, fs::perm_options::add, ec);
  // Set last: a non-empty DownloadedFile means that the hash matched and the write succeeded.
  DownloadedFile = target;
  return TDownload::Verified;
}

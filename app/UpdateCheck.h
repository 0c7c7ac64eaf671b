#pragma once
// What the update dialog does, without widgets: the listing of the update folder, the update
// file's date and size, the download into the temporary folder and its SHA-256 check against
// the checksum published beside it ("<name>.sha256"). Only an HTTPS folder is used (its address
// is a setting), and only a file whose checksum matches may be started.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/HttpsFetch.h"

struct TLocalDate {
  int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
  auto operator<=>(const TLocalDate&) const = default;
  // In the locale's short date format.
  std::string ShortDate() const;
};

// The listing line that holds `fileName` (letter case ignored): "MM-DD-YY  hh:mmAM  <size> name".
// False when no line holds the name; throws std::invalid_argument when its date or size is not
// a whole number.
bool ParseUpdateListing(const std::vector<std::string>& lines, const std::string& fileName,
                        TLocalDate& date, int32_t& size);
// The size as the dialog shows it: kilobytes rounded to the nearest, halves to the even one.
std::string UpdateSizeText(int32_t bytes);

class UpdateCheck {
public:
  // The update folder ("https://.../UPDATE/") and the CA file to trust (empty: the system's).
  std::string FolderUrl;
  std::string CaFile;
  std::string UpdateFileName;
  std::string ProgramFile;  // native path of the running program
  TLocalDate ProgramDate;   // its last change
  TLocalDate UpdateDate;
  int32_t UpdateSize = 0;
  // Where downloads go (the system's temporary folder, with "/").
  std::string TempFolder;

  // Reads ProgramDate from ProgramFile.
  void ReadProgramDate();

  // The listing of the folder ("listing.txt" in it); a connection failure sets `ConnectError`
  // and gives no lines (the search then shows nothing found).
  std::vector<std::string> ReadListing();
  std::string ConnectError;
  // The update file in the listing: fills UpdateDate and UpdateSize.
  bool FindUpdate();
  // Found and newer than the program (a file of the program's own day is not newer).
  bool UpdateAvailable();

  enum class TDownload {
    Verified,
    Cancelled,
    NoConnection,
    Truncated,
    ChecksumMissing,
    ChecksumWrong,
    Failed
  };
  // Downloads the update file into the temporary folder and checks its SHA-256. Only a
  // Verified file stays there (as `DownloadedFile`); anything else removes it.
  TDownload Download(const std::function<bool(int64_t received, int64_t total)>& progress);
  std::string DownloadedFile;
  std::string DownloadError;

private:
  TFetchOptions Options() const;
};

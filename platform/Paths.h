#pragma once
// Stored paths to native paths. Paths in records and settings use "\" or "/", any letter case and
// maybe a drive letter; on Linux each component is looked up case-insensitively once.
// Stored paths are Windows-1252; native paths are UTF-8 with "/".
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace paths {

// The native path of a stored path: separators made "/", a drive letter dropped, and every
// component that exists in another letter case replaced by the existing name. Components that
// do not exist are kept as written, so the result also names files still to be created.
std::string ToNative(std::string_view stored);
// Native (UTF-8) path to a stored-form (Windows-1252) string.
std::string FromNative(std::string_view native);

// The native path of the entry of the native folder `dir` named `name` (UTF-8) apart from letter
// case: the exact spelling when it exists, else the first other spelling in name order, else
// `name` as written. For files the program reads from a known folder, whatever case they got.
std::string FindInFolder(const std::string& dir, std::string_view name);

bool FileExists(std::string_view stored);  // a regular file (or link to one)
bool DirectoryExists(std::string_view stored);

// The part after the last "\", "/" or ":".
std::string ExtractFileName(std::string_view path);
// Everything up to and including the last "\", "/" or ":".
std::string ExtractFilePath(std::string_view path);
// `dir` with a trailing "/" added when it ends in neither "/" nor "\".
std::string IncludeTrailingSeparator(std::string dir);

// Folder of the running executable (native, with a trailing "/").
std::string ExecutableDir();

enum class UserFolder { Config, Data };
// $XDG_CONFIG_HOME or ~/.config, $XDG_DATA_HOME or ~/.local/share; then "/quandrel/".
std::string UserFolderPath(UserFolder kind);
// First folder of $XDG_DATA_DIRS (default /usr/local/share/), with a trailing "/".
std::string SharedDataFolder();

// Where a file that belongs beside the program is written: inside `programDir` when the file (or
// the nearest existing folder on its way) is writable, else in the user folder of `kind`, with the
// same relative path. Returns a native path.
std::string BesideProgramForWrite(std::string_view programDir, std::string_view relative,
                                  UserFolder kind = UserFolder::Config);
// Where such a file is read from: the user folder's copy when it exists and the program folder
// is not writable, else the program folder's. Returns a native path.
std::string BesideProgramForRead(std::string_view programDir, std::string_view relative,
                                 UserFolder kind = UserFolder::Config);

// Where a file that belongs beside a project (native path `nativeFile`) is written: there when
// that folder may be written, else in the user's data folder, under the same path relative to
// `programDir` for a project among the program's own files (a shipped example), or under
// "Projects" and the folder's absolute path for any other. Returns a native path.
std::string BesideProjectForWrite(std::string_view programDir, const std::string& nativeFile);
// Where such a file is read from: the user's copy when the project's folder may not be written
// and the copy exists, else the file beside the project.
std::string BesideProjectForRead(std::string_view programDir, const std::string& nativeFile);

// Creates the folders on the way to a native file path; false when that fails.
bool CreateParentFolders(const std::string& nativeFile);

}  // namespace paths

namespace paths {

// Failures of the file functions beside the errno values.
inline constexpr int kNotRegularFile = 100001;  // a device, a pipe or a socket
inline constexpr int kFileTooLarge = 100002;    // longer than the limit of the reader
// What a failure code of these functions means, for messages.
std::string FileErrorText(int err);

// Replaces the native file with the bytes: written to a temporary file in the same folder,
// flushed, then renamed over it, so a failure keeps the old file; the folder is flushed after
// the rename. Temporary files a save of the same file left behind when it was killed go first.
// A symbolic link keeps naming the file and an existing file keeps its permissions. Returns 0
// or the errno of the failure (EISDIR for a folder, kNotRegularFile for a device, pipe or
// socket, which are never replaced); missing folders are a failure.
int ReplaceFileAtomic(const std::string& nativeFile, const void* data, size_t size);
// The same after creating missing folders; false on failure.
bool WriteFileAtomic(const std::string& nativeFile, const std::string& bytes);

// Files the program reads whole are at most this long.
inline constexpr size_t kMaxReadFileSize = size_t(1) << 30;
// Reads a whole regular file of at most `limit` bytes. Returns 0 or the failure: an errno of
// opening or reading (ENOENT when it does not exist, EISDIR for a folder), kNotRegularFile for
// anything but a regular file (opened without waiting for a writer), kFileTooLarge.
int ReadRegularFile(const std::string& nativeFile, std::string& bytes,
                    size_t limit = kMaxReadFileSize);
int ReadRegularFile(const std::string& nativeFile, std::vector<uint8_t>& bytes,
                    size_t limit = kMaxReadFileSize);
// The whole file; false when it cannot be read.
bool ReadFile(const std::string& nativeFile, std::string& bytes);

}  // namespace paths

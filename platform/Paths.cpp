/*
 * Resolves stored Windows-1252 paths to native UTF-8 ones, chooses between the program's or
 * project's folder and the user's, and reads and replaces whole files. ToNative is the gateway for
 * stored paths: it walks the components from the left and asks FindCaseInsensitive for those that
 * are missing as spelled. The Beside functions decide with Writable and only return a path, so a
 * caller that then saves there may first need CreateParentFolders, as WriteFileAtomic does.
 * ReplaceFileAtomic cleans up old temporaries, writes and flushes a new one, renames it and then
 * flushes the folder, in that order.
 */
#include "platform/Paths.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/Cp1252.h"

namespace paths {
namespace {

// Code points of a UTF-8 name, case-folded for the letters Windows-1252 can hold.
std::u32string Fold(std::string_view utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = utf8[i];
    char32_t cp;
    int n;
    if (c < 0x80) {
      cp = c;
      n = 1;
    } else if ((c >> 5) == 6) {
      cp = c & 0x1F;
      n = 2;
    } else if ((c >> 4) == 14) {
      cp = c & 0x0F;
      n = 3;
    } else if ((c >> 3) == 30) {
      cp = c & 0x07;
      n = 4;
    } else {
      cp = 0xFFFD;
      n = 1;
    }
    // A lead byte with too few bytes after it counts as one bad byte, which also keeps the loop
    // below inside the view.
    if (i + n > utf8.size()) {
      cp = 0xFFFD;
      n = 1;
    }
    for (int k = 1; k < n && cp != 0xFFFD; ++k) {
      unsigned char d = utf8[i + k];
      if ((d >> 6) != 2) {
        cp = 0xFFFD;
        // Only the lead byte is consumed, so the byte that broke the sequence is decoded afresh in
        // the next round.
        n = 1;
        break;
      }
      cp = (cp << 6) | (d & 0x3F);
    }
    i += n;
    // 0xD7 is the multiplication sign, not a letter; adding 0x20 would make it equal to the
    // division sign 0xF7.
    if ((cp >= 'A' && cp <= 'Z') || (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7)) cp += 0x20;
    else if (cp == 0x160 || cp == 0x152 || cp == 0x17D) cp += 1;
    else if (cp == 0x178) cp = 0xFF;
    out.push_back(cp);
  }
  return out;
}

// Follows links, so a link to nothing counts as missing, as does anything stat cannot reach.
bool Exists(const std::string& native) {
  struct stat st;
  return ::stat(native.c_str(), &st) == 0;
}

// Name in `dir` that equals `name` but for letter case; empty when there is none. Of several
// candidates the smallest is taken so the answer does not depend on directory order.
std::string FindCaseInsensitive(const std::string& dir, const std::string& name) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::u32string want = Fold(name);
  std::string best;
  while (dirent* e = ::readdir(d)) {
    std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    // Names are compared byte by byte: of "README" and "Readme", the first wins for "readme"
    // because 'E' sorts before 'e'.
    if (Fold(n) == want && (best.empty() || n < best)) best = n;
  }
  ::closedir(d);
  return best;
}

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  // A relative value is ignored like an unset one, so the result does not depend on the working
  // directory.
  return (v && *v == '/') ? std::string(v) : fallback;
}

std::string HomeDir() {
  // An empty HOME counts as unset; the user database comes next and /tmp is the last resort.
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  if (passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/tmp";
}

// An empty string becomes "/", the root, so a caller that means the working directory must test
// for empty first, as FindInFolder does.
std::string WithSlash(std::string s) {
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

// The result is still a stored path and may mix both separators; ToNative makes them uniform. An
// empty `dir` leaves `relative` as it is.
std::string JoinStored(std::string_view dir, std::string_view relative) {
  std::string s(dir);
  if (!s.empty() && s.back() != '/' && s.back() != '\\') s += '/';
  s += relative;
  return s;
}

// True when a file may be created or replaced at `native`: the nearest existing folder on its
// way (the parent, for an existing file, since saves replace by rename) accepts writes.
bool Writable(const std::string& native) {
  std::filesystem::path p(native);
  // An existing file must itself be writable, although a rename would need only the folder, so a
  // write-protected file is not replaced.
  if (Exists(native) && ::access(native.c_str(), W_OK) != 0) return false;
  std::filesystem::path dir = p.parent_path();
  // For "/a/b/c.txt" with only "/a" present, the walk goes from "/a/b" to "/a" and tests that.
  while (!dir.empty() && !Exists(dir.string())) {
    // The parent of the root is the root itself, so without this the loop could not end there.
    if (dir == dir.parent_path()) break;
    dir = dir.parent_path();
  }
  std::string d = dir.empty() ? "." : dir.string();
  return ::access(d.c_str(), W_OK) == 0;
}

}  // namespace

std::string ToNative(std::string_view stored) {
  // Converted first, because the names on disk that the components are compared with are UTF-8.
  std::string s = cp1252::ToUtf8(stored);
  std::replace(s.begin(), s.end(), '\\', '/');
  // "C:\Data\x" becomes "/Data/x", while "C:x" becomes the relative "x".
  if (s.size() >= 2 && s[1] == ':' &&
      ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z')))
    s.erase(0, 2);
  if (s.empty()) return s;
  bool absolute = s[0] == '/';
  bool trailing = s.back() == '/';
  std::vector<std::string> parts;
  for (size_t i = 0; i < s.size();) {
    size_t j = s.find('/', i);
    if (j == std::string::npos) j = s.size();
    // Empty components are dropped, so "a//b" gives the parts "a" and "b".
    if (j > i) parts.emplace_back(s.substr(i, j - i));
    i = j + 1;
  }
  std::string cur = absolute ? "/" : "";
  bool resolving = true;  // stop looking once a component is missing
  for (size_t k = 0; k < parts.size(); ++k) {
    std::string part = parts[k];
    if (resolving && part != "." && part != "..") {
      // The exact spelling wins when it exists, and the folder is read only when it does not.
      if (!Exists(cur + part)) {
        std::string found = FindCaseInsensitive(cur.empty() ? "." : cur, part);
        // Nothing can exist below a missing component, so the rest is taken as written: with only
        // "/data" present, "\DATA\New\a.txt" gives "/data/New/a.txt".
        if (found.empty()) resolving = false;
        else part = found;
      }
    }
    cur += part;
    if (k + 1 < parts.size()) cur += '/';
  }
  // Splitting lost a final separator, so it is put back; the root already ends in one.
  if (trailing && (cur.empty() || cur.back() != '/')) cur += '/';
  return cur;
}

std::string FindInFolder(const std::string& dir, std::string_view name) {
  std::string folder = dir.empty() ? std::string() : WithSlash(dir);
  std::string exact = folder + std::string(name);
  // An empty name gives the folder itself, with its slash.
  if (name.empty() || Exists(exact)) return exact;
  std::string found = FindCaseInsensitive(folder.empty() ? "." : folder, std::string(name));
  return found.empty() ? exact : folder + found;
}

std::string FromNative(std::string_view native) { return cp1252::FromUtf8(native); }

// The path is resolved by ToNative first, so another letter case or a drive letter still finds the
// file.
bool FileExists(std::string_view stored) {
  if (stored.empty()) return false;
  struct stat st;
  return ::stat(ToNative(stored).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(std::string_view stored) {
  if (stored.empty()) return false;
  struct stat st;
  return ::stat(ToNative(stored).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ExtractFileName(std::string_view path) {
  // The colon counts as a separator, so "C:a.txt" gives "a.txt". A path that ends in a separator
  // gives an empty name.
  size_t p = path.find_last_of("\\/:");
  return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}

// Splits at the same place as ExtractFileName, so the two results joined give the whole path
// again.
std::string ExtractFilePath(std::string_view path) {
  size_t p = path.find_last_of("\\/:");
  return p == std::string_view::npos ? std::string() : std::string(path.substr(0, p + 1));
}

std::string IncludeTrailingSeparator(std::string dir) {
  if (dir.empty() || (dir.back() != '/' && dir.back() != '\\')) dir += '/';
  return dir;
}

std::string ExecutableDir() {
  std::error_code ec;
  // On Linux this link names the running program's file; if it cannot be read, the working
  // directory stands in.
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return WithSlash(std::filesystem::current_path(ec).string());
  return WithSlash(p.parent_path().string());
}

std::string UserFolderPath(UserFolder kind) {
  std::string base = kind == UserFolder::Config
                         ? EnvOr("XDG_CONFIG_HOME", HomeDir() + "/.config")
                         : EnvOr("XDG_DATA_HOME", HomeDir() + "/.local/share");
  return WithSlash(base) + "quandrel/";
}

std::string SharedDataFolder() {
  const char* v = std::getenv("XDG_DATA_DIRS");
  std::string first;
  if (v && *v) {
    std::string_view s = v;
    // Without a colon, find returns npos and the whole value is taken; "/a:/b" gives "/a".
    first = std::string(s.substr(0, s.find(':')));
  }
  if (first.empty() || first[0] != '/') first = "/usr/local/share";
  return WithSlash(first);
}

namespace {
// Whether the program folder takes the files written beside the program: when it may be written,
// except that a program run from its build folder (which `cmake --install` copies from) leaves
// that folder alone while the user's folder can take them.
bool ProgramFolderTakes(std::string_view programDir, const std::string& inProgram,
                        UserFolder kind) {
  if (!Writable(inProgram)) return false;
  bool buildFolder = Exists(ToNative(JoinStored(programDir, "cmake_install.cmake"))) &&
                     Exists(ToNative(JoinStored(programDir, "CMakeFiles")));
  // "probe" is only a name for Writable to test and is never created. The folder need not exist
  // yet, since Writable climbs to the nearest one that does.
  return !buildFolder || !Writable(UserFolderPath(kind) + "probe");
}
}  // namespace

std::string BesideProgramForWrite(std::string_view programDir, std::string_view relative,
                                  UserFolder kind) {
  std::string inProgram = ToNative(JoinStored(programDir, relative));
  if (ProgramFolderTakes(programDir, inProgram, kind)) return inProgram;
  // The user folder is native, so it is turned into stored form before joining; otherwise ToNative
  // would convert its UTF-8 bytes a second time.
  return ToNative(FromNative(UserFolderPath(kind)) + std::string(relative));
}

std::string BesideProgramForRead(std::string_view programDir, std::string_view relative,
                                 UserFolder kind) {
  std::string inProgram = ToNative(JoinStored(programDir, relative));
  // The same test as for writing, so a file just written is the one read back, even when an older
  // copy lies in the user's folder.
  if (ProgramFolderTakes(programDir, inProgram, kind)) return inProgram;
  std::string user = ToNative(FromNative(UserFolderPath(kind)) + std::string(relative));
  return Exists(user) ? user : inProgram;
}

namespace {
// With the program in "/opt/q", "/opt/q/Demos/a" maps to "Demos/a" in the data folder and
// "/srv/x/a" to "Projects/srv/x/a". The comparison is by text alone; links are not resolved.
std::string UserCopyOfProjectFile(std::string_view programDir, const std::string& nativeFile) {
  std::error_code ec;
  std::filesystem::path file = std::filesystem::absolute(nativeFile, ec).lexically_normal();
  std::filesystem::path prog =
      std::filesystem::absolute(ToNative(std::string(programDir)), ec).lexically_normal();
  std::filesystem::path rel = file.lexically_relative(prog);
  std::string data = UserFolderPath(UserFolder::Data);
  // A relative path that starts with ".." leaves the program folder, so the file is not one of the
  // program's own.
  if (!prog.empty() && !rel.empty() && *rel.begin() != "..") return data + rel.string();
  return data + "Projects" + file.string();
}
}  // namespace

std::string BesideProjectForWrite(std::string_view programDir, const std::string& nativeFile) {
  if (Writable(nativeFile)) return nativeFile;
  return UserCopyOfProjectFile(programDir, nativeFile);
}

std::string BesideProjectForRead(std::string_view programDir, const std::string& nativeFile) {
  if (Writable(nativeFile)) return nativeFile;
  std::string user = UserCopyOfProjectFile(programDir, nativeFile);
  // Without a user's copy the project's own file is read, since being write-protected does not
  // stop reading.
  return Exists(user) ? user : nativeFile;
}

bool CreateParentFolders(const std::string& nativeFile) {
  std::filesystem::path dir = std::filesystem::path(nativeFile).parent_path();
  // A bare file name lies in the working directory, so there is nothing to create.
  if (dir.empty()) return true;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // create_directories also returns false for folders that already exist, so success is judged by
  // the error code and by what is there now.
  return !ec && std::filesystem::is_directory(dir, ec);
}

}  // namespace paths

#include <fcntl.h>
#include <signal.h>

#include <cerrno>
#include <cstring>

namespace paths {

std::string FileErrorText(int err) {
  // These two codes are not errno values, so they are answered before strerror is asked.
  if (err == kNotRegularFile) return "not a regular file";
  if (err == kFileTooLarge) return "file too large";
  return std::strerror(err);
}

namespace {

// Temporary files of a save of `target` are named target + ".tmp" + process id + "_" + attempt.
std::string TempPrefix(const std::string& target) { return target + ".tmp"; }

// Removes the temporary files of `target` whose save no longer runs: their process is gone (a
// save killed midway), or it is this process, which saves one file at a time.
void RemoveStaleTemporaries(const std::string& target) {
  std::filesystem::path t(target);
  std::string dir = t.has_parent_path() ? t.parent_path().string() : std::string(".");
  // readdir gives names without their folder, so the prefix is built from the file name alone.
  std::string prefix = t.filename().string() + ".tmp";
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> stale;
  while (dirent* e = ::readdir(d)) {
    std::string_view name(e->d_name);
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) continue;
    std::string_view rest = name.substr(prefix.size());
    size_t bar = rest.find('_');
    if (bar == 0 || bar == std::string_view::npos || bar + 1 == rest.size()) continue;
    auto digits = [](std::string_view v) {
      return std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // With at most nine digits, the largest id, 999999999, still fits a 32-bit pid_t and stol
    // cannot overflow.
    if (!digits(rest.substr(0, bar)) || !digits(rest.substr(bar + 1)) || bar > 9) continue;
    pid_t pid = (pid_t)std::stol(std::string(rest.substr(0, bar)));
    // Signal 0 sends nothing and only tests for the process. An EPERM answer means that it runs
    // under another user, so its file is kept.
    bool gone = pid == ::getpid() || (::kill(pid, 0) != 0 && errno == ESRCH);
    if (gone) stale.push_back(dir + "/" + std::string(name));
  }
  ::closedir(d);
  // Deleted only after the listing is closed, so the folder does not change while it is read.
  // lstat keeps a link of that name from being taken for a regular file.
  for (const std::string& f : stale) {
    struct stat st {};
    if (::lstat(f.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(f.c_str());
  }
}

// After a rename the folder entry itself must reach the disk.
void SyncFolderOf(const std::string& target) {
  std::filesystem::path t(target);
  std::string dir = t.has_parent_path() ? t.parent_path().string() : std::string(".");
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Failures here are not reported, because the rename has already put the new file in place.
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

template <class Bytes>
int ReadRegular(const std::string& nativeFile, Bytes& bytes, size_t limit) {
  bytes.clear();
  // Non-blocking, so a FIFO without a writer does not hold the open.
  int fd = ::open(nativeFile.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int e = errno;
    ::close(fd);
    return e;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
  }
  if ((uint64_t)st.st_size > limit) {
    ::close(fd);
    return kFileTooLarge;
  }
  // The size only reserves space. Some files, such as those in /proc, report 0 and still have
  // content, so the loop reads until the end.
  if (st.st_size > 0) bytes.reserve((size_t)st.st_size);
  uint8_t buf[65536];
  int err = 0;
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      err = errno;
      break;
    }
    if (n == 0) break;
    // A file that grows while it is read stops at the limit too.
    if (bytes.size() + (size_t)n > limit) {
      err = kFileTooLarge;
      break;
    }
    bytes.insert(bytes.end(), buf, buf + n);
  }
  ::close(fd);
  // A failure midway leaves no partial content behind.
  if (err) bytes.clear();
  return err;
}

}  // namespace

int ReadRegularFile(const std::string& nativeFile, std::string& bytes, size_t limit) {
  return ReadRegular(nativeFile, bytes, limit);
}

int ReadRegularFile(const std::string& nativeFile, std::vector<uint8_t>& bytes, size_t limit) {
  return ReadRegular(nativeFile, bytes, limit);
}

int ReplaceFileAtomic(const std::string& nativeFile, const void* data, size_t size) {
  std::string target = nativeFile;
  // The rename below must hit the file a link points to, not the link. For a file that does not
  // exist yet realpath fails and the given name stays.
  if (char* real = ::realpath(nativeFile.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  struct stat st {};
  bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return EISDIR;
  // A rename would put a plain file in place of the device or pipe.
  if (exists && !S_ISREG(st.st_mode)) return kNotRegularFile;
  RemoveStaleTemporaries(target);
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    tmp = TempPrefix(target) + std::to_string(::getpid()) + "_" + std::to_string(attempt);
    // O_EXCL makes sure that the file is new; a taken name moves on to the next attempt, and
    // another error ends the search. The umask trims 0666 for new files.
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return errno;
  int err = 0;
  const char* bytes = static_cast<const char*>(data);
  size_t done = 0;
  // write may take fewer bytes than asked, so the loop goes on from `done`. A size of 0 skips it
  // and yields an empty file.
  while (done < size && err == 0) {
    ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0) {
      if (errno != EINTR) err = errno;
    } else {
      done += (size_t)n;
    }
  }
  if (err == 0 && exists && ::fchmod(fd, st.st_mode & 07777) != 0) err = errno;
  // Flushed before the rename; otherwise a crash could leave the final name on a file whose
  // content never reached the disk.
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  // close runs even after an error, but its own failure must not hide the first one.
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(tmp.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) ::unlink(tmp.c_str());
  else SyncFolderOf(target);
  return err;
}

bool WriteFileAtomic(const std::string& nativeFile, const std::string& bytes) {
  if (!CreateParentFolders(nativeFile)) return false;
  return ReplaceFileAtomic(nativeFile, bytes.data(), bytes.size()) == 0;
}

bool ReadFile(const std::string& nativeFile, std::string& bytes) {
  // Read into a local string so that `bytes` keeps its old content on failure, unlike
  // ReadRegularFile, which clears it.
  std::string read;
  if (ReadRegularFile(nativeFile, read) != 0) return false;
  bytes = std::move(read);
  return true;
}

}  // namespace paths

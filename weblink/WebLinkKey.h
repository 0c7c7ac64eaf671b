#pragma once
// The web link's opening (see WebLinkProtocol.h): the key both ends prove they know without
// sending it, and the file that holds it. Header only, QtCore and POSIX: the web-server program
// includes it without linking any of the program's libraries.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace weblink {

// The key of the server listening on `port`: "<cache>/quandrel/weblink-<port>.key", the cache
// folder being $XDG_CACHE_HOME (when it is absolute) or ~/.cache.
inline std::string KeyFilePath(uint16_t port) {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  std::string root;
  if (cache && cache[0] == '/') {
    root = cache;
  } else {
    const char* home = std::getenv("HOME");
    root = std::string(home ? home : "") + "/.cache";
  }
  return root + "/quandrel/weblink-" + std::to_string(port) + ".key";
}

// 32 random bytes as 64 hex digits: a key or a challenge.
inline QByteArray NewSecret() {
  QByteArray b(32, '\0');
  QRandomGenerator::system()->generate(b.begin(), b.end());
  return b.toHex();
}

// What an end sends to prove it holds `key`: the hex HMAC-SHA256 of its role ("program" or
// "server"), a blank and the other end's challenge. The roles differ, so that neither end's
// proof can be sent back as the other's.
inline QByteArray Proof(const QByteArray& key, const char* role, const QByteArray& challenge) {
  return QMessageAuthenticationCode::hash(QByteArray(role) + " " + challenge, key,
                                          QCryptographicHash::Sha256)
      .toHex();
}

// Compares without leaving how many leading bytes matched in the time taken.
inline bool SameProof(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size()) return false;
  unsigned char d = 0;
  for (qsizetype i = 0; i < a.size(); ++i) d |= static_cast<unsigned char>(a[i] ^ b[i]);
  return d == 0;
}

// Writes the key readable by this user only (folders made 0700), replacing the file whole.
inline bool WriteKeyFile(const std::string& path, const QByteArray& key) {
  std::string dir = path.substr(0, path.rfind('/'));
  std::string made;
  for (size_t at = 1; at != std::string::npos;) {
    at = dir.find('/', at + 1);
    made = dir.substr(0, at);
    ::mkdir(made.c_str(), 0700);
  }
  std::string temp = path + "." + std::to_string(::getpid());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, 0600) == 0 &&
            ::write(fd, key.constData(), static_cast<size_t>(key.size())) == key.size();
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(temp.c_str(), path.c_str()) == 0) return true;
  ::unlink(temp.c_str());
  return false;
}

// The key in the file, when the file is this user's, a plain file, and nobody else may read or
// write it; nothing otherwise.
inline std::optional<QByteArray> ReadKeyFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  char buf[129];
  ssize_t n = -1;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() &&
      (st.st_mode & 077) == 0)
    n = ::read(fd, buf, sizeof buf);
  ::close(fd);
  if (n < 32 || n >= static_cast<ssize_t>(sizeof buf)) return std::nullopt;
  return QByteArray(buf, n).trimmed();
}

}  // namespace weblink

/*
 * Looks programs up on the search path, starts them detached, and turns a start request into
 * either a new process or a hand-over to the desktop shell. Requests enter through `Starter()`,
 * which gives the installed starter or, without one, the system starter. That one sorts a request
 * by its verb and by what the file turns out to be, then calls `SpawnDetached` or the shell. A
 * spawn resolves the program before forking, because between fork and exec the child may use
 * nothing but async-signal-safe calls.
 */
#include "platform/Process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cctype>
#include <cstdlib>

#include "platform/Cp1252.h"
#include "platform/Paths.h"
#include "platform/Shell.h"

namespace process {

// A name with a slash is checked as it stands and never searched for. Otherwise the entries are
// tried in order and the first match wins. An empty entry means the current folder: "/a::/b" tries
// /a, then ".", then /b.
std::string FindOnPath(const std::string& program) {
  if (program.empty()) return {};
  if (program.find('/') != std::string::npos)
    return ::access(program.c_str(), X_OK) == 0 ? program : std::string();
  const char* env = std::getenv("PATH");
  std::string path = env ? env : "/usr/local/bin:/usr/bin:/bin";
  size_t i = 0;
  // With `<=` the empty entry after a trailing colon is still visited: for "/a:" the second round
  // has i = 3 = size and tries ".".
  while (i <= path.size()) {
    size_t j = path.find(':', i);
    if (j == std::string::npos) j = path.size();
    std::string dir = path.substr(i, j - i);
    if (dir.empty()) dir.push_back('.');
    std::string full = dir + "/" + program;
    struct stat st;
    // The regular-file test is needed because X_OK also succeeds on a folder that may be entered.
    if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(full.c_str(), X_OK) == 0)
      return full;
    i = j + 1;
  }
  return {};
}

namespace {

// In the child before exec: no descriptor of ours (sockets, listeners, files) reaches the
// program, only its standard input, output and error. Marked close-on-exec rather than closed,
// so the start report pipe still works until exec. Async-signal-safe.
void CloseDescriptorsOnExec() {
  // A kernel without this call or flag makes it fail; the loop below then marks the descriptors
  // one by one.
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  rlimit lim{};
  // Bounds the loop when the descriptor limit is infinite or at least 1048576, where a walk over
  // every number would take too long.
  int highest = 65536;
  if (::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY &&
      lim.rlim_cur < (rlim_t)(1 << 20))
    highest = (int)lim.rlim_cur;
  for (int fd = 3; fd < highest; ++fd) {
    int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0 && !(flags & FD_CLOEXEC)) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  }
}

}  // namespace

bool SpawnDetached(const std::vector<std::string>& argv) {
  return SpawnDetached(argv, std::string());
}

// Forks twice: the middle child exits at once and is reaped here, so the running program is an
// orphan that the system reaps, not this process. The call waits until exec has succeeded or
// failed, not for the program to finish.
bool SpawnDetached(const std::vector<std::string>& argv, const std::string& cwd) {
  if (argv.empty()) return false;
  std::string exe = FindOnPath(argv[0]);
  if (exe.empty()) return false;
  std::vector<char*> args;
  // The pointers refer to the caller's strings, which outlive the call; execv wants them non-const
  // but does not modify them.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // A pipe closed on exec tells whether the grandchild started the program.
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  pid_t child = ::fork();
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }
  if (child == 0) {
    // Only async-signal-safe calls from here on.
    ::setsid();
    pid_t grandchild = ::fork();
    if (grandchild == 0) {
      CloseDescriptorsOnExec();
      // Entered in the grandchild, so the folder of this process stays as it is.
      if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) {
        char fail = 1;
        (void)!::write(fds[1], &fail, 1);
        ::_exit(127);
      }
      ::execv(exe.c_str(), args.data());
      char fail = 1;
      (void)!::write(fds[1], &fail, 1);
      ::_exit(127);
    }
    ::_exit(grandchild < 0 ? 1 : 0);
  }
  ::close(fds[1]);
  // The parent's write end has to be closed by now; otherwise the read below would never see the
  // end of the pipe.
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
  char buf;
  ssize_t n;
  while ((n = ::read(fds[0], &buf, 1)) < 0 && errno == EINTR) {}
  ::close(fds[0]);
  // End of file (n == 0) means exec closed the last write end, so the program is running; a byte
  // (n == 1) means chdir or exec failed. The exit status covers a failed second fork, which also
  // ends in n == 0.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
}

// `have` records that a parameter has begun even if it has no characters, so `a "" "b c"` gives
// three entries: a, an empty one, and b c. Quotes may open inside a word: `x"y z"` becomes the
// single entry xy z. A quote left open runs to the end of the text.
std::vector<std::string> SplitParameters(const std::string& text) {
  std::vector<std::string> out;
  std::string cur;
  bool inQuotes = false, have = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Other backslashes are kept as ordinary characters, so C:\dir passes through unchanged.
    if (c == '\\' && i + 1 < text.size() && text[i + 1] == '"') {
      cur.push_back('"');
      have = true;
      ++i;
    } else if (c == '"') {
      inQuotes = !inQuotes;
      have = true;
    } else if (!inQuotes && (c == ' ' || c == '\t')) {
      if (have) out.push_back(cur);
      cur.clear();
      have = false;
    } else {
      cur.push_back(c);
      have = true;
    }
  }
  if (have) out.push_back(cur);
  return out;
}

namespace {

std::string Lower(std::string s) {
  // The cast matters for bytes from 0x80 up, which may be negative as char and are then undefined
  // input for tolower.
  for (char& c : s) c = (char)std::tolower((unsigned char)c);
  return s;
}

bool IsAddress(const std::string& s) {
  return s.find("://") != std::string::npos || Lower(s.substr(0, 7)) == "mailto:";
}

std::string Native(const std::optional<std::string>& s) {
  return s ? paths::ToNative(*s) : std::string();
}

}  // namespace

bool TSystemStarter::Start(const TStartRequest& r) {
  const std::string stored = r.File.value_or(std::string());
  if (stored.empty()) return false;
  const std::string verb = Lower(r.Verb.value_or(std::string()));
  const std::string folder = Native(r.Folder);
  // Tested on the stored text, before ToNative would treat the address as a path.
  if (IsAddress(stored)) {
    if (verb.empty() || verb == "open") return shell::Shell().Open(cp1252::ToUtf8(stored));
    return false;
  }
  std::string file = paths::ToNative(stored);
  if (!folder.empty() && file.front() != '/') file = folder + "/" + file;
  struct stat st;
  const bool exists = ::stat(file.c_str(), &st) == 0;
  const bool isDir = exists && S_ISDIR(st.st_mode);
  if (verb == "explore") {
    if (isDir) return shell::Shell().Open(file);
    size_t cut = file.find_last_of('/');
    // For /a/b.txt the cut is at 2 and /a is opened; for /b.txt it is at 0, where substr would
    // give an empty text, hence the explicit "/".
    return exists && cut != std::string::npos &&
           shell::Shell().Open(cut == 0 ? "/" : file.substr(0, cut));
  }
  // The "--" keeps a file name that begins with a dash from being read as an option of lp.
  if (verb == "print") return exists && !isDir && SpawnDetached({"lp", "--", file}, folder);
  if (!verb.empty() && verb != "open") return false;
  if (isDir) return shell::Shell().Open(file);
  std::string program;
  if (exists && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0) {
    // The "./" gives a bare name a slash, so FindOnPath takes this very file instead of searching
    // $PATH for a namesake.
    program = file.front() == '/' ? file : "./" + file;
  } else if (!exists && stored.find_first_of("\\/") == std::string::npos) {
    program = FindOnPath(stored);
  }
  if (program.empty()) return exists && shell::Shell().Open(file);
  std::vector<std::string> argv{program};
  // Split first and converted afterwards, so each argument reaches the program as UTF-8.
  for (auto& a : SplitParameters(r.Parameters.value_or(std::string())))
    argv.push_back(cp1252::ToUtf8(a));
  return SpawnDetached(argv, folder);
}

namespace {
TSystemStarter systemStarter;
// Not owned: whoever installs a starter keeps it alive until it is replaced. Null selects the
// system starter.
TStarter* currentStarter = nullptr;
}  // namespace

TStarter& Starter() { return currentStarter ? *currentStarter : systemStarter; }

TStarter* SetStarter(TStarter* s) {
  TStarter* old = currentStarter;
  currentStarter = s;
  return old;
}

}  // namespace process

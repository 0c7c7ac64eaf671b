#pragma once
// What the web server's tests share: the server run as its own process, a browser's plain
// HTTP request on a blocking socket, and a scripted program on the other end of the web link.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <sys/stat.h>

#include <QByteArray>

#include "weblink/WebLinkKey.h"
#include "support/LoopbackPeer.h"

extern char** environ;

namespace webtest {

// A child process with its standard output on a pipe; ended with SIGTERM when it goes.
class Child {
public:
  // `quiet`: its output and errors go nowhere (a chatty helper that nobody reads).
  Child(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {},
        bool quiet = false) {
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (quiet) {
      posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    } else {
      posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    }
    posix_spawn_file_actions_addclose(&fa, out[0]);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    std::vector<std::string> a = args;
    std::vector<char*> argv;
    for (auto& s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<std::string> e = extraEnv;
    std::vector<char*> env;
    // A variable given replaces the one inherited.
    auto given = [&e](const char* entry) {
      for (const std::string& s : e)
        if (s.compare(0, s.find('=') + 1, entry, 0, s.find('=') + 1) == 0) return true;
      return false;
    };
    for (char** p = environ; *p; ++p)
      if (!given(*p)) env.push_back(*p);
    for (auto& s : e) env.push_back(s.data());
    env.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &fa, &attr, argv.data(), env.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    ::close(out[1]);
    out_ = out[0];
  }
  ~Child() {
    Stop();
    if (out_ >= 0) ::close(out_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The next line of its output, waiting at most `seconds`; empty at the end or on time-out.
  std::string ReadLine(double seconds = 10.0) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      if (size_t lf = buffer_.find('\n'); lf != std::string::npos) {
        std::string line = buffer_.substr(0, lf);
        buffer_.erase(0, lf + 1);
        return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || out_ < 0) return {};
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
      char buf[4096];
      ssize_t n = ::read(out_, buf, sizeof buf);
      if (n <= 0) {
        ended_ = true;
        return {};
      }
      buffer_.append(buf, static_cast<size_t>(n));
    }
  }
  // Everything it writes until it closes its output, waiting at most `seconds` in all.
  std::string ReadAll(double seconds = 10.0) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::string all;
    for (;;) {
      double left = std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count();
      std::string line = ReadLine(left);
      if (line.empty() && (left <= 0 || Ended())) break;
      all += line + "\n";
    }
    return all + buffer_;
  }
  // Sends SIGTERM and waits; the exit status, or -1 when it did not exit normally.
  int Stop() {
    if (pid_ <= 0) return status_;
    ::kill(pid_, SIGTERM);
    int ws = 0;
    ::waitpid(pid_, &ws, 0);
    pid_ = -1;
    status_ = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    return status_;
  }
  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  bool Ended() const { return ended_; }

private:
  pid_t pid_ = -1;
  int out_ = -1;
  int status_ = -1;
  bool ended_ = false;
  std::string buffer_;
};

// The resident memory of a process in KiB; 0 when it is not known.
inline long ResidentKiB(pid_t pid) {
  FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (!f) return 0;
  char line[256];
  long kib = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmRSS: %ld kB", &kib) == 1) break;
  std::fclose(f);
  return kib;
}

// quandrel-webserver on free ports with the given extra options; its ports read from the line
// it prints once it listens. Its cache folder (where it writes the link's key) is
// `baseDir`/cache, or `cacheHome`. `openFiles`: the descriptor limit it runs under (0: the
// inherited one).
class ServerProcess {
public:
  ServerProcess(const std::string& baseDir, std::vector<std::string> options = {},
                std::string cacheHome = {}, int openFiles = 0)
      : cache_(cacheHome.empty() ? baseDir + "/cache" : cacheHome) {
    std::vector<std::string> args{QD_WEBSERVER_PATH, "--port", "0", "--link-port", "0",
                                  "--base-dir",      baseDir};
    args.insert(args.end(), options.begin(), options.end());
    if (openFiles > 0)
      args.insert(
          args.begin(),
          {"/bin/sh", "-c", "ulimit -n " + std::to_string(openFiles) + " && exec \"$0\" \"$@\""});
    child_ = std::make_unique<Child>(args, std::vector<std::string>{"XDG_CACHE_HOME=" + cache_});
    banner_ = child_->ReadLine();
    std::smatch m;
    static const std::regex re("http://[^:]+:(\\d+)/ program link 127\\.0\\.0\\.1:(\\d+)");
    if (std::regex_search(banner_, m, re)) {
      http_ = static_cast<uint16_t>(std::stoi(m[1]));
      link_ = static_cast<uint16_t>(std::stoi(m[2]));
    }
  }
  uint16_t HttpPort() const { return http_; }
  uint16_t LinkPort() const { return link_; }
  // The file with the link's key, as the server wrote it.
  std::string KeyFile() const {
    return cache_ + "/quandrel/weblink-" + std::to_string(link_) + ".key";
  }
  long ResidentKiB() const { return webtest::ResidentKiB(child_->Pid()); }
  const std::string& Banner() const { return banner_; }
  int Stop() { return child_->Stop(); }
  // Waits for a line of its output that holds `text` ("program connected").
  bool WaitOutput(const std::string& text, double seconds = 10.0) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      std::string line = child_->ReadLine(
          std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count());
      if (line.find(text) != std::string::npos) return true;
      if (line.empty()) return false;
    }
    return false;
  }

private:
  std::string cache_;
  std::unique_ptr<Child> child_;
  std::string banner_;
  uint16_t http_ = 0, link_ = 0;
};

struct HttpReply {
  int status = 0;                              // 0: no answer
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

// Sends `raw` to 127.0.0.1:port and reads the answer until the server closes the connection.
inline HttpReply SendRaw(uint16_t port, const std::string& raw, double seconds = 15.0) {
  HttpReply r;
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (::connect(fd, (sockaddr*)&a, sizeof a) != 0) {
    ::close(fd);
    return r;
  }
  ::send(fd, raw.data(), raw.size(), MSG_NOSIGNAL);
  std::string in;
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // Until the server closes, or the body its Content-Length names is in.
  auto complete = [&in] {
    size_t headEnd = in.find("\r\n\r\n");
    if (headEnd == std::string::npos) return false;
    std::string head = in.substr(0, headEnd);
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t cl = head.find("\r\ncontent-length:");
    return cl != std::string::npos && in.size() >= headEnd + 4 + std::stoul(head.substr(cl + 17));
  };
  while (!complete()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buf[8192];
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    in.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  size_t headEnd = in.find("\r\n\r\n");
  if (in.rfind("HTTP/1.1 ", 0) != 0 || headEnd == std::string::npos) return r;
  r.status = std::stoi(in.substr(9, 3));
  size_t pos = in.find("\r\n") + 2;
  while (pos < headEnd) {
    size_t eol = in.find("\r\n", pos);
    std::string line = in.substr(pos, eol - pos);
    size_t colon = line.find(':');
    std::string name = line.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t v = line.find_first_not_of(' ', colon + 1);
    r.headers[name] = v == std::string::npos ? "" : line.substr(v);
    pos = eol + 2;
  }
  r.body = in.substr(headEnd + 4);
  return r;
}

inline std::string HostHeader(uint16_t port) {
  return "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
}

inline HttpReply Get(uint16_t port, const std::string& target, const std::string& method = "GET") {
  return SendRaw(port, method + " " + target + " HTTP/1.1\r\n" + HostHeader(port) + "\r\n");
}

// A form as a browser posts it from one of the server's pages.
inline HttpReply Post(uint16_t port, const std::string& target, const std::string& body) {
  return SendRaw(port, "POST " + target + " HTTP/1.1\r\n" + HostHeader(port) +
                           "Origin: http://127.0.0.1:" + std::to_string(port) +
                           "\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                           "Content-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n" + body);
}

// The token a page carries for its forms and actions; empty when it has none.
inline std::string PageToken(const std::string& page) {
  std::smatch m;
  static const std::regex re("var t='([0-9a-f]+)'");
  return std::regex_search(page, m, re) ? m[1].str() : std::string();
}

// A connection from the loopback address `source` (127.0.0.x) to 127.0.0.1:port; -1 when it
// fails.
inline int ConnectFrom(const char* source, uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  ::inet_pton(AF_INET, source, &a.sin_addr);
  if (::bind(fd, (sockaddr*)&a, sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (::connect(fd, (sockaddr*)&a, sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// What arrives on the connection until it closes or `seconds` pass.
inline std::string ReadUntilClosed(int fd, double seconds = 15.0) {
  std::string in;
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buf[8192];
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    in.append(buf, static_cast<size_t>(n));
  }
  return in;
}

// The program's end of the web link, connected to the server's link port: it answers "Name?"
// with its caption and client number and "FPL=" with the page `Answer` gives, and records
// every line it receives.
class FakeProgram {
public:
  // `keyFile`: the server's key, that the program proves it holds in the opening.
  FakeProgram(uint16_t linkPort, const std::string& keyFile)
      : key_(weblink::ReadKeyFile(keyFile).value_or(QByteArray())) {
    // The server speaks first: the reader starts only once it has its handler.
    loopback::WaitFor(
        [&] {
          int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
          sockaddr_in a{};
          a.sin_family = AF_INET;
          a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
          a.sin_port = htons(linkPort);
          if (::connect(fd, (sockaddr*)&a, sizeof a) == 0) {
            link_ = std::make_unique<loopback::Link>(fd);
            return true;
          }
          ::close(fd);
          return false;
        },
        10.0);
    if (!link_) return;
    link_->OnData = [this](loopback::Link& l, std::string& in) {
      size_t lf;
      while ((lf = in.find('\n')) != std::string::npos) {
        std::string line = in.substr(0, lf);
        in.erase(0, lf + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (opening_ < 3) Opening(l, line);
        else OnLine(l, line);
      }
    };
    link_->Start();
  }
  bool Connected() const { return link_ != nullptr; }
  // The server proved that it holds the key.
  bool Opened() {
    std::lock_guard<std::mutex> g(m_);
    return opening_ == 3;
  }
  bool WaitOpened(double seconds = 10.0) {
    return loopback::WaitFor([&] { return Opened(); }, seconds);
  }
  // The answer to "FPL=" panel with the web name: the raw bytes sent back ("" sends nothing).
  // By default the page of `Pages`, and "0" lines for a page that is not there.
  std::function<std::string(int panel, const std::string& name)> Answer;
  void SetPage(int panel, const std::string& name, const std::vector<std::string>& lines) {
    std::lock_guard<std::mutex> g(m_);
    pages_[{panel, name}] = lines;
  }
  std::string caption = "Panel";

  // Every line received, in order.
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> g(m_);
    return lines_;
  }
  // Waits until `n` lines have arrived.
  bool WaitLines(size_t n, double seconds = 10.0) {
    return loopback::WaitFor([&] { return Lines().size() >= n; }, seconds);
  }
  bool WaitClosed(double seconds = 10.0) {
    return loopback::WaitFor([&] { return link_->Closed(); }, seconds);
  }
  void Send(const std::string& bytes) { link_->Send(bytes); }

private:
  void Opening(loopback::Link& l, const std::string& line) {
    std::lock_guard<std::mutex> g(m_);
    if (opening_ == 0 && line == "Key?") {
      opening_ = 1;
    } else if (opening_ == 1) {
      challenge_ = weblink::NewSecret();
      l.Send((weblink::Proof(key_, "program", QByteArray::fromStdString(line)) + "\r\n" +
              challenge_ + "\r\n")
                 .toStdString());
      opening_ = 2;
    } else if (opening_ == 2 &&
               QByteArray::fromStdString(line) == weblink::Proof(key_, "server", challenge_)) {
      opening_ = 3;
    }
  }
  void OnLine(loopback::Link& l, const std::string& line) {
    std::unique_lock<std::mutex> g(m_);
    lines_.push_back(line);
    if (need_ == 0) {
      request_ = line;
      args_.clear();
      phase_ = 0;
      if (line == "Name?" || line.rfind("FPL=", 0) == 0) need_ = 1;
      else if (line == "Action!") need_ = 2;
      return;
    }
    args_.push_back(line);
    if (--need_ > 0) return;
    if (request_ == "Name?" && phase_ == 0) {
      l.Send(caption + "\r\n" + std::to_string(client_) + "\r\n");
      phase_ = 1;
      need_ = 1;
    } else if (request_ == "Name?") {
      client_ = std::atoi(line.c_str());
    } else if (request_.rfind("FPL=", 0) == 0 && phase_ == 0) {
      int panel = std::atoi(request_.c_str() + 4);
      std::string answer;
      if (Answer) {
        g.unlock();
        answer = Answer(panel, args_[0]);
        g.lock();
      } else {
        auto it = pages_.find({panel, args_[0]});
        if (it == pages_.end()) answer = "0\r\n";
        else {
          answer = std::to_string(it->second.size()) + "\r\n";
          for (auto& s : it->second) answer += s + "\r\n";
        }
      }
      if (!answer.empty()) l.Send(answer);
      phase_ = 1;
      need_ = 1;
    }
  }

  QByteArray key_, challenge_;
  int opening_ = 0;  // 0 "Key?" awaited, 1 the challenge, 2 the server's proof, 3 open
  std::unique_ptr<loopback::Link> link_;
  std::mutex m_;
  std::vector<std::string> lines_;
  std::map<std::pair<int, std::string>, std::vector<std::string>> pages_;
  std::string request_;
  std::vector<std::string> args_;
  int need_ = 0, phase_ = 0, client_ = 0;
};

}  // namespace webtest

#pragma once
// Peers on the loopback interface for the TCP devices' tests: a server that accepts clients
// and a client that connects, each recording what arrives and sending what the test says, on
// threads of their own with plain blocking sockets. Waits are bounded in real time (the peer is
// another thread: its bytes arrive when they arrive).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace loopback {

// Calls `poll` until it is true, for at most `seconds` of real time.
inline bool WaitFor(const std::function<bool()>& poll, double seconds = 5.0) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (poll()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return poll();
}

// A port nobody listens on at the moment of the call.
// A port for another process that binds it itself without address reuse: released at once.
inline uint16_t FreePortForPeer() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, (sockaddr*)&a, sizeof a);
  socklen_t n = sizeof a;
  ::getsockname(s, (sockaddr*)&a, &n);
  ::close(s);
  return ntohs(a.sin_port);
}

inline uint16_t FreePort() {
  // The port stays bound (with address reuse, never listening) for the next 64 calls: the
  // program's own listener, which also reuses addresses, may bind it beside this socket, while
  // the system hands it to no one else (no other test program's bind to port 0, no outgoing
  // connection) in the meantime.
  static std::mutex lock;
  static std::deque<int> held;
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  ::bind(s, (sockaddr*)&a, sizeof a);
  socklen_t n = sizeof a;
  ::getsockname(s, (sockaddr*)&a, &n);
  std::lock_guard l(lock);
  held.push_back(s);
  if (held.size() > 64) {
    ::close(held.front());
    held.pop_front();
  }
  return ntohs(a.sin_port);
}

// One connected socket with a reader thread.
class Link {
public:
  explicit Link(int fd) : fd_(fd) {
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  // Starts reading (after OnData is set).
  void Start() {
    reader_ = std::thread([this] {
      char buf[4096];
      for (;;) {
        ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) break;
        std::lock_guard<std::mutex> l(m_);
        in_.append(buf, (size_t)n);
        if (OnData) OnData(*this, in_);
      }
      closed_ = true;
    });
  }
  ~Link() {
    Close();
    if (reader_.joinable()) reader_.join();
    ::close(fd_);
  }
  void Send(const std::string& bytes) {
    size_t off = 0;
    while (off < bytes.size()) {
      ssize_t n = ::send(fd_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return;
      off += (size_t)n;
    }
  }
  std::string Received() {
    std::lock_guard<std::mutex> l(m_);
    return in_;
  }
  // Takes what arrived so far out.
  std::string Take() {
    std::lock_guard<std::mutex> l(m_);
    std::string s;
    s.swap(in_);
    return s;
  }
  bool Closed() const { return closed_; }
  void Close() { ::shutdown(fd_, SHUT_RDWR); }
  // Called on the reader thread with everything received and not taken (under the lock):
  // a responder answers from here and erases what it answered.
  std::function<void(Link&, std::string&)> OnData;

private:
  int fd_;
  std::mutex m_;
  std::string in_;
  std::atomic<bool> closed_{false};
  std::thread reader_;
};

// Listens on 127.0.0.1 (a free port unless one is given) and accepts every client.
class Server {
public:
  explicit Server(uint16_t port = 0) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    ::bind(fd_, (sockaddr*)&a, sizeof a);
    ::listen(fd_, 16);
    socklen_t n = sizeof a;
    ::getsockname(fd_, (sockaddr*)&a, &n);
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] {
      for (;;) {
        pollfd p{fd_, POLLIN, 0};
        int r = ::poll(&p, 1, 50);
        if (stop_) return;
        if (r <= 0) continue;
        int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) continue;
        auto link = std::make_shared<Link>(c);
        std::lock_guard<std::mutex> l(m_);
        if (OnAccept) OnAccept(*link);
        link->Start();
        links_.push_back(link);
      }
    });
  }
  ~Server() {
    stop_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    ::close(fd_);
    std::lock_guard<std::mutex> l(m_);
    links_.clear();
  }
  uint16_t Port() const { return port_; }
  size_t Count() {
    std::lock_guard<std::mutex> l(m_);
    return links_.size();
  }
  // The i-th client to connect, waiting for it when it has not been accepted yet (a client
  // is connected before the accepting thread took it); null when none comes.
  std::shared_ptr<Link> At(size_t i) {
    WaitClients(i + 1);
    std::lock_guard<std::mutex> l(m_);
    return i < links_.size() ? links_[i] : nullptr;
  }
  bool WaitClients(size_t n) {
    return WaitFor([&] { return Count() >= n; });
  }
  // Set before a client connects: the responder of every accepted link.
  std::function<void(Link&)> OnAccept;

private:
  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex m_;
  std::vector<std::shared_ptr<Link>> links_;
  std::thread acceptor_;
};

// A client of 127.0.0.1:port; null when nobody listens.
inline std::unique_ptr<Link> Connect(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (::connect(fd, (sockaddr*)&a, sizeof a) != 0) {
    ::close(fd);
    return nullptr;
  }
  auto link = std::make_unique<Link>(fd);
  link->Start();
  return link;
}

// Connects, retrying while the server is not up yet.
inline std::unique_ptr<Link> ConnectWhenUp(uint16_t port, double seconds = 10.0) {
  std::unique_ptr<Link> link;
  WaitFor([&] { return (link = Connect(port)) != nullptr; }, seconds);
  return link;
}

}  // namespace loopback

#pragma once
// A scripted peer process on a pseudo-terminal pair: the program opens the slave side by its
// path (mapped to a COM number), the peer (a python script run by /usr/bin/python3) talks on the
// master side, handed to it as file descriptor 3. The peer is stopped when the object goes.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/SerialPort.h"

class PtyPeer {
public:
  PtyPeer(int com, const std::string& script, std::vector<std::string> args = {}) {
    char name[128];
    termios t{};
    cfmakeraw(&t);
    if (openpty(&master_, &slave_, name, &t, nullptr) != 0) return;
    path_ = name;
    serial::SetComPathOverride(com, path_);
    com_ = com;
    // Everything the child needs is made before the fork: it only duplicates and executes.
    std::vector<std::string> argv{"python3", "-c", script};
    for (auto& a : args) argv.push_back(a);
    std::vector<char*> c;
    for (auto& a : argv) c.push_back(a.data());
    c.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(master_, 3);
      execv("/usr/bin/python3", c.data());
      _exit(127);
    }
    // The peer holds the master side alone: when it ends, the line hangs up.
    close(master_);
    master_ = -1;
  }
  ~PtyPeer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    if (com_ > 0) serial::SetComPathOverride(com_, "");
  }
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  bool Running() const { return pid_ > 0 && !path_.empty(); }
  const std::string& Path() const { return path_; }

  // Calls `poll` until it is true, for at most five seconds of real time: the peer is another
  // process, so its bytes arrive when they arrive.
  static bool WaitFor(const std::function<bool()>& poll) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
      if (poll()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return poll();
  }

private:
  int master_ = -1, slave_ = -1, com_ = 0;
  pid_t pid_ = -1;
  std::string path_;
};

#pragma once
// A peer program run for a test (a python3 script of Debian's, socat): started with its
// arguments, its output thrown away, ended when the object goes.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

class PeerProcess {
public:
  explicit PeerProcess(std::vector<std::string> argv) {
    std::vector<char*> c;
    for (auto& a : argv) c.push_back(a.data());
    c.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      int null = ::open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      setpgid(0, 0);
      execv(c[0], c.data());
      _exit(127);
    }
  }
  ~PeerProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;
  bool Running() const { return pid_ > 0; }

private:
  pid_t pid_ = -1;
};

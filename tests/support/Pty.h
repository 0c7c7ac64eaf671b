#pragma once
// A pseudo-terminal pair in raw mode: the program opens the slave side by its path, the test
// talks on the master side.
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <string>

struct Pty {
  int master = -1, slave = -1;
  std::string path;
  Pty() {
    char name[128];
    termios t{};
    cfmakeraw(&t);
    if (openpty(&master, &slave, name, &t, nullptr) == 0) path = name;
  }
  ~Pty() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  // Reads n bytes from the master side, or what came before the line ended.
  std::string ReadMaster(size_t n) {
    std::string out;
    char buf[256];
    while (out.size() < n) {
      ssize_t r = read(master, buf, std::min(sizeof buf, n - out.size()));
      if (r <= 0) break;
      out.append(buf, (size_t)r);
    }
    return out;
  }
};

#include "platform/Shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace shell {

bool TXdgOpenShell::Open(const std::string& target) {
  if (target.empty()) return false;
  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) return false;
  // Own session: the opened application outlives us and gets no terminal signals of ours.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  std::string prog = "xdg-open";
  std::string arg = target;
  char* argv[] = {prog.data(), arg.data(), nullptr};
  // None of our descriptors (sockets, listeners, files) reaches the opened program.
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    posix_spawnattr_destroy(&attr);
    return false;
  }
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "xdg-open", &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return false;
  // xdg-open may run as long as the application it starts; reap it without waiting here.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  }).detach();
  return true;
}

namespace {
TXdgOpenShell xdgShell;
TShell* current = nullptr;
}  // namespace

TShell& Shell() { return current ? *current : xdgShell; }

TShell* SetShell(TShell* s) {
  TShell* old = current;
  current = s;
  return old;
}

}  // namespace shell

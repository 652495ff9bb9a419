#include "win32/shell_execute.h"

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <mutex>
#include <vector>

extern char** environ;

namespace platform {
namespace {

std::mutex& OpenersLock() {
  static std::mutex lock;
  return lock;
}

// The openers started and not yet collected. Only these are ever waited for, so the host's
// own children are never touched.
std::vector<pid_t>& Openers() {
  static std::vector<pid_t> openers;
  return openers;
}

// Needs the lock held.
void CollectFinished() {
  std::vector<pid_t>& openers = Openers();
  for (std::size_t i = 0; i < openers.size();) {
    int status = 0;
    const pid_t result = waitpid(openers[i], &status, WNOHANG);
    // -1: the host collected it already (or ignores SIGCHLD); either way it is gone.
    if (result == openers[i] || result == -1) {
      openers[i] = openers.back();
      openers.pop_back();
    } else {
      ++i;
    }
  }
}

}  // namespace

int ShellOpen(const char* text) {
  const int savedErrno = errno;
  std::lock_guard<std::mutex> guard(OpenersLock());
  CollectFinished();

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  int error = posix_spawn_file_actions_init(&actions);
  if (error != 0) {
    errno = error;
    return error;
  }
  error = posix_spawnattr_init(&attributes);
  if (error != 0) {
    posix_spawn_file_actions_destroy(&actions);
    errno = error;
    return error;
  }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  // A browser started from here may live for hours; it must not hold the host's files,
  // sockets or audio devices open all that time.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  char opener[] = "xdg-open";
  char* const arguments[] = {opener, const_cast<char*>(text), nullptr};
  pid_t child = 0;
  error = posix_spawnp(&child, opener, &actions, &attributes, arguments, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    errno = error;
    return error;
  }
  Openers().push_back(child);
  errno = savedErrno;
  return 0;
}

}  // namespace platform

// A helper program run with a deadline: its standard output read into a
// string (up to a cap), its standard error read and dropped, its standard
// input /dev/null. It runs in a process group of its own; when the deadline
// passes or its output overflows the cap, or once it has ended, the whole
// group is ended, so nothing it started outlives the call. The wait for its
// end is bounded by the same deadline, also after it has closed its output.
#ifndef POSIX_CHILDPROGRAM_H
#define POSIX_CHILDPROGRAM_H

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace posix {

struct ChildProgram {
  std::string program;  // a path; run as given (no search)
  std::vector<std::string> arguments;
  std::chrono::milliseconds timeout{5000};
  std::size_t outputCap = 64 * 1024;
};

struct ChildOutcome {
  bool started = false;
  // Ended by itself within the deadline, its output within the cap; its
  // wait status then in `status`.
  bool ended = false;
  bool overflowed = false;
  int status = 0;
  std::string output;
};

namespace detail {

struct PipeEnds {
  int fd[2] = {-1, -1};
  ~PipeEnds() {
    for (int end : fd)
      if (end >= 0) ::close(end);
  }
  void Close(int which) {
    if (fd[which] >= 0) ::close(fd[which]);
    fd[which] = -1;
  }
};

inline int MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() <= 0 ? 0 : left.count() > INT_MAX ? INT_MAX : static_cast<int>(left.count());
}

}  // namespace detail

inline ChildOutcome RunChildProgram(const ChildProgram& run) {
  ChildOutcome outcome;
  detail::PipeEnds out, err;
  if (run.program.empty() || ::pipe2(out.fd, O_CLOEXEC) != 0 || ::pipe2(err.fd, O_CLOEXEC) != 0) return outcome;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.fd[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.fd[1], STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  std::vector<std::string> words{run.program};
  words.insert(words.end(), run.arguments.begin(), run.arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, run.program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  out.Close(1);
  err.Close(1);
  if (spawned != 0) return outcome;
  outcome.started = true;

  const auto deadline = std::chrono::steady_clock::now() + run.timeout;
  bool late = false;
  char buffer[4096];
  while ((out.fd[0] >= 0 || err.fd[0] >= 0) && !outcome.overflowed) {
    const int left = detail::MillisecondsLeft(deadline);
    if (left == 0) {
      late = true;
      break;
    }
    pollfd fds[2] = {{out.fd[0], POLLIN, 0}, {err.fd[0], POLLIN, 0}};
    const int ready = ::poll(fds, 2, left);
    if (ready < 0 && errno != EINTR) break;
    for (int i = 0; ready > 0 && i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        (i == 0 ? out : err).Close(0);
        continue;
      }
      if (i != 0) continue;
      if (outcome.output.size() + static_cast<std::size_t>(n) > run.outputCap) {
        outcome.overflowed = true;
        break;
      }
      outcome.output.append(buffer, static_cast<std::size_t>(n));
    }
  }
  // Its output is closed: it still has until the deadline to end. The end
  // is seen without reaping it, so that its group is still its own when it
  // is ended.
  bool exited = false;
  while (!late && !outcome.overflowed && !exited) {
    siginfo_t info{};
    const int waited = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
    if (waited == 0 && info.si_pid == pid) {
      exited = true;
    } else if (waited < 0 && errno != EINTR) {
      break;
    } else if (detail::MillisecondsLeft(deadline) == 0) {
      late = true;
    } else {
      ::usleep(2000);
    }
  }
  ::kill(-pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  outcome.ended = exited && !late && !outcome.overflowed;
  outcome.status = status;
  return outcome;
}

}  // namespace posix

#endif

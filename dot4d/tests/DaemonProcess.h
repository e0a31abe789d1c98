// Private to the tests and the benchmark: a program started as a child
// process, with the stand-in printer's socket and the system log's (when
// given) in its environment.
#ifndef TRV_DOT4D_TESTS_DAEMONPROCESS_H
#define TRV_DOT4D_TESTS_DAEMONPROCESS_H

#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace dot4test {

// `arguments` starts with the program's path; the child's id, or -1.
inline pid_t Start(const std::vector<std::string>& arguments, const std::string& peripheral,
                   const std::string& log = "") {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const std::string& a : arguments)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (!peripheral.empty()) setenv("TRV_DOT4_PERIPHERAL", peripheral.c_str(), 1);
    if (!log.empty()) setenv("TRV_DOT4_LOG_SOCKET", log.c_str(), 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

}  // namespace dot4test

#endif  // TRV_DOT4D_TESTS_DAEMONPROCESS_H

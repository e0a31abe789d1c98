// The thin system layer under AProcess: start a child program on given
// standard descriptors, collect its wait status and resource usage, send it
// a signal.
#ifndef FRONTEND_SYSTEMPROCESS_H
#define FRONTEND_SYSTEMPROCESS_H

#include <sys/resource.h>
#include <sys/types.h>

namespace System::Process {

// Starts `path` with `argv` and `envp`; the child reads `in` on 0 and
// writes `out` and `err` on 1 and 2 (also when these overlap 0-2), has no
// other descriptor open, the relayed signals at their default action and
// the signal mask the caller had before it blocked them. A program that
// cannot be run is a failed start: AQVException (-108 "Not enough memory"),
// AQVNotReadyException (EAGAIN) or AQVInternalException naming the path and
// the system's reason. Returns the child's pid.
pid_t Spawn(char const* path, char* const* argv, char* const* envp, int in, int out, int err);

// pid 0: the resource usage of all collected children; the own pid: this
// process's usage; otherwise wait4 (options 1 = WNOHANG). A no-hang call
// that finds the child running leaves both outputs untouched.
// AQVBadParameterException on EFAULT, AQVNotFoundException otherwise.
void Collect(pid_t pid, int options, int* reason, rusage* usage);

// Does nothing for pid 1 (kNoProcessID). AQVException -9586 on EPERM,
// AQVBadParameterException on EINVAL, AQVNotFoundException otherwise.
void Signal(pid_t pid, int signal);

}  // namespace System::Process

#endif

// The command filter's run: each command of the command file through the
// executor plug-in that declares it, one result line per executed command
// on standard error, then the closing step. A command that no executor ran
// gets an error line naming it. The exit status: 1 when the environment is
// not a command job's (nothing is read or written), when a side-channel
// queue's job has no side channel (an error line, no command run), or when
// a command was not run; else 0.
#ifndef TRV_COMMANDFILTER_ACOMMANDFILTERRUN_H
#define TRV_COMMANDFILTER_ACOMMANDFILTERRUN_H

#include <CoreFoundation/CoreFoundation.h>

int ACommandFilterRun(int argc, char** argv);

#endif

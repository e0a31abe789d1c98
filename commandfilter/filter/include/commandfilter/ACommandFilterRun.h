// The command filter's run: each command of the command file through the
// executor plug-in that declares it, one result line per executed command
// on standard error, then the closing step. The exit status: 1 when the
// environment is not a command job's (nothing is read or written), else 0.
#ifndef TRV_COMMANDFILTER_ACOMMANDFILTERRUN_H
#define TRV_COMMANDFILTER_ACOMMANDFILTERRUN_H

#include <CoreFoundation/CoreFoundation.h>

int ACommandFilterRun(int argc, char** argv);

#endif

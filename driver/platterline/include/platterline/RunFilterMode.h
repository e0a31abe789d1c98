// The end of a program of the driver: its run mode run and released.
#ifndef PLATTERLINE_RUNFILTERMODE_H
#define PLATTERLINE_RUNFILTERMODE_H

class IFilterRunMode;

// Runs the mode and releases it; answers its result, the program's exit
// code (1 for a null mode, which the mode's creator answered for a command
// line it refused). A failed run's reason reaches the scheduler before the
// exit does: this waits (at most 10 s) until standard error's pipe is read.
int RunFilterMode(IFilterRunMode* mode);

#endif

// The raster filter mode's work: the job of the command line run in this
// process with the signal relay, its wait status made the exit code.
#ifndef RASTERJOB_RASTERFILTERRUN_H
#define RASTERJOB_RASTERFILTERRUN_H

#include <rasterjob/StartedRasterizer.h>

#include <optional>

class AJob;

// The exit code of a wait status: the exit code of a normal exit, the
// status itself for a stop, 1 for a death by a signal.
int ExitCodeOfWaitStatus(int status);

// Runs the job, with the rasterizer the start program started when given;
// answers the process exit code (1 on any failure).
int RunRasterFilterJob(AJob const& job, std::optional<StartedRasterizer> started = std::nullopt);

#endif

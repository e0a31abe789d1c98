// The older driver program's entry. Started with "server" it is the PPD
// repository server; started in any other way it is the CUPS filter of one
// print job, run in the main thread between the start and the stop of the
// signal relay, its exit status made the process's exit code.
#ifndef CLASSICENTRY_CLASSICENTRY_H
#define CLASSICENTRY_CLASSICENTRY_H

#include <memory>

class AJob;
class AProcess;

namespace classic {

// Makes the filter job of the command line's job, which it copies (the job
// is destroyed right after).
using FilterJobMaker = std::unique_ptr<AProcess> (*)(AJob const& job);

// `codeAddress` is an address inside the program, by which the filter mode
// finds the program's bundle.
int RunEntry(int argc, char** argv, void const* codeAddress, FilterJobMaker makeFilter);

// The filter mode alone: 1 for any failure, which writes nothing of its
// own; the relay is stopped on every path.
int RunFilterMode(int argc, char** argv, void const* codeAddress, FilterJobMaker makeFilter);

// The raster filter job the program runs.
std::unique_ptr<AProcess> MakeRasterFilterJob(AJob const& job);

}  // namespace classic

#endif

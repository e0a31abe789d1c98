// trvcommandfilter: the CUPS filter of "application/vnd.cups-command" jobs.
#include <commandfilter/ACommandFilterRun.h>
#include <commandfilter/ACommandFilterTemplateEngineFactoryService.h>
#include <posix/WaitUntilPipeIsRead.h>

#include <chrono>

int main(int argc, char** argv) {
  // The context makes its services by class name: naming the template
  // engine's factory keeps it in the program.
  ACommandFilterTemplateEngineFactoryService::serviceCanBeLoaded();
  int const result = ACommandFilterRun(argc, argv);
  // A failed job's reason reaches the scheduler before the exit does: one
  // that reaped the filter first would show its own "Filter failed".
  if (result != 0) posix::WaitUntilPipeIsRead(2, std::chrono::seconds(10));
  return result;
}

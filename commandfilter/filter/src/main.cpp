// trvcommandfilter: the CUPS filter of "application/vnd.cups-command" jobs.
#include <commandfilter/ACommandFilterRun.h>
#include <commandfilter/ACommandFilterTemplateEngineFactoryService.h>

int main(int argc, char** argv) {
  // The context makes its services by class name: naming the template
  // engine's factory keeps it in the program.
  ACommandFilterTemplateEngineFactoryService::serviceCanBeLoaded();
  return ACommandFilterRun(argc, argv);
}

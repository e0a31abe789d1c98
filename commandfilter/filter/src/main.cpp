// trvcommandfilter: the CUPS filter of "application/vnd.cups-command" jobs.
#include <commandfilter/ACommandFilterRun.h>

int main(int argc, char** argv) { return ACommandFilterRun(argc, argv); }

// The creators of the run modes. Each answers a new mode with count 1, or
// null when memory runs out or the mode's constructor refuses the command
// line (nothing leaks then).
#ifndef PLATTERLINE_RUNMODES_H
#define PLATTERLINE_RUNMODES_H

class IFilterRunMode;

// The mode the command line asks for (argc counts the program name):
//   argv[1] "jsCacheGenerator", argc >= 2     job-settings cache generator
//   argc 4: "kextGen" / any other word        personality generator / auto-setup
//   argc 3: "cat", "cat_all" / any other word driver interface / auto-setup
//   argc 2: "list" / any other word           driver interface / raster filter
//   argc 0, 1, 5 and more                     raster filter
// Words compare byte for byte, case-sensitively.
IFilterRunMode* CreateRunMode(int argc, char** argv);

IFilterRunMode* CreateRasterFilterMode(int argc, char** argv);
IFilterRunMode* CreateCUPSDriverMode(int argc, char** argv);
IFilterRunMode* CreateAutoSetupToolMode(int argc, char** argv);
IFilterRunMode* CreateJobSettingsCacheGeneratorMode(int argc, char** argv);
IFilterRunMode* CreateKextGeneratorMode(int argc, char** argv);

#endif

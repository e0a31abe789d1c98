// The main of a test filter: the signal relay around `run`, and an
// exception it lets out becomes an "ERROR:" line and exit status 1.
#ifndef FRONTEND_TESTS_TESTFILTERMAIN_H
#define FRONTEND_TESTS_TESTFILTERMAIN_H

#include <frontend/ACUPSLogStream.h>
#include <frontend/SignalRelay.h>

#include <exception>
#include <ostream>

inline int RunTestFilter(int argc, char** argv, int (*run)(int, char**))
{
    InstallSignalRelay();
    int rc = 1;
    try {
        rc = run(argc, argv);
    } catch (std::exception const& error) {
        ACUPSLogStream(lkError) << error.what() << std::endl;
    }
    UninstallSignalRelay(true);
    return rc;
}

#endif

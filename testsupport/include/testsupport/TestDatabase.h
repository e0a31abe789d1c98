// A printer-description database from a folder, loaded as the driver loads
// its bundle's, for the tests, benchmarks, fuzz targets and tools.
#ifndef TESTSUPPORT_TESTDATABASE_H
#define TESTSUPPORT_TESTDATABASE_H

#include <printerdb/IAttributeMgr.h>

#include <trvutils/AQVString.h>
#include <trvutils/ASharedObject.h>

#include <string>

namespace testsupport {

// The description files of `folder`/Printers in one database, fully loaded
// for the current code base. The errors of the load pass out.
ASharedObjectPtr<IAttributeMgr> LoadDatabase(trvutils::AQVString const& folder);
// The same for a folder below the source tree (SourcePath).
ASharedObjectPtr<IAttributeMgr> LoadSourceDatabase(std::string const& relative);

}  // namespace testsupport

#endif

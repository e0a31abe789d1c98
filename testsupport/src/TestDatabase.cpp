/*
 * Loads printer databases for tests, from a given folder or one relative to the source tree.
 */
#include <testsupport/TestDatabase.h>

#include <testsupport/TreePaths.h>

#include <printerdb/AAttributeMgr.h>
#include <printerdb/DriverDatabase.h>

namespace testsupport {

ASharedObjectPtr<IAttributeMgr> LoadDatabase(trvutils::AQVString const& folder)
{
    // The leading :: reaches the global function; without it this one would be found.
    return ASharedObjectPtr<IAttributeMgr>(::LoadDatabase(folder), false);
}

ASharedObjectPtr<IAttributeMgr> LoadSourceDatabase(std::string const& relative)
{
    return LoadDatabase(trvutils::AQVString(SourcePath(relative).c_str()));
}

}  // namespace testsupport

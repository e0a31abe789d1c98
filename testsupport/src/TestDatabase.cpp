#include <testsupport/TestDatabase.h>

#include <printerdb/AAttributeMgr.h>
#include <printerdb/DriverDatabase.h>

namespace testsupport {

ASharedObjectPtr<IAttributeMgr> LoadDatabase(trvutils::AQVString const& folder)
{
    return ASharedObjectPtr<IAttributeMgr>(::LoadDatabase(folder), false);
}

}  // namespace testsupport

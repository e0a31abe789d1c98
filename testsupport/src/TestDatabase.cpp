#include <testsupport/TestDatabase.h>

#include <printerdb/AAttribLoadPolicy.h>
#include <printerdb/AAttributeMgr.h>

#include <new>

namespace testsupport {

ASharedObjectPtr<IAttributeMgr> LoadDatabase(trvutils::AQVString const& folder)
{
    ASharedObjectPtr<IAttributeMgr> manager(AAttributeMgr::Create(), false);
    if (!manager)
        throw std::bad_alloc();
    AKorvathAttribLoadPolicy policy(AKorvathAttribLoadPolicy::kCodeBaseTessik, 1);
    manager->Load(folder, kLoadTypeFull, policy, trvutils::AQVString("Printers"));
    return manager;
}

}  // namespace testsupport

/*
 * Creates an attribute manager and loads it from the folders that a bundle's Info values name. An
 * exception on the way does not reach the caller but ends in a null result.
 */
#include <printerdb/AttributeMgrHelper.h>

#include <printerdb/AAttributeMgr.h>

#include <trvutils/AUrl.h>

#include <CoreFoundation/CFString.h>

using trvutils::AQVString;

namespace {

// The Info value of a key when it is a string, otherwise the key itself.
AQVString InfoFolderName(trvutils::ABundle const& bundle, char const* key)
{
    CFTypeRef value = bundle.GetValueForInfoKey(AQVString(key));
    if (value != nullptr && CFGetTypeID(value) == CFStringGetTypeID())
        return AQVString(static_cast<CFStringRef>(value));
    return AQVString(key);
}

}  // namespace

IAttributeMgr* AttributeMgrHelper::CreateAttributeMgr(trvutils::ABundle& bundle, LoadType loadType,
                                                      AAttribLoadPolicy& policy, AQVString const& subFolder)
{
    // Declared outside the try block so that the handler can release a manager whose Load threw.
    IAttributeMgr* manager = nullptr;
    try {
        trvutils::AUrl folder = bundle.GetResourceUrl();
        folder.AppendComponent(InfoFolderName(bundle, "XMLData"), 1);
        AQVString root = folder.GetAbsolute().GetSystemPath(0);

        manager = AAttributeMgr::Create();
        if (manager == nullptr)
            return nullptr;
        // A given subFolder goes before the Info value, and "Printers" is used when neither names
        // a folder.
        AQVString sub = subFolder.IsEmpty() ? InfoFolderName(bundle, "Printers") : subFolder;
        manager->Load(root, loadType, policy, sub);
        return manager;  // the caller holds the creation reference
    } catch (...) {
        if (manager != nullptr)
            manager->Release();
        return nullptr;
    }
}

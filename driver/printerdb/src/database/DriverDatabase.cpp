#include <printerdb/DriverDatabase.h>

#include <printerdb/AAttribLoadPolicy.h>
#include <printerdb/AAttributeMgr.h>

#include <trvutils/ASharedObject.h>
#include <trvutils/AUrl.h>

#include <filesystem>
#include <new>

using trvutils::AQVString;

IAttributeMgr* LoadDatabase(AQVString const& folder, LoadType type, AQVString const& resources)
{
    ASharedObjectPtr<IAttributeMgr> manager(AAttributeMgr::Create(), false);
    if (!manager)
        throw std::bad_alloc();
    AKorvathAttribLoadPolicy policy(AKorvathAttribLoadPolicy::kCodeBaseTessik, 1);
    manager->Load(folder, type, policy, AQVString("Printers"));
    if (!resources.IsEmpty())
        manager->SetVariable(AQVString("$pm-res$"), resources);
    IAttributeMgr* database = manager.Get();
    database->Retain();
    return database;
}

IAttributeMgr* LoadDriverDatabase(trvutils::ABundle const& bundle, AQVString const& resources)
{
    AQVString folder = bundle.GetResourceUrl().GetSystemPath(0);
    folder.Append("/XMLData", kCFStringEncodingUTF8);
    return LoadDatabase(folder, kLoadTypeFull, resources);
}

AQVString DriverBundleResources(AQVString const& bundlePath)
{
    char const* path = bundlePath.GetUTF8String();
    return AQVString((std::filesystem::path(path != nullptr ? path : "") / "Contents/Resources").c_str());
}

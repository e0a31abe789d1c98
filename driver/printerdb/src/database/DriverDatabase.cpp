/*
 * Loads a printer description database from a folder, a single description file or the resources
 * of a driver bundle. LoadDriverDatabase only works out the bundle's folder and hands it to
 * LoadDatabase, which tells file from folder and returns a manager with a reference for the caller
 * to release. DriverBundleResources just composes a path and does not check that it exists.
 */
#include <printerdb/DriverDatabase.h>

#include <printerdb/AAttribLoadPolicy.h>
#include <printerdb/AAttributeMgr.h>

#include <trvutils/ASharedObject.h>
#include <trvutils/AUrl.h>

#include <filesystem>
#include <new>
#include <string>
#include <system_error>

using trvutils::AQVString;

namespace {

// One description file's database folder and its path below it: the folder
// above its "Printers" folder, or else its own folder. False for anything
// but a file.
bool DatabaseFileSource(AQVString const& file, AQVString& root, AQVString& below)
{
    char const* text = file.GetUTF8String();
    std::filesystem::path path(text != nullptr ? text : "");
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        return false;
    std::filesystem::path parent = std::filesystem::absolute(path, error).parent_path();
    std::string name = path.filename().string();
    // "/db/Printers/a.xml" gives the root "/db" and "Printers/a.xml" below it, while "/db/a.xml"
    // gives "/db" and "a.xml".
    if (parent.filename() == "Printers") {
        name.insert(0, "Printers/");
        parent = parent.parent_path();
    }
    root = AQVString(parent.c_str());
    below = AQVString(name.c_str());
    return true;
}

}  // namespace

IAttributeMgr* LoadDatabase(AQVString const& folder, LoadType type, AQVString const& resources)
{
    // The pointer takes over the creation reference, so an exception from Load or SetVariable
    // still releases the manager.
    ASharedObjectPtr<IAttributeMgr> manager(AAttributeMgr::Create(), false);
    if (!manager)
        throw std::bad_alloc();
    AQVString root;
    AQVString below;
    bool const oneFile = DatabaseFileSource(folder, root, below);
    AKorvathAttribLoadPolicy policy(AKorvathAttribLoadPolicy::kCodeBaseTessik, oneFile ? 0 : 1);
    if (oneFile)
        manager->Load(root, type, policy, below);
    else
        manager->Load(folder, type, policy, AQVString("Printers"));
    if (!resources.IsEmpty())
        manager->SetVariable(AQVString("$pm-res$"), resources);
    IAttributeMgr* database = manager.Get();
    // The local pointer drops its reference on return, and this added one is what the caller
    // receives.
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
    // "/a/b.bundle" gives "/a/b.bundle/Contents/Resources", and an empty path gives the relative
    // "Contents/Resources".
    return AQVString((std::filesystem::path(path != nullptr ? path : "") / "Contents/Resources").c_str());
}

/*
 * Holds what the extra run modes share: the running program's path, the driver bundle found from
 * it, and a database loaded on first use and released with the mode. A derived mode can supply
 * another bundle or database through GetDriverBundle and LoadDatabase.
 */
#include <platterline/AExtraFilterRunMode.h>

#include <printerdb/DriverDatabase.h>
#include <printerdb/IAttributeMgr.h>
#include <trvutils/ASharedObject.h>

#include <climits>
#include <exception>
#include <cstdlib>
#include <new>

using trvutils::AQVString;
using trvutils::AUrl;

namespace {

std::string RunningExecutablePath(int argc, char** argv)
{
    // The resolved path is preferred because argv[0] may be a link or a bare name; without either
    // the result is empty.
    char path[PATH_MAX];
    if (::realpath("/proc/self/exe", path) != nullptr)
        return path;
    return argc > 0 && argv != nullptr && argv[0] != nullptr ? argv[0] : "";
}

}  // namespace

AExtraFilterRunMode::AExtraFilterRunMode(int argc, char** argv)
    : executable_(AQVString(RunningExecutablePath(argc, argv).c_str()), false, 0)
{
}

AExtraFilterRunMode::~AExtraFilterRunMode()
{
    if (database_ != nullptr)
        database_->Release();
}

// Callers borrow the pointer and must not release it. A null load result is not remembered, so the
// next call tries again.
IAttributeMgr* AExtraFilterRunMode::GetAttributeMgr(int /*loadMode*/)
{
    if (database_ == nullptr)
        database_ = LoadDatabase();
    return database_;
}

IAttributeMgr* AExtraFilterRunMode::LoadDatabase()
{
    return LoadDriverDatabase(GetDriverBundle());
}

trvutils::ABundle AExtraFilterRunMode::GetDriverBundle()
{
    return trvutils::ABundle(executable_.GetBundlePathFromExecutable());
}

std::string AExtraFilterRunMode::GetExecutableName() const
{
    // The driver names itself as its bundle's program (the start program
    // that runs it), whatever the program file's own name.
    AQVString name;
    try {
        trvutils::ABundle const bundle(executable_.GetBundlePathFromExecutable());
        name = bundle.GetExecutableUrl().GetLastComponent();
    } catch (std::exception const&) {
    }
    // Also the way out when the bundle lookup threw.
    if (name.IsEmpty())
        name = executable_.GetLastComponent();
    char const* text = name.GetUTF8String();
    return text != nullptr ? text : "";
}

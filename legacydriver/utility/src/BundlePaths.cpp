/*
 * Finds the bundle that contains a given code address and keeps it for later callers.
 * InitBundlePaths should run first; until it succeeds, GetMainBundle falls back to the bundle of
 * the process. One lock guards both globals, so they change together.
 */
#include <legacyutility/BundlePaths.h>

#include <trvutils/AUrl.h>

#include <dlfcn.h>

#include <filesystem>
#include <mutex>

namespace classic {

namespace {

std::mutex gLock;
ABundle gBundle;
bool gFound = false;

}  // namespace

bool InitBundlePaths(void const* codeAddress)
{
    Dl_info info{};
    // These early returns leave an earlier result in place, while a path outside a bundle clears
    // it below.
    if (codeAddress == nullptr || ::dladdr(codeAddress, &info) == 0 || info.dli_fname == nullptr)
        return false;
    std::error_code error;
    std::filesystem::path const file = std::filesystem::canonical(info.dli_fname, error);
    if (error)
        return false;
    trvutils::AUrl const bundleUrl = trvutils::AUrl(AQVString(file.c_str()), 0, 0).GetBundlePathFromExecutable();
    std::filesystem::path const folder = bundleUrl.GetSystemPath(0).GetUTF8String();
    bool const isBundle = folder.extension() == ".bundle" && std::filesystem::is_directory(folder / "Contents");
    std::lock_guard<std::mutex> hold(gLock);
    gFound = isBundle;
    gBundle = isBundle ? ABundle(bundleUrl) : ABundle();
    return gFound;
}

ABundle GetMainBundle()
{
    std::lock_guard<std::mutex> hold(gLock);
    return gFound ? gBundle : ABundle::MainBundle();
}

// Has no fallback, unlike GetMainBundle: without a found bundle it returns a default ABundle.
ABundle GetPMBundle()
{
    std::lock_guard<std::mutex> hold(gLock);
    return gBundle;
}

}  // namespace classic

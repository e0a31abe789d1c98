// The print dialog extension module that the driver bundle names.
#include <ticketsettings/APDEManager.h>

#include <legacyutility/BundlePaths.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace classic;

namespace {

// A bundle around a copy of the probe module, with an Info.plist holding
// the given entries, made the driver bundle by loading that copy.
class DriverBundle {
public:
    explicit DriverBundle(std::string const& entries)
    {
        char const* binary = std::getenv("TRV_BINARY_DIR");
        if (binary == nullptr)
            return;
        std::filesystem::path const probe =
            std::filesystem::path(binary) / "legacydriver" / "utility" / "liblegacy_bundle_probe.so";
        // A folder of its own each time: bundles are known by their folder.
        static int made = 0;
        folder_ = std::filesystem::temp_directory_path() /
            ("pde-list-" + std::to_string(::getpid()) + "-" + std::to_string(++made));
        std::filesystem::remove_all(folder_);
        std::filesystem::path const bundle = folder_ / "Driver.bundle";
        std::filesystem::create_directories(bundle / "Contents" / "MacOS");
        std::ofstream(bundle / "Contents" / "Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
               "<key>CFBundleIdentifier</key><string>com.example.driver</string>"
            << entries << "</dict></plist>";
        std::filesystem::copy_file(probe, bundle / "Contents" / "MacOS" / "driver");
        handle_ = ::dlopen((bundle / "Contents" / "MacOS" / "driver").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ != nullptr)
            found_ = InitBundlePaths(::dlsym(handle_, "LegacyBundleProbe"));
    }
    ~DriverBundle()
    {
        // This test program is in no bundle: the driver bundle is gone again.
        InitBundlePaths(reinterpret_cast<void const*>(&InitBundlePaths));
        if (handle_ != nullptr)
            ::dlclose(handle_);
        std::filesystem::remove_all(folder_);
    }
    DriverBundle(DriverBundle const&) = delete;
    DriverBundle& operator=(DriverBundle const&) = delete;
    bool Found() const { return found_; }

private:
    std::filesystem::path folder_;
    void* handle_ = nullptr;
    bool found_ = false;
};

// The message without the code that follows it.
std::string Message(AQVException const& error)
{
    std::string const text = error.what();
    return text.substr(0, text.rfind(" (code "));
}

TEST(PDEList, OneElementFromTheBundlesInfoPlist)
{
    DriverBundle const bundle("<key>QVPDEModulePath</key><string>PlugIns/Dialog.plugin</string>");
    ASSERT_TRUE(bundle.Found());
    APDEManager manager;
    CFArrayRef list = nullptr;
    manager.GetPDEList(nullptr, &list);
    ASSERT_NE(list, nullptr);
    TRVCFOwner<CFArrayRef> const owned(list);
    ASSERT_EQ(CFArrayGetCount(list), 1);
    EXPECT_EQ(std::string(AQVString(static_cast<CFStringRef>(CFArrayGetValueAtIndex(list, 0))).GetUTF8String()),
              "PlugIns/Dialog.plugin");
}

TEST(PDEList, Errors)
{
    APDEManager manager;
    try {
        manager.GetPDEList(nullptr, nullptr);
        ADD_FAILURE() << "a null output was taken";
    } catch (AQVBadParameterException const& error) {
        EXPECT_EQ(Message(error), "Null output parameter passed to APDEManager::GetPDEList");
    }

    CFArrayRef list = nullptr;
    InitBundlePaths(reinterpret_cast<void const*>(&InitBundlePaths));
    try {
        manager.GetPDEList(nullptr, &list);
        ADD_FAILURE() << "an array without a driver bundle";
    } catch (AQVNotFoundException const& error) {
        EXPECT_EQ(Message(error), "Bundle not found in APDEManager::GetPDEList");
    }
    EXPECT_EQ(list, nullptr);

    // A bundle that names no module answers no array either.
    DriverBundle const bundle("");
    ASSERT_TRUE(bundle.Found());
    EXPECT_THROW(manager.GetPDEList(nullptr, &list), AQVNotFoundException);
    EXPECT_EQ(list, nullptr);
}

}  // namespace

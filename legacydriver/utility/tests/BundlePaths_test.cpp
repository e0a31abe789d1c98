// The bundle that holds the program, found from a code address.
#include <legacyutility/BundlePaths.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace classic;

namespace {

TEST(BundlePaths, FindTheBundleOfTheProgram)
{
    // This test program sits in no bundle.
    EXPECT_FALSE(InitBundlePaths(reinterpret_cast<void const*>(&InitBundlePaths)));
    // After a refused call there is no bundle to ask for.
    EXPECT_EQ(GetPMBundle().GetCFBundle(), nullptr);
    EXPECT_FALSE(InitBundlePaths(nullptr));

    // A copy of the program inside X.bundle/Contents/MacOS, loaded as code.
    char const* source = std::getenv("TRV_BINARY_DIR");
    ASSERT_NE(source, nullptr);
    std::filesystem::path const library =
        std::filesystem::path(source) / "legacydriver" / "utility" / "liblegacy_bundle_probe.so";
    ASSERT_TRUE(std::filesystem::exists(library)) << library;
    std::filesystem::path const folder = std::filesystem::temp_directory_path() / "legacy-bundle-paths";
    // A folder left by an interrupted run would make copy_file throw, because it does not
    // overwrite an existing file by default.
    std::filesystem::remove_all(folder);
    std::filesystem::path const bundle = folder / "Driver.bundle";
    std::filesystem::create_directories(bundle / "Contents" / "MacOS");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anything reads the bundle.
    std::ofstream(bundle / "Contents" / "Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
           "<key>CFBundleIdentifier</key><string>com.example.driver</string></dict></plist>";
    std::filesystem::copy_file(library, bundle / "Contents" / "MacOS" / "driver");
    // Loading the copy, not the library in the build folder, gives the probe function an address
    // that belongs to a file inside the bundle.
    void* const handle = ::dlopen((bundle / "Contents" / "MacOS" / "driver").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    void const* code = ::dlsym(handle, "LegacyBundleProbe");
    ASSERT_NE(code, nullptr);
    // The earlier failed calls do not prevent a later one from succeeding.
    EXPECT_TRUE(InitBundlePaths(code));
    EXPECT_EQ(std::string(GetPMBundle().GetIdentifier().GetUTF8String()), "com.example.driver");
    EXPECT_EQ(std::string(GetMainBundle().GetIdentifier().GetUTF8String()), "com.example.driver");
    ::dlclose(handle);
    // Done after dlclose, when the test no longer uses the copied library.
    std::filesystem::remove_all(folder);
}

}  // namespace

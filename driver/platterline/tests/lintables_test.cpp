/*
 * Checks that a provider built by ILinTablesDataProvider::Create reads its tables from a plug-in
 * inside a driver bundle. Bundles lays out the bundle folders on disk, MakeDye supplies the dyes
 * used as lookup keys, and the handle given to Create tells the test plug-in which answer to give.
 * One test reads the tables back through the provider, the other covers the cases where no
 * provider may come back.
 */
#include <platterline/ILinTablesDataProvider.h>

#include <io/IDye.h>
#include <testsupport/TempFolder.h>
#include <testsupport/TreePaths.h>
#include <trvutils/ADictionary.h>
#include <trvutils/AQVException.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/AUrl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using trvutils::AQVString;

namespace {

// A driver bundle whose PlugIns folder holds the test plug-in, and one
// without.
class Bundles {
public:
    Bundles()
    {
        std::string const plugIn = folder_ / "Driver.bundle/Contents/PlugIns/DMFInfo.bundle/Contents";
        testsupport::WriteFile(plugIn + "/Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict><key>CFBundleExecutable</key><string>DMFInfo</string>
<key>CFBundleIdentifier</key><string>com.trv.test.LinTables</string></dict></plist>
)");
        ::mkdir((plugIn + "/MacOS").c_str(), 0755);
        // The link's name must equal CFBundleExecutable in the Info.plist above, or the bundle's
        // executable would not be found.
        EXPECT_EQ(::symlink(testsupport::BuildPath(TRV_LINTABLES_PLUGIN).c_str(), (plugIn + "/MacOS/DMFInfo").c_str()),
                  0);
        testsupport::WriteFile(folder_ / "Bare.bundle/Contents/Info.plist", "");
    }
    trvutils::ABundle Bundle(char const* name) const
    {
        std::string const path = folder_ / name;
        return trvutils::ABundle(trvutils::AUrl(AQVString(path.c_str()), true, kCFURLPOSIXPathStyle));
    }

private:
    testsupport::TempFolder folder_;
};

// Lets unique_ptr give up a dye through Release instead of delete.
struct DyeRelease {
    void operator()(IDye* dye) const { dye->Release(); }
};
using Dye = std::unique_ptr<IDye, DyeRelease>;

// A negative number leaves "clc-value" out of the description, which gives a dye without a number.
Dye MakeDye(int number)
{
    trvutils::ADictionary description;
    if (number >= 0) {
        CFNumberRef value = CFNumberCreate(nullptr, kCFNumberIntType, &number);
        description.SetData(AQVString("clc-value"), value);
        CFRelease(value);
    }
    return Dye(IDye::Create(AQVString("dye"), description));
}

}  // namespace

TEST(LinTablesDataProvider, TablesInHostOrder)
{
    Bundles const bundles;
    std::unique_ptr<ILinTablesDataProvider> provider(
        ILinTablesDataProvider::Create(nullptr, bundles.Bundle("Driver.bundle")));
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(provider->GetMaxValue(), 4095);

    Dye const three = MakeDye(3);
    ASSERT_NE(three, nullptr);
    ASSERT_EQ(provider->GetEntryCount(three.get()), 2);
    std::uint16_t const* entries = provider->GetEntries(three.get());
    ASSERT_NE(entries, nullptr);
    // The plug-in stores big-endian pairs: 0x0F 0xFF reads as 4095 and 0x00 0x10 as 16. Without
    // the swap on a little-endian host the first would be 65295.
    EXPECT_EQ(entries[0], 4095);
    EXPECT_EQ(entries[1], 16);

    Dye const four = MakeDye(4);  // five bytes: the fifth is not an entry
    EXPECT_EQ(provider->GetEntryCount(four.get()), 2);
    EXPECT_EQ(provider->GetEntries(four.get())[1], 2);

    for (int number : {5, 9}) {  // not a dictionary; no table
        Dye const dye = MakeDye(number);
        EXPECT_EQ(provider->GetEntries(dye.get()), nullptr) << number;
        EXPECT_EQ(provider->GetEntryCount(dye.get()), 0) << number;
    }
    // A dye without a number throws, unlike a numbered dye without a table, which gives null and a
    // count of 0.
    Dye const unnumbered = MakeDye(-1);
    EXPECT_THROW(provider->GetEntries(unnumbered.get()), trvutils::AQVNotFoundException);
    EXPECT_THROW(provider->GetEntryCount(unnumbered.get()), trvutils::AQVNotFoundException);
}

TEST(LinTablesDataProvider, NullWithoutPlugInOrAnswer)
{
    Bundles const bundles;
    EXPECT_EQ(ILinTablesDataProvider::Create(nullptr, bundles.Bundle("Bare.bundle")), nullptr);
    // Handle 1 makes the plug-in return -1; handle 2 makes it return 0 with a null dictionary.
    // Neither may yield a provider.
    for (std::intptr_t handle : {1, 2}) {
        EXPECT_EQ(ILinTablesDataProvider::Create(reinterpret_cast<void*>(handle), bundles.Bundle("Driver.bundle")),
                  nullptr)
            << handle;
    }
}

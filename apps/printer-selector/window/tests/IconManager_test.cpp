// Printer pictures: from the model database's icon file, from an installed
// driver's printer module (the tests' module, copied into a printers folder
// with the Info.plist each case needs), else the generic picture.
#include <SelectorWindow/IconManager.h>
#include <SelectorWindow/Pictures.h>

#include <Tolvast/TCPIPPrinterAddress.h>

#include <gtest/gtest.h>
#include <testsupport/TreePaths.h>

#include <QColor>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../../tests/Fakes.h"
#include "TestApplication.h"

namespace icon_test {

namespace fs = std::filesystem;

// A model whose driver lies in the folder.
selector::ModelFacts Driven(const std::string& folder)
{
    selector::ModelFacts facts;
    facts.hasGeneral = true;
    facts.driverFolder = folder;
    return facts;
}

class IconTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApplication();
        folder = fs::temp_directory_path() / ("selectoricons-" + std::to_string(getpid()));
        fs::create_directories(folder / "icons");
    }
    void TearDown() override { fs::remove_all(folder); }

    // A module bundle in the driver folder.
    void InstallModule(const std::string& driver, const std::string& identifier, const std::string& factory)
    {
        const fs::path bundle = folder / "qv" / driver / "DiscModule.plugin";
        fs::create_directories(bundle / "Contents/MacOS");
        fs::copy_file(testsupport::BuildPath(TRV_TEST_PRINTER_MODULE), bundle / "Contents/MacOS/DiscModule");
        std::ofstream(bundle / "Contents/Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>CFBundleExecutable</key><string>DiscModule</string>"
               "<key>CFBundleIdentifier</key><string>"
            << identifier << "</string><key>CFPlugInFactories</key><dict><key>" << factory
            << "</key><string>DiscModuleFactory</string></dict>"
               "<key>CFPlugInTypes</key><dict><key>5D69ED5E-D5B5-11D3-9EFF-00050209D9C1</key><array><string>"
            << factory << "</string></array></dict></dict></plist>\n";
    }
    void WritePicture(const std::string& name, const char* colour)
    {
        std::ofstream(folder / "icons" / name) << "P3\n1 1\n255\n" << colour << "\n";
    }
    QColor Colour(selector::IconManager& icons, const std::string& model)
    {
        tolvast::TCPIPPrinterAddress address;
        address.SetPrinterInfo("n", model, "10.0.0.1");
        const QImage image = icons.iconForPrinterAddress(&address);
        return image == generic ? QColor() : image.pixelColor(0, 0);
    }

    fs::path folder;
    selector::test::FakeCatalog catalog;
    const QImage generic = selector::GenericPrinterPicture();
};

TEST_F(IconTest, ModelDatabaseFileThenDriverModuleThenGeneric)
{
    InstallModule("DiscDriver", "com.qv.print.tests.pm.disc", "3B6F2C1E-8D4A-4F0B-9C7E-51A2D6E8F903");
    WritePicture("one.ppm", "10 20 30");
    catalog.models["Disc 1"] = Driven("DiscDriver");
    catalog.models["Disc 1"].iconFile = "icons/one.ppm";
    for (const char* model : {"Disc 2", "Disc 3", "Disc 4", "Disc 5"})
        catalog.models[model] = Driven("DiscDriver");
    catalog.models["Loose"] = selector::ModelFacts();
    selector::IconManager icons(catalog, folder.string());

    // The database's file wins over the driver; kept once found.
    EXPECT_EQ(Colour(icons, "Disc 1"), QColor(10, 20, 30));
    fs::remove(folder / "icons/one.ppm");
    EXPECT_EQ(Colour(icons, "Disc 1"), QColor(10, 20, 30));

    // The module's entries: by name; by the "MODEL:" of a device ID, at
    // the end or followed by other fields, past an entry without picture.
    EXPECT_EQ(Colour(icons, "Disc 2"), QColor(255, 0, 0));
    EXPECT_EQ(Colour(icons, "Disc 3"), QColor(0, 0, 255));
    EXPECT_EQ(Colour(icons, "Disc 4"), QColor(0, 255, 0));

    // Neither: the generic picture, asked again each time.
    EXPECT_FALSE(Colour(icons, "Disc 5").isValid());
    EXPECT_FALSE(Colour(icons, "Loose").isValid());
    WritePicture("five.ppm", "1 2 3");
    catalog.models["Disc 5"].iconFile = "icons/five.ppm";
    EXPECT_EQ(Colour(icons, "Disc 5"), QColor(1, 2, 3));

    // No model, no address, a model the database does not know.
    tolvast::TCPIPPrinterAddress bare;
    EXPECT_EQ(icons.iconForPrinterAddress(&bare), generic);
    EXPECT_EQ(icons.iconForPrinterAddress(nullptr), generic);
    EXPECT_FALSE(Colour(icons, "Unknown").isValid());
}

TEST_F(IconTest, OnlyPrinterModuleBundlesAreLoaded)
{
    InstallModule("NotAModule", "com.qv.printing.tests", "8C1D5E2F-3A4B-4C6D-8E9F-0A1B2C3D4E5F");
    InstallModule("OtherMaker", "com.example.print.tests.pm", "9D2E6F30-4B5C-4D7E-9FA0-1B2C3D4E5F60");
    catalog.models["Disc 2"] = Driven("NotAModule");
    catalog.models["Disc 3"] = Driven("OtherMaker");
    selector::IconManager icons(catalog, folder.string());
    EXPECT_FALSE(Colour(icons, "Disc 2").isValid());
    EXPECT_FALSE(Colour(icons, "Disc 3").isValid());
}

}  // namespace icon_test

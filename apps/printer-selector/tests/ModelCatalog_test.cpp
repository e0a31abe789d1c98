/*
 * Checks the catalogue that answers facts about a printer's model from a loaded model database.
 * The test writes three small property lists to a temporary folder, loads them with the real
 * database class, and asks for facts through addresses that differ only in their model name. One
 * file is complete, one has a value of the wrong type, and one has no "General" dictionary.
 */
#include <PrinterSelector/ModelCatalog.h>

#include <Tolvast/PrinterModelDB.h>
#include <Tolvast/TCPIPPrinterAddress.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Both texts go into the XML without escaping. The first must be a whole key with its dictionary,
// or empty to leave "General" out.
void WriteModel(const std::filesystem::path& file, const std::string& general, const std::string& identifier)
{
    std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" << general
                        << "<key>TCP/IP</key><dict><key>TCP/IP Model Identifier</key><string>" << identifier
                        << "</string></dict></dict></plist>\n";
}

// The facts the filter reads, from model files as the database loads them.
TEST(ModelCatalog, FactsOfTheModelDatabase)
{
    char folder[] = "/tmp/trv-selector-models-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::filesystem::path root = folder;
    WriteModel(root / "a.plist",
               "<key>General</key><dict><key>Family</key><string>Borrane</string>"
               "<key>Full Model Comparing</key><true/>"
               "<key>Module Strings</key><array><string>m</string></array>"
               "<key>Printer Icon File</key><string>qv/Disc 1.png</string>"
               "<key>Printer Driver Path Component</key><string>DiscDriver</string></dict>",
               "Disc 1");
    // "Module Strings" is present but holds a string, not an array; it must count as having none.
    WriteModel(root / "b.plist",
               "<key>General</key><dict><key>Family</key><string>feltroon</string>"
               "<key>Full Model Comparing</key><true/><key>Module Strings</key><string>no array</string></dict>",
               "Other");
    WriteModel(root / "c.plist", "", "Bare");
    tolvast::PrinterModelDB db(root.string());
    ASSERT_EQ(db.LoadPrinterModelDB(), 0);
    // The catalogue takes a pointer to the database, so the database is declared first and
    // outlives it.
    selector::ModelDBCatalog catalog(&db);
    ASSERT_TRUE(catalog.Opened());

    const auto facts = [&](const char* model) {
        tolvast::TCPIPPrinterAddress address;
        address.SetPrinterInfo("n", model, "10.0.0.1");
        return catalog.Facts(&address);
    };
    ASSERT_TRUE(facts("Disc 1").has_value());
    // The family text is answered as a number: "Borrane" as 4 and "feltroon" as 1.
    EXPECT_EQ(facts("Disc 1")->family, 4);
    EXPECT_TRUE(facts("Disc 1")->hasModuleStrings);
    EXPECT_FALSE(facts("Disc 1")->generalEmpty);
    EXPECT_EQ(facts("Disc 1")->iconFile, std::optional<std::string>("qv/Disc 1.png"));
    EXPECT_EQ(facts("Disc 1")->driverFolder, std::optional<std::string>("DiscDriver"));
    ASSERT_TRUE(facts("Other").has_value());
    EXPECT_EQ(facts("Other")->family, 1);
    EXPECT_FALSE(facts("Other")->hasModuleStrings);
    EXPECT_FALSE(facts("Other")->iconFile.has_value());
    EXPECT_FALSE(facts("Other")->driverFolder.has_value());
    ASSERT_TRUE(facts("Bare").has_value());
    // A known model without "General" still has facts, with the flag false. Only a model found in
    // none of the files has no facts at all.
    EXPECT_FALSE(facts("Bare")->hasGeneral);
    EXPECT_FALSE(facts("Unknown").has_value());
    std::filesystem::remove_all(root);
}

}  // namespace

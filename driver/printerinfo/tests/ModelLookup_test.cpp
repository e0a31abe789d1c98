/*
 * Checks how a model name leads to a node in the printer database, and from that node to a printer
 * information object of the right class. The table tests run the name search alone on the "match"
 * data; the creation tests go on through IPrinterInformation::Create, which also has to pick a
 * registered class and initialise the object. The remaining tests look at what Init leaves in the
 * object and in the attribute manager, and at an object built by class name that has no node yet.
 */
#include <printerinfo/APrinterInformation.h>
#include <printerinfo/IPrinterInformation.h>

#include "PrinterInfoTestSupport.h"

#include <printerdb/AAttribute.h>

#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

using namespace printerinfo_test;
using trvutils::AQVString;

namespace {

struct MatchCase {
    char const* model;
    char const* node;  // "" when no printer matches
};

// The rows depend on the order of the printers in the "match" data. The search finishes one
// printer, element name and identities, before it moves to the next: "Later_Child" is an identity
// of Third_Model as well as the name of a later element, and Third_Model wins because it comes
// first.
MatchCase const kMatchCases[] = {
    {"Plain_Name", "Plain_Name"},       // element name
    {"Plain Name", "Plain_Name"},       // underscores read as blanks
    {"plain name", ""},                 // case matters
    {"Hidden_Model", ""},               // AVAILABLE "NO"
    {"Identity Three", "Third_Model"},  // identity value
    {"Later_Child", "Third_Model"},     // identity of an earlier printer wins over a later name
    {"Switched Off", ""},               // unavailable identity value
    {"Retired Name", ""},               // unavailable identity entry
    {"After_Broken", ""},               // a value that is not a string ends the search
    {"", ""},
};

class ModelMatching : public ::testing::TestWithParam<MatchCase> {};

TEST_P(ModelMatching, FindsTheFirstMatchingAvailablePrinter)
{
    Owned<IAttributeMgr> manager = LoadDatabase("match");
    // Starts non-empty, so a row without a match proves that the search empties the name and does
    // not merely leave it alone.
    AQVString name("stale");
    FindModelNodeName(manager.Get(), AQVString(GetParam().model), name);
    EXPECT_EQ(Text(name), GetParam().node);
}

INSTANTIATE_TEST_SUITE_P(Table, ModelMatching, ::testing::ValuesIn(kMatchCases));

TEST(ModelNode, MissingModelRaisesNotFound)
{
    Owned<IAttributeMgr> manager = LoadDatabase("match");
    // A try block instead of EXPECT_THROW, because the message is checked along with the type.
    try {
        GetModelNode(manager.Get(), AQVString("No Such Printer"));
        FAIL() << "no exception";
    } catch (trvutils::AQVNotFoundException const& e) {
        EXPECT_NE(std::string(e.what()).find("Printer root tag is not found."), std::string::npos);
    }
}

TEST(Creation, ClassRegistryPicksTheClass)
{
    Owned<IAttributeMgr> manager = LoadDatabase("match");
    struct Case {
        char const* model;
        bool made;
        bool qlm;
    } const cases[] = {
        {"Plain Name", true, false},   {"Identity Three", true, true}, {"Unknown_Class", false, false},
        {"No_Registry", false, false}, {"plain_name", false, false},   {"After_Broken", false, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.model);
        Owned<IPrinterInformation> info(IPrinterInformation::Create(AQVString(c.model), manager.Get()), false);
        // A model without a usable class gives null, not an exception. The assert leaves the whole
        // test on a mismatch, so null goes on to the next line only in rows that expect it.
        ASSERT_EQ(info.Get() != nullptr, c.made);
        if (info) {
            EXPECT_EQ(info->IsQLMPrinter(), c.qlm);
            // The object keeps the name it was asked for, not the node name: "Identity Three"
            // stays as it is although its node is Third_Model.
            EXPECT_EQ(Text(info->GetModel()), c.model);
        }
    }
}

TEST(Creation, RegistrationKeepsTheFirstCreator)
{
    // The name is taken already. The creation by class name in a later test relies on its creator,
    // so a null one must not replace it.
    EXPECT_FALSE(RegisterPrinterInformationClass("APrinterInformation", nullptr));
    EXPECT_EQ(CreateRegisteredPrinterInformation("ANoSuchInformation"), nullptr);
    IPrinterInformation* info = CreateRegisteredPrinterInformation("AQLMPrinterInformation");
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->IsQLMPrinter());
    // A new object starts with one reference, so the counts run 2, 1, 0. The raw pointer is used
    // here to see the last step; it must not be touched afterwards.
    EXPECT_EQ(info->Retain(), 2);
    EXPECT_EQ(info->Release(), 1);
    EXPECT_EQ(info->Release(), 0);
}

class Initialised : public PrinterInfoFixture, public ::testing::Test {};

TEST_F(Initialised, SetsPrinterRootAndRegionAndKeepsTheNode)
{
    ASSERT_NE(info_.Get(), nullptr);
    AQVString root;
    // The variable is held by the manager, not by the printer information, and its value is a path
    // of element names separated by blanks.
    ASSERT_TRUE(manager_->GetVariable("printer-root", root));
    EXPECT_EQ(Text(root), "tamsel printers Test_Disc_Writer");
    AQVString region;
    EXPECT_TRUE(manager_->GetVariable("region", region));
    EXPECT_EQ(Text(region), Text(info_->GetRegion()));
    EXPECT_EQ(Text(info_->GetModelNodeName()), "Test_Disc_Writer");
    EXPECT_EQ(info_->GetAttributeMgr(), manager_.Get());
    // A link through $printer-root$ lands inside the model.
    EXPECT_EQ(info_->GetInputResolutionFor("glossy", "best", "").hRes, 1200);
}

TEST_F(Initialised, ClassNamesByRole)
{
    struct Case {
        char const* role;
        char const* name;
    } const cases[] = {
        {"ARenderer", "ATestRenderer"},
        {"APDLServer", "ATestPCLServer"},
        {"APrinterStatus", "ATestPrinterStatus"},
        {"AStatusInterpreter", "ATestStatusInterpreter"},
        {"AImager", ""},
        {"AIOInterfaceFactory", ""},                     // not a string
        {"AIOInterfaceFactory USB", "ATestUSBFactory"},  // the IO role of a connection
        {"AIOInterfaceFactory Serial", ""},
    };
    for (Case const& c : cases)
        EXPECT_EQ(Text(info_->GetClassName(c.role)), c.name) << c.role;
    // The old entry must be gone afterwards: the list is replaced, not extended.
    NameList factories{"stale"};
    info_->GetIOInterfaceFactoryNames(factories);
    ASSERT_EQ(factories.size(), 2u);
    EXPECT_EQ(Text(factories[0]), "Generic");
    EXPECT_EQ(Text(factories[1]), "USB");
}

TEST(Creation, IdentityValueNamesTheModelToo)
{
    Owned<IAttributeMgr> manager = LoadDatabase("db");
    Owned<IPrinterInformation> info(IPrinterInformation::Create("Test Disc Writer Pro", manager.Get()), false);
    ASSERT_NE(info.Get(), nullptr);
    EXPECT_EQ(Text(info->GetModelNodeName()), "Test_Disc_Writer");
}

TEST(Creation, ObjectWithoutNodeAnswersEmptyClassNamesAndThrowsElsewhere)
{
    Owned<IAttributeMgr> manager = LoadDatabase("db");
    Owned<IPrinterInformation> info(CreateRegisteredPrinterInformation("APrinterInformation"), false);
    ASSERT_NE(info.Get(), nullptr);
    EXPECT_EQ(Text(info->GetClassName("ARenderer")), "");
    NameList factories;
    info->GetIOInterfaceFactoryNames(factories);
    EXPECT_TRUE(factories.empty());
    EXPECT_EQ(info->GetUnsetNumberA(), -1);
    EXPECT_EQ(info->GetUnsetNumberB(), -1);
    EXPECT_EQ(info->GetUnsetNumberC(), 0);
    EXPECT_TRUE(info->CanCancelCommandStream());
    EXPECT_FALSE(info->ContinuesOnRecoverableError());
    EXPECT_TRUE(info->GetFixedTrueAnswer());
    EXPECT_EQ(Text(info->GetKeepAliveCommandName()), "pdl-qlm-keep-alive-command");
    info->SetHasStatusEngine(true);
    EXPECT_TRUE(info->HasStatusEngine());
    // A failed Init leaves the object without a node but still usable: the next getter raises
    // not-found again.
    EXPECT_THROW(info->Init("No Such Printer", manager.Get()), trvutils::AQVNotFoundException);
    EXPECT_THROW(info->GetDefaultOuterDiameter(), trvutils::AQVNotFoundException);
}

}  // namespace

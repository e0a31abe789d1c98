// Full model names, and the device-ID model names a model contributes.
#include <repository/ModelNames.h>

#include <printerdb/AAttribute.h>
#include <printerdb/AAttributePath.h>
#include <testsupport/TestDatabase.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace classic;

namespace {

// Checks how a full model name is put together and which names a model adds to a ModelNameSet. The
// model tests load a small database, find a printer's node in it and let CollectModelNames or
// AddDeviceIDModelNames add to a set that the caller owns, so several models can share one. Names
// copies the set into plain strings, in the set's own order, for comparison.
std::vector<std::string> Names(ModelNameSet const& set)
{
    std::vector<std::string> names;
    for (AQVString const& name : set)
        names.emplace_back(name.GetUTF8String());
    return names;
}

TEST(MakeFullModelName, ManufacturerInFrontUnlessAlreadyThere)
{
    // The manufacturer counts as present only when the model begins with it and a blank, in either
    // case of letters: "maker x1" stays, while "MakerX1" and a bare "Maker" get it in front. An
    // empty manufacturer leaves the model unchanged.
    struct Case {
        char const* model;
        char const* manufacturer;
        char const* full;
    } const cases[] = {
        {"Maker X1", "Maker", "Maker X1"},          {"maker x1", "Maker", "maker x1"}, {"X1", "Maker", "Maker X1"},
        {"MakerX1", "Maker", "Maker MakerX1"},      {"Maker", "Maker", "Maker Maker"}, {"", "Maker", "Maker "},
        {"Anything at all", "", "Anything at all"}, {"MAKER  X", "maker", "MAKER  X"},
    };
    for (Case const& c : cases)
        EXPECT_STREQ(MakeFullModelName(AQVString(c.model), AQVString(c.manufacturer)).GetUTF8String(), c.full)
            << c.model << " / " << c.manufacturer;
}

TEST(IntegerToString, DecimalText)
{
    // Begins with old text to show that the number replaces it and is not appended. The result is
    // both returned and left in out.
    AQVString out("old");
    EXPECT_STREQ(IntegerToString(-42, out).GetUTF8String(), "-42");
    EXPECT_STREQ(out.GetUTF8String(), "-42");
}

class ModelNamesOfModels : public testing::Test {
protected:
    void SetUp() override
    {
        database_ = testsupport::LoadSourceDatabase("legacydriver/repository/tests/data/modelnames");
    }

    // Looks a printer up by a path whose steps are parted by blanks, so "USB_Found" becomes
    // "tamsel printers USB_Found".
    AAttribute& Model(char const* name)
    {
        AAttribute* const node =
            database_->GetAttribute(AAttributePath((std::string("tamsel printers ") + name).c_str()));
        EXPECT_NE(node, nullptr) << name;
        return *node;
    }

    ASharedObjectPtr<IAttributeMgr> database_;
};

TEST_F(ModelNamesOfModels, EachModelsNamesAndTheFallback)
{
    // Names are listed in set order, with "Same" and "same" as two entries. A node name that joins
    // has blanks for its underscores: Model_A_2 gives "Model A 2".
    struct Case {
        char const* model;
        std::vector<std::string> names;
    } const cases[] = {
        {"Model_A_2", {"Model A 2"}},
        {"Empty_Info", {"Empty Info"}},
        // The last primary kind found nothing: the node name joins.
        {"Default_Then_USB", {"A", "B", "Default Then USB"}},
        {"USB_Found", {"Net X", "Same", "same"}},
        {"Network_Only", {"Net X", "Network Only"}},
    };
    for (Case const& c : cases) {
        ModelNameSet names;
        CollectModelNames(Model(c.model), names);
        EXPECT_EQ(Names(names), c.names) << c.model;
    }
}

TEST_F(ModelNamesOfModels, CountsEveryEntryAndKeepsEachNameOnce)
{
    ModelNameSet names{AQVString("Same"), AQVString("same")};
    AAttribute* const usb = Model("USB_Found").GetRelativeChild(AAttributePath("pbm-info USB"), true);
    // The result counts entries found and not names added: it is 3 although the set already held
    // both names and does not grow.
    EXPECT_EQ(AddDeviceIDModelNames(*usb, names), 3);
    EXPECT_EQ(Names(names), (std::vector<std::string>{"Same", "same"}));
    AAttribute* const bare = Model("Default_Then_USB").GetRelativeChild(AAttributePath("pbm-info USB"), true);
    EXPECT_EQ(AddDeviceIDModelNames(*bare, names), 0);

    // Both models contribute "Net X", and the shared set keeps it once.
    ModelNameSet shared;
    CollectModelNames(Model("USB_Found"), shared);
    CollectModelNames(Model("Network_Only"), shared);
    EXPECT_EQ(Names(shared), (std::vector<std::string>{"Net X", "Network Only", "Same", "same"}));
}

TEST_F(ModelNamesOfModels, AnEntryThatIsNoTextRaisesAfterTheNamesBeforeIt)
{
    ModelNameSet names;
    try {
        CollectModelNames(Model("Not_Text"), names);
        FAIL();
    } catch (AQVNotReadyException const& error) {
        EXPECT_STREQ(error.what(), "Invalid type in AAttribVal::GetString (code -30896)");
    }
    // Names added before the bad entry stay in the set, so a caller that catches the exception
    // holds a partly filled one.
    EXPECT_EQ(Names(names), std::vector<std::string>{"Before"});
}

}  // namespace

/*
 * Checks how settings are answered from a queue's PPD. OpenedPPD reads a test PPD and creates a
 * container over it, and the tests then ask that container about settings made in a Model.
 * Installable options and paper sizes yield the PPD's default choice, while other options are only
 * reported as present. Every attempt to set or remove a value is expected to be refused.
 */
#include "ContainerModel.h"

#include <printerdb/APPDFileSettingsContainer.h>
#include <queueppd/QueuePPD.h>
#include <testsupport/TempFolder.h>
#include <testsupport/TreePaths.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace containers_test;

// A test PPD as the queue PPD reader reads it and a container over it; the
// PPD outlives the container.
struct OpenedPPD {
    explicit OpenedPPD(char const* name)
    {
        std::string const path = testsupport::SourcePath(CONTAINERS_TEST_DATA) + "/" + name;
        ppd = QueuePPD::Read(testsupport::ReadFile(path), why);
        // The container receives a pointer into the optional member, or null when reading failed,
        // in which case Create returns null too. Tests therefore assert on the container before
        // using it.
        container = APPDFileSettingsContainer::Create(ppd ? &*ppd : nullptr);
    }
    // The body runs before the members are destroyed, so the container is released while the PPD
    // it points to still exists.
    ~OpenedPPD()
    {
        if (container != nullptr) {
            container->Release();
        }
    }
    // Holds the reader's reason for a failure, printed when the PPD assertion fails.
    std::string why;
    std::optional<QueuePPD> ppd;
    APPDFileSettingsContainer* container = nullptr;
};

TEST(PPDFileContainer, CreateNeedsAPPD)
{
    EXPECT_EQ(APPDFileSettingsContainer::Create(nullptr), nullptr);
    OpenedPPD opened("installed.ppd");
    ASSERT_TRUE(opened.ppd) << opened.why;
    ASSERT_NE(opened.container, nullptr);
    // Comparing addresses shows that the container refers to the caller's PPD and keeps no copy of
    // its own.
    EXPECT_EQ(opened.container->GetPPD(), &*opened.ppd);
}

TEST(PPDFileContainer, InstallableOptionsTakeTheDefaultChoice)
{
    struct Case {
        char const* ppd;
        char const* setting;
        bool boolean;
        bool present;
        char const* value;
    };
    // Present with an empty value and absent altogether are different outcomes, so presence and
    // value are checked separately: QVPenConfigOptions is present in installed.ppd yet has no
    // usable value.
    Case const cases[] = {
        {"installed.ppd", "QVAutoDuplexerInstalled", true, true, "true"},
        {"installed.ppd", "QVLowerTrayInstalled", true, true, "false"},  // "true" is not "True"
        {"installed.ppd", "QVPenConfig", false, true, "black-only"},
        {"installed.ppd", "QVPenConfigOptions", false, true, ""},  // "photo-pens" names no value
        {"plain.ppd", "QVAutoDuplexerInstalled", true, false, ""},
        {"plain.ppd", "QVLowerTrayInstalled", true, false, ""},
        {"plain.ppd", "QVPenConfig", false, false, ""},
        {"plain.ppd", "QVPenConfigOptions", false, false, ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.ppd) + " " + c.setting);
        Model model;
        trv::ISetting* setting = c.boolean ? model.Boolean(c.setting)
                                           : model.Strings(c.setting, {"black-and-color", "black-only", "standard"});
        OpenedPPD opened(c.ppd);
        ASSERT_NE(opened.container, nullptr);
        EXPECT_EQ(opened.container->ContainsSetting(*setting), c.present);
        EXPECT_EQ(Take(opened.container->GetSettingValue(*setting)), c.value);
        Ptr<trv::ISettingValue> value(BoolValue(false), false);
        // Writing is refused for present and absent settings alike.
        EXPECT_FALSE(opened.container->SetSettingValue(*setting, value.Get()));
    }
}

// A job without a paper of its own takes the queue's default page size.
TEST(PPDFileContainer, PaperIsTheDefaultPageSize)
{
    OpenedPPD opened("installed.ppd");
    ASSERT_NE(opened.container, nullptr);
    // All three paper settings get the same answer. A4 is listed first in the model, so Letter
    // cannot come from the order of the choices.
    for (char const* name : {"QVPaperInfo", "QVPhysicalPaperSize", "QVSelectedPhysicalPaperSize"}) {
        SCOPED_TRACE(name);
        Model model;
        trv::ISetting* paper = model.Strings(name, {"A4", "Letter"});
        EXPECT_TRUE(opened.container->ContainsSetting(*paper));
        EXPECT_EQ(Take(opened.container->GetSettingValue(*paper)), "Letter");
        Ptr<trv::ISettingValue> a4(StringValue("A4"), false);
        EXPECT_FALSE(opened.container->SetSettingValue(*paper, a4.Get()));
    }
}

TEST(PPDFileContainer, OtherOptionsArePresentWithoutAValue)
{
    Model model;
    trv::ISetting* quality = model.Strings("QVPrintQuality", {"normal", "best"});
    trv::ISetting* missing = model.Strings("QVGrayscaleMode", {"high-quality"});
    OpenedPPD opened("installed.ppd");
    ASSERT_NE(opened.container, nullptr);
    EXPECT_TRUE(opened.container->ContainsSetting(*quality));
    // The option exists in the PPD, but its default is not offered as a value; callers must handle
    // null even after ContainsSetting returned true.
    EXPECT_EQ(opened.container->GetSettingValue(*quality), nullptr);
    EXPECT_FALSE(opened.container->ContainsSetting(*missing));
    Ptr<trv::ISettingValue> best(StringValue("best"), false);
    EXPECT_FALSE(opened.container->SetSettingValue(*quality, best.Get()));

    // Access by plain keyword follows the same pattern: presence is reported, but there is no
    // value to fetch and nothing can be removed. A null key counts as not contained.
    trv::AQVString keyword("QVPenConfig");
    EXPECT_TRUE(opened.container->Contains(keyword.GetCFString()));
    EXPECT_EQ(opened.container->GetValue(keyword.GetCFString()), nullptr);
    EXPECT_FALSE(opened.container->RemoveValue(keyword.GetCFString()));
    EXPECT_FALSE(opened.container->Contains(nullptr));
}

}  // namespace

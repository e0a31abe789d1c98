// The media type and quality panel, and which panels the extension offers.
#include <gtest/gtest.h>

#include "DiscSettings/TRVTypeAndQualityPDE.h"
#include "PPDTestHost.h"

namespace discsettings {
namespace {

using test::DriverPPD;
using test::EditedDriverPPD;
using test::PPDTestHost;

// Checks the panel factory and the quality and media panel against hosts built on the driver's
// PPD. One test covers which panels a dialog type yields and how a PPD without a needed option is
// refused. The other drives a single panel through changes, restore and summary in order, so each
// step relies on the state the step before left.
TEST(TypeAndQualityPDE, PanelsForTheDialogsTypeOnly)
{
    auto host = std::make_shared<PPDTestHost>(DriverPPD());
    // An unknown or empty type still gives a value, an empty set; having no value at all is kept
    // for a PPD the panels cannot work with, as below.
    for (const QString& type : {QString(), QStringLiteral("another")}) {
        const auto panels = PDEPanelsForType(type, host);
        ASSERT_TRUE(panels.has_value());
        EXPECT_EQ(panels->size(), 0U);
    }
    const auto both = PDEPanelsForType(QString::fromLatin1(kPrintDialogPanelType), host);
    ASSERT_TRUE(both.has_value());
    ASSERT_NE(both->typeAndQuality, nullptr);
    EXPECT_NE(both->diskPrinting, nullptr);

    // Declared before the host, so the folder is destroyed after it.
    testsupport::TempFolder folder;
    auto noColourMode =
        std::make_shared<PPDTestHost>(EditedDriverPPD(folder,
                                                      {{"*OpenUI *TRVColorMode", "*OpenUI *TRVColourMode"},
                                                       {"*CustomTRVClippingDiameters", ""},
                                                       {"*ParamCustomTRVClippingDiameters inner", ""},
                                                       {"*ParamCustomTRVClippingDiameters outer", ""}}));
    EXPECT_EQ(TRVTypeAndQualityPDE::pdeWithPDECallback(noColourMode), nullptr);
    EXPECT_FALSE(PDEPanelsForType(QString::fromLatin1(kPrintDialogPanelType), noColourMode).has_value());
}

TEST(TypeAndQualityPDE, ChoicesFollowTheDialog)
{
    auto host = std::make_shared<PPDTestHost>(DriverPPD());
    auto panel = TRVTypeAndQualityPDE::pdeWithPDECallback(host);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->supportedOptions().size(), 5U);

    panel->PPDOptionKeyValueDidChange(QStringLiteral("OutputMode"), QStringLiteral("best"));
    EXPECT_EQ(panel->OutputMode()->currentChoice()->choiceName(), QStringLiteral("best"));
    // The second key is not taken up: the choice stays at best rather than being cleared or set to
    // the default.
    panel->PPDOptionKeyValueDidChange(QStringLiteral("OutputMode"), QStringLiteral("draft"));
    EXPECT_EQ(panel->OutputMode()->currentChoice()->choiceName(), QStringLiteral("best"));

    // Restore: what the dialog marked, the PPD's default for the rest.
    ASSERT_TRUE(host->willChangePPDOptionKeyValue("MediaType", "disc-water-resistant"));
    // The host holds disc-water-resistant while the panel is told disc-glossy, so restoring has to
    // ask the host. OutputMode was changed in the panel only, so it falls from best back to
    // normal.
    panel->PPDOptionKeyValueDidChange(QStringLiteral("MediaType"), QStringLiteral("disc-glossy"));
    EXPECT_TRUE(panel->restoreValues());
    EXPECT_EQ(panel->MediaType()->currentChoice()->choiceName(), QStringLiteral("disc-water-resistant"));
    EXPECT_EQ(panel->OutputMode()->currentChoice()->choiceName(), QStringLiteral("normal"));

    const auto summary = panel->summaryInfo();
    // Stops the test here if rows are missing, since the checks below index rows 1 and 2.
    ASSERT_EQ(summary.size(), 3U);
    EXPECT_EQ(summary[1], std::make_pair(QStringLiteral("Print Quality"), QStringLiteral("Normal")));
    EXPECT_EQ(summary[2],
              std::make_pair(QStringLiteral("Media Type"), QStringLiteral("Printable Disc (Water-Resistant)")));
}

}  // namespace
}  // namespace discsettings

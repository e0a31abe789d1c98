// The PPD wrappers on the driver's PPD and on edited copies of it.
#include <gtest/gtest.h>

#include "DiscSettings/DiscConstants.h"
#include "DiscSettings/PPDNumber.h"
#include "DiscSettings/TRVCustomPPDOption.h"
#include "DiscSettings/TRVPPDOption.h"
#include "PPDTestHost.h"

namespace discsettings {
namespace {

using test::DriverPPD;
using test::EditedDriverPPD;
using test::PPDTestHost;

// Checks how the wrappers read options from a PPD and how their choices travel to the dialog and
// back. A test opens a PPDTestHost on the driver's PPD or an edited copy, then asks for a wrapper
// by the option's keyword. A wrapper that cannot be made is null, hence the assertions before its
// first use. The state shared by host and wrapper is the marks in the host's PPD:
// willChangePPDOptionKeyValue sets them, and restoreParametersFromPPD and adoptMarkedChoice read
// them. The names here are the parameters the custom option must have.
const QStringList kDiameters{QStringLiteral("inner"), QStringLiteral("outer")};

// Gives null when the host has no open PPD or when the option does not have both parameters as
// numbers.
std::shared_ptr<TRVCustomPPDOption> Diameters(std::shared_ptr<PPDTestHost> const& host)
{
    return TRVCustomPPDOption::PPDCustomOptionWithName(QStringLiteral("TRVClippingDiameters"), kDiameters, host);
}

TEST(PPDWrappers, CustomChoiceMarksTheDialogsPPDAndReadsBack)
{
    auto host = std::make_shared<PPDTestHost>(DriverPPD());
    ASSERT_NE(host->ppdFile(), nullptr);
    auto option = Diameters(host);
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(option->optionText(), QStringLiteral("Printable Area"));
    auto inner = option->parameterForName(QStringLiteral("inner"));
    auto outer = option->parameterForName(QStringLiteral("outer"));
    ASSERT_TRUE(inner && outer);
    // The limits come from the PPD's parameter lines. The two ranges meet at 600, which is the
    // most for the inner diameter and the least for the outer one.
    EXPECT_EQ(inner->minimum(), QVariant(150));
    EXPECT_EQ(inner->maximum(), QVariant(600));
    EXPECT_EQ(outer->minimum(), QVariant(600));
    EXPECT_EQ(outer->maximum(), QVariant(1200));

    // An int and the float constant alike are written without a fraction,
    // inner first.
    inner->setCurrentValue(QVariant(360));
    outer->setCurrentValue(QVariant(kOuterDefault));
    EXPECT_EQ(option->currentChoice(), QStringLiteral("{ inner=360 outer=1180 }"));
    inner->setCurrentValue(QVariant(kInnerDefault));
    // The text does not change, so the constant is written just as the int 360 was.
    EXPECT_EQ(option->currentChoice(), QStringLiteral("{ inner=360 outer=1180 }"));
    inner->setCurrentValue(QVariant(360.5F));
    // A real fraction is kept, so the missing one above is a matter of the value and not of
    // rounding.
    EXPECT_EQ(option->currentChoice(), QStringLiteral("{ inner=360.5 outer=1180 }"));

    // CUPS takes a choice in braces as a set of name=value pairs: it stores the values in the
    // custom parameters and marks the choice named "Custom", which is why that name is looked for
    // below and not the text in braces.
    ASSERT_TRUE(host->willChangePPDOptionKeyValue("TRVClippingDiameters", "{ inner=360 outer=1180 }"));
    ppd_choice_t* marked = ppdFindMarkedChoice(host->ppdFile(), "TRVClippingDiameters");
    ASSERT_NE(marked, nullptr);
    EXPECT_STREQ(marked->choice, "Custom");

    // A fresh wrapper of the same dialog takes the marked values back.
    auto again = Diameters(host);
    // 1 and 2 differ from the marked values, so the 360 and 1180 found afterwards must come from
    // the PPD.
    again->parameterForName(QStringLiteral("inner"))->setCurrentValue(QVariant(1));
    again->parameterForName(QStringLiteral("outer"))->setCurrentValue(QVariant(2));
    again->restoreParametersFromPPD();
    EXPECT_EQ(again->parameterForName(QStringLiteral("inner"))->currentValue(), QVariant(360));
    EXPECT_EQ(again->parameterForName(QStringLiteral("outer"))->currentValue(), QVariant(1180));
}

TEST(PPDWrappers, TheStandardChoiceMarkedRestoresNothing)
{
    auto host = std::make_shared<PPDTestHost>(DriverPPD());
    auto option = Diameters(host);
    ASSERT_NE(option, nullptr);
    // With a standard choice marked there are no custom values to take over, so the 200 set by
    // hand has to survive the restore.
    ASSERT_TRUE(host->willChangePPDOptionKeyValue("TRVClippingDiameters", "defaultDiameters"));
    option->parameterForName(QStringLiteral("inner"))->setCurrentValue(QVariant(200));
    option->restoreParametersFromPPD();
    EXPECT_EQ(option->parameterForName(QStringLiteral("inner"))->currentValue(), QVariant(200));
}

TEST(PPDWrappers, NoCustomOptionFromABrokenPPD)
{
    // Each case must end in a null wrapper, either through edits to the PPD or through the names
    // it requires.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> edits;
        QStringList required;
    };
    // The first case turns the inner parameter, found by its limits 150 and 600, into a string.
    // The second removes the custom option's line and both parameter lines. The third leaves the
    // PPD alone and asks for a parameter it does not have.
    const Case cases[] = {
        {"a string parameter", {{"1 int 150 600", "1 string 0 40"}}, kDiameters},
        {"no custom option",
         {{"*CustomTRVClippingDiameters", ""},
          {"*ParamCustomTRVClippingDiameters inner", ""},
          {"*ParamCustomTRVClippingDiameters outer", ""}},
         kDiameters},
        {"a required parameter missing", {}, {QStringLiteral("inner"), QStringLiteral("middle")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempFolder folder;
        const std::string path = EditedDriverPPD(folder, c.edits);
        // An empty path means that a text to be replaced was not found in the driver's PPD, so the
        // case would not test what it says.
        ASSERT_FALSE(path.empty());
        auto host = std::make_shared<PPDTestHost>(path);
        // The edited copy must still open; otherwise the null below would come from the missing
        // PPD and not from the option.
        ASSERT_NE(host->ppdFile(), nullptr);
        EXPECT_EQ(TRVCustomPPDOption::PPDCustomOptionWithName(QStringLiteral("TRVClippingDiameters"), c.required, host),
                  nullptr);
    }
    // Here the file itself cannot be opened: the host exists but its ppdFile() is null.
    auto none = std::make_shared<PPDTestHost>("/nonexistent.ppd");
    EXPECT_EQ(Diameters(none), nullptr);
}

TEST(PPDWrappers, TheRangeCheckTakesBothLimitsAndNamesThemOnFailure)
{
    auto host = std::make_shared<PPDTestHost>(DriverPPD());
    auto option = Diameters(host);
    ASSERT_NE(option, nullptr);
    const auto inner = option->parameterForName(QStringLiteral("inner"));
    struct Case {
        QVariant value;
        bool valid;
    };
    // Both limits belong to the range. The fractions show that a value is compared as it is: 149.5
    // would pass if rounded to 150, and 600.5 would pass if cut to 600. An invalid QVariant,
    // meaning no value, is accepted.
    const Case cases[] = {{QVariant(149), false}, {QVariant(150), true},     {QVariant(600), true},
                          {QVariant(601), false}, {QVariant(149.5F), false}, {QVariant(600.5F), false},
                          {QVariant(), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(NumberText(c.value).toStdString());
        PPDError error;
        EXPECT_EQ(inner->validateCurrentValue(&c.value, &error), c.valid);
        if (!c.valid) {
            EXPECT_EQ(error.code, 1);
            EXPECT_EQ(error.localizedDescription, QStringLiteral("Inner Diameter value is incorrect."));
            EXPECT_EQ(error.localizedRecoverySuggestion, QStringLiteral("The value must be between 150 and 600."));
        }
    }
    // The message names the parameter once, whether or not its text says
    // "Diameter" already.
    testsupport::TempFolder folder;
    // "Diameter" is added unless the text already has it as a word of its own, in whatever case.
    // "Inner" gets it and "Inner diameter" stays as it is, but in "Innerdiameter" it is only part
    // of a word, so it is added there too.
    const std::pair<const char*, const char*> texts[] = {
        {"inner/Inner:", "Inner Diameter value is incorrect."},
        {"inner/Inner diameter:", "Inner diameter value is incorrect."},
        {"inner/Innerdiameter:", "Innerdiameter Diameter value is incorrect."}};
    for (const auto& [text, message] : texts) {
        // The edit replaces just the start of the line, up to the colon, so the type and limits
        // stay and 100 is still too small.
        const std::string ppd = EditedDriverPPD(folder,
                                                {{"*ParamCustomTRVClippingDiameters inner/Inner Diameter:",
                                                  std::string("*ParamCustomTRVClippingDiameters ") + text}});
        ASSERT_FALSE(ppd.empty());
        auto edited = Diameters(std::make_shared<PPDTestHost>(ppd));
        ASSERT_NE(edited, nullptr);
        const QVariant tooSmall(100);
        PPDError error;
        EXPECT_FALSE(edited->parameterForName(QStringLiteral("inner"))->validateCurrentValue(&tooSmall, &error));
        EXPECT_EQ(error.localizedDescription.toStdString(), message);
    }
}

TEST(PPDWrappers, OptionCurrentChoiceFollowsDefaultNamesAndMarks)
{
    auto host = std::make_shared<PPDTestHost>(DriverPPD());
    auto media = TRVPPDOption::optionWithName(QStringLiteral("MediaType"), host);
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(TRVPPDOption::optionWithName(QStringLiteral("NoSuchOption"), host), nullptr);
    ASSERT_EQ(media->choices().size(), 3U);
    // Nothing has been set yet, so the current choice is the PPD's default. The name is the
    // keyword in the PPD and the text is what a user reads.
    EXPECT_EQ(media->currentChoice()->choiceName(), QStringLiteral("disc-matte"));
    EXPECT_EQ(media->currentChoice()->choiceText(), QStringLiteral("Printable Disc (Matte)"));

    media->setCurrentChoiceWithString(QStringLiteral("disc-glossy"));
    EXPECT_EQ(media->currentChoice()->choiceName(), QStringLiteral("disc-glossy"));
    // A name that is not among the choices is ignored and the earlier choice stays.
    media->setCurrentChoiceWithString(QStringLiteral("disc-paper"));
    EXPECT_EQ(media->currentChoice()->choiceName(), QStringLiteral("disc-glossy"));

    // The dialog marks a choice the wrapper (made on another copy) lacks:
    // none is held, and the next read falls back to the default.
    testsupport::TempFolder folder;
    // This copy has disc-paper in place of disc-glossy. The wrapper holds disc-glossy at this
    // point, so getting disc-matte below proves that the old choice was let go.
    auto other =
        std::make_shared<PPDTestHost>(EditedDriverPPD(folder, {{"*MediaType disc-glossy/", "*MediaType disc-paper/"}}));
    ASSERT_TRUE(other->willChangePPDOptionKeyValue("MediaType", "disc-paper"));
    media->adoptMarkedChoice(other->ppdFile());
    EXPECT_EQ(media->currentChoice()->choiceName(), QStringLiteral("disc-matte"));

    ASSERT_TRUE(host->willChangePPDOptionKeyValue("MediaType", "disc-water-resistant"));
    // This time the marked choice is one the wrapper knows, so it is taken over.
    media->adoptMarkedChoice(host->ppdFile());
    EXPECT_EQ(media->currentChoice()->choiceName(), QStringLiteral("disc-water-resistant"));
}

TEST(PPDWrappers, ADefaultNamingNoChoiceGivesNoCurrentChoice)
{
    testsupport::TempFolder folder;
    // The default now names a choice the option does not offer. The wrapper is still made, but its
    // current choice is null until one is set by name.
    auto host = std::make_shared<PPDTestHost>(
        EditedDriverPPD(folder, {{"*DefaultMediaType: disc-matte", "*DefaultMediaType: disc-paper"}}));
    auto media = TRVPPDOption::optionWithName(QStringLiteral("MediaType"), host);
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(media->currentChoice(), nullptr);
    media->setCurrentChoiceWithString(QStringLiteral("disc-glossy"));
    ASSERT_NE(media->currentChoice(), nullptr);
}

TEST(PPDWrappers, AChoiceIsSetOnlyWhenTheDialogMarksIt)
{
    auto host = std::make_shared<PPDTestHost>(DriverPPD());
    auto mode = TRVPPDOption::optionWithName(QStringLiteral("OutputMode"), host);
    ASSERT_NE(mode, nullptr);
    const auto best = mode->findPPDChoice("best");
    ASSERT_NE(best, nullptr);
    PPDError error;
    // Validation does more than check: it asks the host to mark the choice, and the host records
    // the request before it answers.
    EXPECT_TRUE(mode->validateCurrentChoice(&best, &error));
    ASSERT_EQ(host->asked.size(), 1U);
    EXPECT_EQ(host->asked[0], std::make_pair(std::string("OutputMode"), std::string("best")));

    // The host now answers false without marking, and validation reports that as a conflict.
    host->refuse = true;
    EXPECT_FALSE(mode->validateCurrentChoice(&best, &error));
    EXPECT_EQ(error.domain, QStringLiteral("ppdConflict"));
    EXPECT_EQ(error.code, 1);
    EXPECT_FALSE(mode->validateCurrentChoice(nullptr, &error));
}

}  // namespace
}  // namespace discsettings

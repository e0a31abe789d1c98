// A job's custom paper size checked against its paper source, and a model's
// custom paper range and margins over all its paper sources.
#include <ticketsettings/APDEManager.h>
#include <ticketsettings/IJobStateKeeper.h>

#include <legacyutility/SettingCodeNames.h>

#include "FixtureDatabase.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace classic;

namespace {

// Runs APDEManager's custom paper functions against fixture models. Select puts a job setting to
// one of its listed values, Custom makes a size, and a validation call then reports into an
// AJobStateHolder whose state the tests read: 0 when there is no objection, 5 when the paper
// source has no custom information, 6 for a size that is out of range, absent or marked invalid.
// The last test asks for a model's combined limits and needs no job.
std::string Name(AQVString const& text)
{
    return text.GetUTF8String();
}

class CustomPaperSizes : public FixtureDatabase {
protected:
    // The setting takes the valid value of that code name.
    template <class T>
    static void Select(AJobSettings& settings, SettingCode code, char const* codeName)
    {
        // ASSERT_NE and FAIL only return from this helper; the calling test goes on with the
        // setting unchanged, though it is already marked as failed.
        ASetting* const setting = settings.SettingFromCodeName(AQVString(kSettingCodeNames[code]));
        ASSERT_NE(setting, nullptr) << kSettingCodeNames[code];
        for (auto const& [reference, value] : setting->GetAllValidValues()) {
            if (Name(variant_cast<T>(value).GetCodeName()) == codeName) {
                setting->SetValue(value, false, true);
                return;
            }
        }
        FAIL() << "no " << codeName;
    }

    // Both rectangles get the same area. Their order is top, left, bottom, right, so height goes
    // before width: Custom(601, 180) gives {0, 0, 601, 180}.
    static APaperSizeUnique Custom(double height, double width)
    {
        APaperSizeUnique size = kCustomPaperSize;
        size.SetRects({0, 0, height, width}, {0, 0, height, width});
        return size;
    }
};

TEST_F(CustomPaperSizes, ACustomSizeIsCheckedAgainstItsPaperSource)
{
    // NaN is neither below a minimum nor above a maximum, so a check that only looks for values
    // outside the range would accept it; the "no size" row expects state 6.
    double const nan = std::numeric_limits<double>::quiet_NaN();
    // Third_Source_Custom: "manual" takes 120-600 points high, 180-540 wide;
    // "sheet" takes no custom sizes. No_Source_Custom switches the check off.
    struct Row {
        char const* name;
        char const* model;
        char const* source;
        double height, width;
        std::int32_t state;
    } const rows[] = {
        {"within", "Third_Source_Custom", "manual", 300, 300, 0},
        {"at the largest height and the smallest width", "Third_Source_Custom", "manual", 600, 180, 0},
        {"at the smallest height and the largest width", "Third_Source_Custom", "manual", 120, 540, 0},
        {"one point higher", "Third_Source_Custom", "manual", 601, 180, 6},
        {"one point narrower", "Third_Source_Custom", "manual", 600, 179, 6},
        {"one point lower", "Third_Source_Custom", "manual", 119, 300, 6},
        {"one point wider", "Third_Source_Custom", "manual", 300, 541, 6},
        {"no size", "Third_Source_Custom", "manual", nan, nan, 6},
        {"a source without custom information", "Third_Source_Custom", "sheet", 300, 300, 5},
        {"the check switched off", "No_Source_Custom", "sheet", 5000, 1, 0},
    };
    // Settings and status are made anew for each row, so neither a chosen source nor a reported
    // state carries over to the next.
    for (Row const& row : rows) {
        auto info = Info(row.model);
        auto settings = APDEManager().CreateJobSettings(*info);
        // The source has to be selected before the check, because it decides the limits: 300 by
        // 300 gives 0 with "manual" but 5 with "sheet".
        Select<APaperSourceUnique>(*settings, kSettingPaperSource, row.source);
        AJobStateHolder status;
        APDEManager().ValidateCustomPaperSize(Custom(row.height, row.width), info.Get(), &status, settings.get());
        EXPECT_EQ(status.GetJobState(), row.state) << row.name;
    }
}

TEST_F(CustomPaperSizes, TheJobsPaperSizeMarkedInvalidGoesBackToItsDefault)
{
    auto info = Info("Third_Source_Custom");
    auto settings = APDEManager().CreateJobSettings(*info);
    AQVString const paperSize(kSettingCodeNames[kSettingPhysicalPaperSize]);
    Select<APaperSizeUnique>(*settings, kSettingPhysicalPaperSize, "a5");
    AJobStateHolder status;

    // A size from the list is no custom size: nothing to check.
    APDEManager().ValidateCustomPaperSize(info.Get(), &status, settings.get());
    EXPECT_EQ(status.GetJobState(), 0);
    EXPECT_EQ(Name(variant_cast<APaperSizeUnique>(settings->GetSettingValue(paperSize)).GetCodeName()), "a5");

    // The paper size itself is still the listed "a5"; this flag alone makes the next call report 6
    // and put the size back to "letter".
    settings->SettingFromCodeName(AQVString(kSettingCodeNames[kSettingInvalidPaperSize]))
        ->SetValue(ASettingValue(true), false, true);
    APDEManager().ValidateCustomPaperSize(info.Get(), &status, settings.get());
    EXPECT_EQ(status.GetJobState(), 6);
    EXPECT_EQ(Name(variant_cast<APaperSizeUnique>(settings->GetSettingValue(paperSize)).GetCodeName()), "letter");

    EXPECT_THROW(APDEManager().ValidateCustomPaperSize(info.Get(), nullptr, settings.get()), AQVBadParameterException);
}

TEST_F(CustomPaperSizes, TheLimitsSpanEverySourceThatTakesCustomSizes)
{
    struct Row {
        char const* model;
        // A limits rectangle holds no area: top and left are the smallest height and width, bottom
        // and right the largest.
        PMRect limits, margins;
    } const rows[] = {
        // Only the third source: its range and margins.
        {"Third_Source_Custom", {120, 180, 600, 540}, {9, 9, 18, 9}},
        // 120-600 by 216-612 and 240-840 by 180-576; margins edge by edge.
        {"Two_Sources_Custom", {120, 180, 840, 612}, {9, 6, 27, 12}},
    };
    // With two sources the smallest minimum and the largest maximum win on each axis: heights
    // 120-600 and 240-840 give 120-840, widths 216-612 and 180-576 give 180-612. A size inside the
    // result can still fit no source, as 840 by 612 does here, so these limits don't replace the
    // check against the job's own source.
    for (Row const& row : rows) {
        PMRect limits{}, margins{};
        APDEManager().GetCustomPaperSizeLimits(Info(row.model).Get(), limits, margins);
        // PMRect is a plain C structure without a comparison operator; vectors can be compared and
        // are printed number by number on failure.
        EXPECT_EQ((std::vector<double>{limits.top, limits.left, limits.bottom, limits.right}),
                  (std::vector<double>{row.limits.top, row.limits.left, row.limits.bottom, row.limits.right}))
            << row.model;
        EXPECT_EQ((std::vector<double>{margins.top, margins.left, margins.bottom, margins.right}),
                  (std::vector<double>{row.margins.top, row.margins.left, row.margins.bottom, row.margins.right}))
            << row.model;
    }

    PMRect limits{}, margins{};
    // Caught by hand rather than with EXPECT_THROW so that the message can be compared too.
    try {
        APDEManager().GetCustomPaperSizeLimits(Info("No_Source_Custom").Get(), limits, margins);
        ADD_FAILURE() << "no exception";
    } catch (AQVNotReadyException const& error) {
        EXPECT_STREQ(error.GetMessage(),
                     "Not support custom paper size for PaperSources in APDEManager::CreateJobTemplate. (code -30896)");
    }
}

}  // namespace

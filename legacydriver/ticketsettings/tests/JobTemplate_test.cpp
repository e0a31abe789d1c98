// The print dialog's job template: the entries after the job settings' own,
// with their types, constraints and defaults, and a failure's null template.
#include <ticketsettings/APDEManager.h>

#include "FixtureDatabase.h"

#include <PrintCore/PMTemplate.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace classic;

namespace {

// Makes print dialog templates for fixture models and checks them as short texts. Entry asks a
// template for a key's type and constraint, then adds the default, list or range that suits the
// type, so that a row of strings describes all nine keys. "4/2 2 [2 1]", for instance, is a signed
// number with a list constraint, the default 2 and the choices 2 and 1. The failure test looks
// instead at what becomes of the caller's variable.
class JobTemplate : public FixtureDatabase {
protected:
    // "type/constraint default [list or range]" of one entry; "-" when absent.
    static std::string Entry(PMTemplateRef t, char const* name)
    {
        // This object owns the string that key points to, so it has to live until the last
        // template call.
        AQVString const keyText(name);
        CFStringRef const key = keyText.GetCFString();
        PMValueType type = 0;
        PMConstraintType constraint = 0;
        // A nonzero status is taken as an absent key, which gives "-" instead of a test failure;
        // rows use this for entries that a model should lack.
        if (PMTemplateGetValueType(t, key, &type) != 0)
            return "-";
        PMTemplateGetConstraintType(t, key, &constraint);
        std::string text = std::to_string(type) + "/" + std::to_string(constraint);
        char buffer[128];
        if (type == kPMValueBoolean) {
            Boolean value = false;
            // The default is added only when the template has one, so an entry without it ends
            // after the constraint.
            if (PMTemplateGetBooleanDefaultValue(t, key, &value) == 0)
                text += value ? " true" : " false";
        } else if (type == kPMValueSInt32) {
            int32_t value = 0;
            if (PMTemplateGetSInt32DefaultValue(t, key, &value) == 0)
                text += " " + std::to_string(value);
            CFArrayRef list = nullptr;
            // The copied list belongs to the caller and is released below. An empty list still
            // prints "[]", which keeps it apart from an entry without any list.
            if (PMTemplateCopySInt32ListConstraint(t, key, &list) == 0 && list != nullptr) {
                text += " [";
                for (CFIndex i = 0; i < CFArrayGetCount(list); ++i) {
                    int number = 0;
                    CFNumberGetValue(static_cast<CFNumberRef>(CFArrayGetValueAtIndex(list, i)), kCFNumberIntType,
                                     &number);
                    text += (i > 0 ? " " : "") + std::to_string(number);
                }
                text += "]";
                CFRelease(list);
            }
        } else if (type == kPMValueDouble) {
            double minimum = 0, maximum = 0;
            // Only the range is printed for this type, rounded to whole points: 180 and 540 become
            // " 180-540".
            PMTemplateGetDoubleRangeConstraint(t, key, &minimum, &maximum);
            std::snprintf(buffer, sizeof buffer, " %.0f-%.0f", minimum, maximum);
            text += buffer;
        } else if (type == kPMValuePMRect) {
            PMRect rect = {};
            PMTemplateGetPMRectDefaultValue(t, key, &rect);
            std::snprintf(buffer, sizeof buffer, " %.0f %.0f %.0f %.0f", rect.top, rect.left, rect.bottom, rect.right);
            text += buffer;
        }
        return text;
    }
};

TEST_F(JobTemplate, NineEntriesAfterTheSettingsOwn)
{
    // The process ID in the name keeps test processes that run at the same time out of each
    // other's cache files.
    std::filesystem::path const caches =
        std::filesystem::temp_directory_path() / ("job-template-" + std::to_string(::getpid()));
    std::filesystem::create_directories(caches);
    // The order matters: each row below lists its expected texts in the order of these keys. The
    // fourth to sixth concern duplexing and are "-" for the two models without it.
    char const* const keys[] = {
        "com.apple.print.TemplateSpecific.CustomPaperWidth",
        "com.apple.print.TemplateSpecific.CustomPaperHeight",
        "com.apple.print.TemplateSpecific.PMCustomPageMargins",
        "com.apple.print.PrintSettings.PMDuplexingRequiresFlippedMargins",
        "com.apple.print.PrintSettings.PMDuplexing",
        "com.apple.print.PrintSettings.HasCustomDuplexPDE",
        "com.apple.print.PrintSettings.PMColorSpaceModel",
        "com.apple.print.PrintSettings.PMColorSyncProfileID",
        "com.apple.print.TemplateSpecific.PMDefaultReverseOutputOrder",
    };
    struct Row {
        char const* model;
        std::vector<std::string> entries;
    } const rows[] = {
        // The lower tray takes 40-200 points high and 60-180 wide (1/2400 inch
        // in the description: 4000-20000 and 6000-18000, at 72 dpi /100*3).
        {"Ticket_Fixture",
         {"8/1 180-540", "8/1 120-600", "10/3 0 0 0 0", "-", "-", "-", "4/2 2 [2 1]", "4/2 20 [20 21]", "1/2 false"}},
        {"Ticket_Duplex_Fixture",
         {"8/1 180-540", "8/1 120-600", "10/3 0 0 0 0", "1/2 true", "4/2 1 [1 3]", "1/2 true", "4/2 1 [1]",
          "4/2 20 [20 21]", "1/2 true"}},
        // Its one profile is the custom slot, which the model's profile set
        // leaves out: entry 8 is there with an empty list and the setting's
        // default.
        {"Ticket_NoProfiles_Fixture",
         {"8/1 180-540", "8/1 120-600", "10/3 0 0 0 0", "-", "-", "-", "4/2 2 [2 1]", "4/2 30 []", "1/2 false"}},
    };
    for (Row const& row : rows) {
        // Starting from null makes the assertion after the call prove that a template was handed
        // over.
        PMTemplateRef made = nullptr;
        APDEManager(caches.string()).CreateJobTemplate(Info(row.model).Get(), &made);
        ASSERT_NE(made, nullptr) << row.model;
        std::vector<std::string> entries;
        for (char const* key : keys)
            entries.push_back(Entry(made, key));
        EXPECT_EQ(entries, row.entries) << row.model;
        // The settings' own entries come first, and the cache file was written.
        EXPECT_NE(Entry(made, "QVPaperType"), "-") << row.model;
        // The template belongs to the caller after a successful call, so each row releases its
        // own.
        PMTemplateRelease(made);
    }
    // Looked at after all rows, so this shows that at least one cache file was written, not one
    // for each model.
    EXPECT_FALSE(std::filesystem::is_empty(caches));
    std::filesystem::remove_all(caches);
}

TEST_F(JobTemplate, AFailureLeavesNoTemplate)
{
    // Third_Source_Custom's settings lack the auto-duplexer setting.
    PMTemplateRef made = reinterpret_cast<PMTemplateRef>(&made);
    // The variable holds its own address as a marker that is never followed. Finding null after
    // the exception proves that the call cleared it, which a variable starting as null couldn't
    // show.
    try {
        APDEManager().CreateJobTemplate(Info("Third_Source_Custom").Get(), &made);
        ADD_FAILURE() << "no exception";
    } catch (AQVNotReadyException const& error) {
        EXPECT_STREQ(error.GetMessage(), "No ASetting object in APDEManager::CreateJobTemplate (code -30896)");
    }
    EXPECT_EQ(made, nullptr);

    // Without printer information the caller's variable stays as it was.
    made = reinterpret_cast<PMTemplateRef>(&made);
    // The missing printer information is noticed before the output variable is cleared, so here
    // the marker survives, unlike in the failure above.
    EXPECT_THROW(APDEManager().CreateJobTemplate(nullptr, &made), AQVNotReadyException);
    EXPECT_EQ(made, reinterpret_cast<PMTemplateRef>(&made));
}

}  // namespace

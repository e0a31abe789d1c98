// A job's settings filled from its print ticket: the lock flag, the custom
// paper check, and the print system's six keys through the model's ticket
// mappings.
#include <ticketsettings/APDEManager.h>
#include <ticketsettings/ATessikSettingsContainer.h>
#include <ticketsettings/IJobStateKeeper.h>
#include <ticketsettings/JobTicketFromOptions.h>

#include <frontend/ACupsOptions.h>

#include <legacyutility/SettingCodeNames.h>

#include <testsupport/TempFolder.h>

#include "FixtureDatabase.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <variant>
#include <vector>

using namespace classic;

namespace {

// A container that holds nothing: the settings keep what they have.
class EmptyContainer : public trvutils::ISettingsContainer {
public:
    // Reports each setting as absent and refuses each change, so whatever a read alters in the
    // settings must come from another source, such as the ticket.
    bool Contains(CFStringRef) const override { return false; }
    CFTypeRef GetValue(CFStringRef) const override { return nullptr; }
    bool SetValue(CFStringRef, CFTypeRef) override { return false; }
    bool RemoveValue(CFStringRef) override { return false; }
    bool ContainsSetting(trvutils::ISetting const&) const override { return false; }
    trvutils::ISettingValue* GetSettingValue(trvutils::ISetting const&) const override { return nullptr; }
    bool SetSettingValue(trvutils::ISetting const&, trvutils::ISettingValue const*) override { return false; }
    // The count is constant because the tests keep this object on the stack; a Release that
    // reached zero and deleted it would be wrong here.
    long Retain() override { return 1; }
    long Release() override { return 1; }
};

using Item = std::variant<std::int32_t, char const*>;

// Builds a job ticket from a map of keys, storing each item as a CFNumber or a CFString depending
// on which type the variant holds. That lets a row put text where a number is expected.
ATamselTicketUnique Ticket(std::map<std::string, Item> const& items)
{
    AQVString const type("com.apple.print.JobTicket");
    ATamselTicketUnique ticket(&type);
    for (auto const& [key, item] : items) {
        TRVCFOwner<CFTypeRef> value;
        if (auto const* number = std::get_if<std::int32_t>(&item))
            value.reset(CFNumberCreate(nullptr, kCFNumberSInt32Type, number));
        else
            value.reset(CFStringCreateWithCString(nullptr, std::get<char const*>(item), kCFStringEncodingUTF8));
        EXPECT_EQ(PMTicketSetItem(ticket.GetTicket(), CFSTR("test"), AQVString(key.c_str()).GetCFString(), value.get(),
                                  false),
                  0)
            << key;
    }
    return ticket;
}

class JobTicketReading : public FixtureDatabase {
protected:
    // The tests also call this inside their loops to return to the model's defaults. It replaces
    // info_ and settings_ but not status_, which a test has to reset itself when the state could
    // carry over.
    void SetUp() override
    {
        info_.Reset(ACRPrinterInformation::Create(AQVString("Ticket_Fixture"), database_->Get(), nullptr), false);
        settings_ = APDEManager().CreateJobSettings(*info_);
    }

    std::string Value(SettingCode code)
    {
        return ToCodeString(settings_->GetSettingValue(AQVString(kSettingCodeNames[code]))).GetUTF8String();
    }
    // The paper's code name (a custom size has no code string of its own).
    std::string Paper(SettingCode code)
    {
        ASetting* const setting = settings_->SettingFromCodeName(AQVString(kSettingCodeNames[code]));
        // Reads the value from the engine's setting, where a custom size does have a code name; a
        // missing setting or value gives an empty string, which matches none of the expected
        // names.
        trvutils::ISettingValue* const value = setting != nullptr ? setting->GetEngineSetting()->GetValue() : nullptr;
        return value != nullptr ? value->GetCodeName().GetUTF8String() : "";
    }
    // The six mapped settings, in the order of their keys.
    std::vector<std::string> Mapped()
    {
        // The rows of expected values depend on this order: colour mode, quality, paper type,
        // paper source, profile, duplex.
        return {Value(kSettingColorMode),   Value(kSettingPrintQuality),     Value(kSettingPaperType),
                Value(kSettingPaperSource), Value(kSettingColorSyncProfile), Value(kSettingDuplex)};
    }

    void Read(std::map<std::string, Item> const& items)
    {
        // With nothing in the container, the ticket's own items are what the rows test.
        EmptyContainer container;
        APDEManager().ReadJobTicket(settings_.get(), Ticket(items), container, info_.Get(), &status_, false);
    }

    ASharedObjectPtr<classic::IPrinterInformation> info_;
    std::unique_ptr<AJobSettings> settings_;
    AJobStateHolder status_;
};

std::string const kColorMode = "com.apple.print.PrintSettings.PMColorMode";
std::string const kQuality = "com.apple.print.PrintSettings.PMQuality";
std::string const kPaperType = "com.apple.print.PrintSettings.PMPaperType";
std::string const kPaperSource = "com.apple.print.PrintSettings.PMPaperSource";
std::string const kProfile = "com.apple.print.PrintSettings.PMColorSyncProfileID";
std::string const kDuplexing = "com.apple.print.PrintSettings.PMDuplexing";

TEST_F(JobTicketReading, TheSixKeysReachTheirSettingsThroughTheMappings)
{
    // Also the expected result of each row whose keys must have no effect, such as a profile
    // number that no profile carries.
    std::vector<std::string> const defaults = {
        "color", "normal", "plain", "upper", "/Library/ColorSync/Profiles/Plain.icc", "None"};
    struct Row {
        char const* name;
        std::map<std::string, Item> items;
        // Keys are handled independently: in the last row the text "5" isn't converted, although
        // the number 5 selects "photo-glossy", and the paper source after it still becomes
        // "lower". In the row with every key, duplex stays "None" in spite of the 2; the next test
        // covers that condition.
        std::vector<std::string> settings;
    } const rows[] = {
        {"no keys", {}, defaults},
        {"every key mapped",
         {{kColorMode, 2}, {kQuality, 4}, {kPaperType, 5}, {kPaperSource, 2}, {kProfile, 21}, {kDuplexing, 2}},
         {"grayscale", "best", "photo-glossy", "lower", "/Library/ColorSync/Profiles/Glossy.icc", "None"}},
        {"an unmapped colour mode, the next keys still read",
         {{kColorMode, 9}, {kQuality, 4}},
         {"color", "best", "plain", "upper", "/Library/ColorSync/Profiles/Plain.icc", "None"}},
        {"a mapping that differs in case", {{kColorMode, 3}}, defaults},
        {"a profile number no profile carries", {{kProfile, 99}}, defaults},
        {"a text where a number belongs",
         {{kPaperType, "5"}, {kPaperSource, 2}},
         {"color", "normal", "plain", "lower", "/Library/ColorSync/Profiles/Plain.icc", "None"}},
    };
    for (Row const& row : rows) {
        // Without a fresh start, "best" from one row would still be set in the next and hide a key
        // that wasn't read.
        SetUp();
        Read(row.items);
        EXPECT_EQ(Mapped(), row.settings) << row.name;
        // The lock flag is expected in each row, even when the ticket has none of the six keys.
        EXPECT_EQ(Value(kSettingApplicationSettingsLocked), "True") << row.name;
        EXPECT_EQ(status_.GetJobState(), 0) << row.name;
    }
}

TEST_F(JobTicketReading, TwoSidedPrintingIsReadOnlyWhileTheSettingIsNotZero)
{
    ASetting* const duplex = settings_->SettingFromCodeName(AQVString(kSettingCodeNames[kSettingDuplex]));
    ASSERT_NE(duplex, nullptr);
    auto const mode = [&] { return static_cast<int>(variant_cast<DuplexMode>(duplex->GetValue())); };
    // The model's setting starts at 0, and from there the ticket's 2 is ignored.
    Read({{kDuplexing, 2}});
    EXPECT_EQ(mode(), 0);

    struct Row {
        std::int32_t ticket;
        int setting;
    } const rows[] = {{2, 2}, {1, 1}, {3, 2}};
    for (Row const& row : rows) {
        // Set again for each row because the one before left its own result. From this value the
        // ticket's number is taken over, unlike from the starting value 0 above.
        duplex->SetValue(ASettingValue(kDuplexNone), false, true);
        Read({{kDuplexing, row.ticket}});
        EXPECT_EQ(mode(), row.setting) << row.ticket;
    }
}

TEST_F(JobTicketReading, NoPrinterInformationOrStatusIsABadParameter)
{
    EmptyContainer container;
    ATamselTicketUnique const ticket = Ticket({});
    // Each turn leaves out exactly one argument: first the printer information with a status
    // given, then the status with the information given. Both must end in the same message.
    for (bool const noInfo : {true, false}) {
        try {
            APDEManager().ReadJobTicket(settings_.get(), ticket, container, noInfo ? nullptr : info_.Get(),
                                        noInfo ? &status_ : nullptr, false);
            ADD_FAILURE() << "no exception";
        } catch (AQVBadParameterException const& error) {
            EXPECT_STREQ(error.GetMessage(), "Bad parameter in APDEManager::ReadJobTicket (code -50)");
        }
    }
}

TEST_F(JobTicketReading, ACustomSizeWithoutASizeKeepsThePaperAndIsReported)
{
    // The lower tray takes 180 to 540 points wide and 120 to 600 high.
    struct Row {
        // Sizes are written width first. 200x300 has no unit and counts as points; 3x4in is 216 by
        // 288 points. Both lie within the tray's limits. 1e999 is too large for a double, so that
        // row belongs with the infinite size.
        char const* options;
        char const* paper;
        // A size that can't be used leaves the default "letter" in place and reports 6, so the job
        // doesn't quietly change paper. An ordinary listed size reports 0.
        std::int32_t state;
    } const rows[] = {
        {"media=Custom.200x300 TRVPaperSource=lower", "custom", 0},
        {"media=custom.3x4in TRVPaperSource=lower", "custom", 0},
        {"media=Custom.abcx5in TRVPaperSource=lower", "letter", 6},
        {"media=Custom.nanx5in TRVPaperSource=lower", "letter", 6},
        {"media=Custom.infx5in TRVPaperSource=lower", "letter", 6},
        {"media=Custom.-4x5in TRVPaperSource=lower", "letter", 6},
        {"media=Custom.0x5in TRVPaperSource=lower", "letter", 6},
        {"media=Custom.4x1e999in TRVPaperSource=lower", "letter", 6},
        {"media=Custom TRVPaperSource=lower", "letter", 6},
        {"PageSize=Custom.abcx5in TRVPaperSource=lower", "letter", 6},
        {"media=Letter", "letter", 0},
    };
    // One folder serves all rows, so a later row may start from the cache file that an earlier one
    // left; what a job chose must not show up there.
    testsupport::TempFolder const caches;
    for (Row const& row : rows) {
        ATamselTicketUnique ticket;
        GetJobTicket(ACupsOptions{AQVString(row.options)}, ticket);
        // The filter job's route, through the settings container over the
        // ticket, and the route that reads the print settings directly.
        SetUp();
        // SetUp doesn't touch the status, so a 6 from the row before would otherwise still be
        // there.
        status_ = AJobStateHolder();
        {
            // The block ends the container's life before the same ticket is read again by the
            // second route.
            ATessikSettingsContainer container(ticket);
            APDEManager().ReadJobTicket(settings_.get(), ticket, container, info_.Get(), &status_, false);
        }
        EXPECT_EQ(Paper(kSettingPhysicalPaperSize), row.paper) << row.options;
        EXPECT_EQ(status_.GetJobState(), row.state) << row.options;

        // That route reads a size as the print settings carry it (points).
        if (std::string(row.paper) == "custom")
            continue;
        // A separate holder, so that the state found by the first route can't satisfy the check of
        // the second.
        AJobStateHolder direct;
        // This overload makes the settings itself and returns them. They replace settings_ because
        // Paper reads from that member.
        settings_ = APDEManager(caches.Path()).ReadJobTicket(ticket, info_.Get(), &direct);
        EXPECT_EQ(Paper(kSettingPhysicalPaperSize), row.paper) << row.options;
        EXPECT_EQ(direct.GetJobState(), row.state) << row.options;
    }
}

}  // namespace

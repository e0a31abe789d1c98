// CUPS options into a job ticket: where each key lands, what is dropped, and
// that a value stays one value whatever it holds.
#include <ticketsettings/AOptionJobTicket.h>
#include <ticketsettings/JobTicketFromOptions.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace classic;

namespace {

// Strings come out bare and typed values in angle brackets, so a string "true" and a boolean
// <true> can't pass for one another. std::to_string gives six decimals, so the number 3 reads
// <3.000000>, the form the expected sets must use.
std::string Text(CFTypeRef value)
{
    if (CFGetTypeID(value) == CFStringGetTypeID())
        return AQVString(static_cast<CFStringRef>(value)).GetUTF8String();
    if (CFGetTypeID(value) == CFBooleanGetTypeID())
        return CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? "<true>" : "<false>";
    if (CFGetTypeID(value) == CFNumberGetTypeID()) {
        double number = 0;
        CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberDoubleType, &number);
        return "<" + std::to_string(number) + ">";
    }
    return "<other>";
}

// Every item of the ticket as "Sub/Sub/key=value", sub-tickets named by
// their type without "com.apple.print.".
void Flatten(PMTicketRef ticket, std::string const& prefix, std::set<std::string>& out)
{
    CFDictionaryRef dictionary = nullptr;
    // ASSERT_EQ needs a void function, which is why Flatten fills a set instead of returning one.
    // A failure leaves this call alone; the caller goes on with what was gathered so far.
    ASSERT_EQ(PMTicketCreateDictionary(ticket, &dictionary), 0);
    // Borrowed from the dictionary, as are the keys and values read below, so the dictionary may
    // be released only after the loop has turned them into strings.
    auto const items = static_cast<CFDictionaryRef>(CFDictionaryGetValue(dictionary, CFSTR("Items")));
    CFIndex const count = CFDictionaryGetCount(items);
    std::vector<void const*> keys(static_cast<std::size_t>(count)), values(static_cast<std::size_t>(count));
    CFDictionaryGetKeysAndValues(items, keys.data(), values.data());
    for (CFIndex i = 0; i < count; ++i)
        out.insert(prefix + Text(keys[i]) + "=" + Text(values[i]));
    CFRelease(dictionary);
    // The same four types are tried at each level, so nesting shows as a path: paper info under
    // the print settings gives "PrintSettingsTicket/PaperInfoTicket/". A nonzero answer means
    // there is no such sub-ticket here and is skipped.
    for (CFStringRef type :
         {kPMPageFormatTicketType, kPMPrintSettingsTicketType, kPMPaperInfoTicketType, kPMPrinterInfoTicketType}) {
        PMTicketRef sub = nullptr;
        // 16 is the length of "com.apple.print.".
        if (PMTicketGetTicket(ticket, type, 0, &sub) == 0)
            Flatten(sub, prefix + Text(type).substr(16) + "/", out);
    }
}

// The strings are copies and outlive the ticket, which goes when the function returns. Comparing
// whole sets makes an unexpected item fail a test just as an absent one does.
std::set<std::string> TicketOf(char const* optionText)
{
    ACupsOptions const options{AQVString(optionText)};
    ATamselTicketUnique ticket;
    GetJobTicket(options, ticket);
    CFStringRef type = nullptr;
    // EXPECT rather than ASSERT, because a function that returns a value can't use the fatal form.
    EXPECT_EQ(PMTicketGetType(ticket.GetTicket(), &type), 0);
    EXPECT_EQ(Text(type), "com.apple.print.JobTicket");
    std::set<std::string> flat;
    Flatten(ticket.GetTicket(), "", flat);
    return flat;
}

}  // namespace

TEST(JobTicket, RoutesEachKeyToItsSubTicket)
{
    // Plain names go to the print settings. PrinterInfo keys land there and in the printer info,
    // JobInfo and DocumentTicket keys there and in the job ticket itself, while "com.other.Key"
    // stays in the job ticket alone. The suffixes "..n." and "..b." set the value's type and leave
    // the key, and "..d." after a sub-ticket's name leads to an entry inside it.
    struct Case {
        char const* options;
        std::set<std::string> ticket;
    } const cases[] = {
        {"", {}},
        {"media=Disc120", {"PrintSettingsTicket/media=Disc120"}},
        {"com.apple.print.PrinterInfo.PMMakeAndModel=Q",
         {"PrinterInfoTicket/com.apple.print.PrinterInfo.PMMakeAndModel=Q",
          "PrintSettingsTicket/com.apple.print.PrinterInfo.PMMakeAndModel=Q"}},
        {"com.apple.print.JobInfo.PMJobName=J",
         {"com.apple.print.JobInfo.PMJobName=J", "PrintSettingsTicket/com.apple.print.JobInfo.PMJobName=J"}},
        {"com.apple.print.DocumentTicket.PMSpoolFormat=pdf",
         {"com.apple.print.DocumentTicket.PMSpoolFormat=pdf",
          "PrintSettingsTicket/com.apple.print.DocumentTicket.PMSpoolFormat=pdf"}},
        {"com.apple.print.PrintSettings.PMColorMode..n.=3",
         {"PrintSettingsTicket/com.apple.print.PrintSettings.PMColorMode=<3.000000>"}},
        {"com.trv.print.PrintSettingsST.X..b.=true", {"PrintSettingsTicket/com.trv.print.PrintSettingsST.X=<true>"}},
        {"com.apple.print.PageToPaperMappingType..n.=1",
         {"PrintSettingsTicket/com.apple.print.PageToPaperMappingType=<1.000000>"}},
        {"com.other.Key=v", {"com.other.Key=v"}},
        // The paper-info ticket sits under the print settings; the page-format
        // one under the job ticket.
        {"com.apple.print.subTicket.paper_info_ticket..d.PMPaperName=A4",
         {"PrintSettingsTicket/PaperInfoTicket/PMPaperName=A4"}},
        {"com.apple.print.subTicket.page_format_ticket..d.com.apple.print.PageFormat.PMOrientation..n.=2",
         {"PageFormatTicket/com.apple.print.PageFormat.PMOrientation=<2.000000>"}},
        // A malformed option is dropped, the rest kept.
        {"a=1 bad..x.=2 b..q=3 c=4", {"PrintSettingsTicket/a=1", "PrintSettingsTicket/c=4"}},
        {"empty=", {"PrintSettingsTicket/empty="}},
    };
    for (Case const& c : cases)
        EXPECT_EQ(TicketOf(c.options), c.ticket) << c.options;
}

TEST(JobTicket, ValuesWithQuotesAndBlanksStayOneValue)
{
    // Set puts the values in directly, so no option text is parsed on the way in and a split could
    // come only from building the ticket. The first value holds what looks like a second option,
    // evil="1, which must not become an item.
    ACupsOptions options;
    options.Set("title", "a\" evil=\"1 it's \\ x");
    options.Set("second", "two words");
    ATamselTicketUnique ticket;
    GetJobTicket(options, ticket);
    std::set<std::string> flat;
    Flatten(ticket.GetTicket(), "", flat);
    EXPECT_EQ(flat,
              (std::set<std::string>{"PrintSettingsTicket/title=a\" evil=\"1 it's \\ x",
                                     "PrintSettingsTicket/second=two words"}));
}

TEST(JobTicket, EntityRules)
{
    // Null option text gives a null job, not an exception.
    EXPECT_EQ(AOptionJobTicket::Create(nullptr), nullptr);

    AOptionJobTicket* const job = AOptionJobTicket::Create("x=1");
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->GetTicket(), nullptr);  // built on first need
    PMTicketRef const ticket = job->CopyTicket();
    ASSERT_NE(ticket, nullptr);
    // One reference is the job's, the other came with CopyTicket.
    EXPECT_EQ(PMTicketGetRetainCount(ticket), 2);
    // This call adds a reference too, making three, so the test owes two releases.
    EXPECT_EQ(job->CopyTicket(), ticket);  // built once
    // Down to two; the reference left to the test keeps the ticket valid for the checks below.
    PMTicketRelease(ticket);

    // The ticket-type key answers a constant whatever the ticket holds; a
    // missing sub-ticket is made and attached when asked for.
    INamedEntity* const type = job->GetChild(CFSTR("com.apple.print.ticket.type"));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(Text(type->GetValue()), "com.apple.print.DummyUnusedTicket");
    type->Release();
    PMTicketRef sub = nullptr;
    // Checked before the child is asked for, so that the success three lines on shows GetChild
    // attached the sub-ticket.
    EXPECT_NE(PMTicketGetTicket(ticket, kPMPageFormatTicketType, 0, &sub), 0);
    INamedEntity* const pageFormat = job->GetChild(CFSTR("com.apple.print.subTicket.page_format_ticket"));
    ASSERT_NE(pageFormat, nullptr);
    EXPECT_EQ(PMTicketGetTicket(ticket, kPMPageFormatTicketType, 0, &sub), 0);
    EXPECT_EQ(pageFormat->GetDictionaryValue(), nullptr);  // no kind error, no value
    pageFormat->Release();

    // Kind 1000 makes an unattached ticket named by its type.
    INamedEntity* const loose =
        job->CreateChild(CFSTR("com.apple.print.PaperInfoTicket"), AOptionTicket::kSubTicketKind);
    ASSERT_NE(loose, nullptr);
    CFStringRef looseType = nullptr;
    // The cast holds because kSubTicketKind makes an AOptionTicket. The type is read and compared
    // before the entity is released.
    PMTicketGetType(static_cast<AOptionTicket*>(loose)->GetTicket(), &looseType);
    EXPECT_EQ(Text(looseType), "com.apple.print.PaperInfoTicket");
    loose->Release();

    PMTicketRelease(ticket);
    // Reading the count after the test's last release is valid only while the job still holds the
    // ticket, so job->Release() has to come last.
    EXPECT_EQ(PMTicketGetRetainCount(ticket), 1);  // the job's own
    job->Release();
}

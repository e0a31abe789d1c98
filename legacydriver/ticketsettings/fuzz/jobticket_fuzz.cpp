// Random CUPS option text into a job ticket: it never fails as a whole, and
// every plain option (no typed name) lands under its own name with its own
// value; the print settings hold no key that no option named. The ticket is
// then read into one of two fixture models' job settings through the settings
// container: a clear error or settings with a job-state code of 0, 5 or 6.
#include <ticketsettings/APDEManager.h>
#include <ticketsettings/ATessikSettingsContainer.h>
#include <ticketsettings/IJobStateKeeper.h>
#include <ticketsettings/JobTicketFromOptions.h>

#include <printerdb/IAttributeMgr.h>

#include <testsupport/TestDatabase.h>
#include <trvutils/SystemVersion.h>

#include <cups/cups.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace classic;

namespace {

std::string Utf8(CFStringRef text)
{
    char const* const bytes = AQVString(text).GetUTF8String();
    return bytes != nullptr ? bytes : std::string();
}

struct Models {
    Models()
    {
        trvutils::SetSystemVersion(AQVString("10.6.8"));
        manager = testsupport::LoadSourceDatabase("legacydriver/ticketsettings/tests/data");
    }
    ASharedObjectPtr<IAttributeMgr> manager;
};

// One of the two models, by the input's size.
void ReadSettings(ATamselTicketUnique& ticket, std::size_t size)
{
    static Models models;
    APDEManager pde;
    // The model's printer information is made anew: the description's
    // printer root follows the last one made.
    for (char const* model : {size % 2 == 0 ? "Ticket_Fixture" : "Third_Source_Custom"}) {
        ASharedObjectPtr<classic::IPrinterInformation> const info(
            ACRPrinterInformation::Create(AQVString(model), models.manager.Get(), nullptr), false);
        std::unique_ptr<AJobSettings> const settings = pde.CreateJobSettings(*info);
        AJobStateHolder state;
        try {
            ATessikSettingsContainer container(ticket);
            pde.ReadJobTicket(settings.get(), ticket, container, info.Get(), &state, false);
        } catch (AQVException const&) {
            continue;  // a clear error: an item of the wrong type
        }
        std::int32_t const code = state.GetJobState();
        if (code != 0 && code != 5 && code != 6)
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size > 4096)
        return 0;
    std::string const text(reinterpret_cast<char const*>(data), size);
    if (text.find('\0') != std::string::npos)
        return 0;
    ACupsOptions const options{AQVString(text.c_str())};
    ATamselTicketUnique ticket;
    GetJobTicket(options, ticket);  // raises only when the whole ticket fails: a finding
    ATamselTicketUnique const settings = ticket.GetPrintSettingsTicket();

    // The options as the ticket saw them: the front end's escaped text.
    cups_option_t* parsed = nullptr;
    AQVString const escaped = options.GetStringRepresentation();
    char const* const representation = escaped.GetUTF8String();
    int const count = cupsParseOptions(representation != nullptr ? representation : "", 0, &parsed);
    std::multiset<std::string> names;
    for (int i = 0; i < count; ++i)
        names.insert(std::string(parsed[i].name).substr(0, std::string(parsed[i].name).find("..")));
    for (int i = 0; i < count; ++i) {
        // A plain option whose name no typed option shares.
        std::string const name = parsed[i].name;
        if (name.find("..") != std::string::npos || name.compare(0, 4, "com.") == 0 || names.count(name) != 1)
            continue;
        AQVString value;
        char const* const got = settings.Get(AQVString(name.c_str()), &value) ? value.GetUTF8String() : nullptr;
        if (got == nullptr || std::strcmp(got, parsed[i].value) != 0)
            std::abort();  // a plain option lost or changed
    }
    cupsFreeOptions(count, parsed);

    if (settings.GetTicket() != nullptr) {
        CFDictionaryRef dictionary = nullptr;
        if (PMTicketCreateDictionary(settings.GetTicket(), &dictionary) != 0)
            std::abort();
        auto const items = static_cast<CFDictionaryRef>(CFDictionaryGetValue(dictionary, CFSTR("Items")));
        std::vector<void const*> keys(static_cast<std::size_t>(CFDictionaryGetCount(items)));
        CFDictionaryGetKeysAndValues(items, keys.data(), nullptr);
        for (void const* key : keys)
            if (names.count(Utf8(static_cast<CFStringRef>(key))) == 0)
                std::abort();  // a key no option named
        CFRelease(dictionary);
    }
    ReadSettings(ticket, size);
    return 0;
}

// trv-classic-ticket 'OPTIONS': the job ticket the older driver makes of a
// job's CUPS options, as an XML property list on standard output.
#include <ticketsettings/JobTicketFromOptions.h>

#include <CoreFoundation/CFPropertyList.h>

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: trv-classic-ticket 'OPTIONS'\n");
        return 2;
    }
    try {
        ACupsOptions const options{classic::AQVString(argv[1])};
        classic::ATamselTicketUnique ticket;
        classic::GetJobTicket(options, ticket);
        CFDictionaryRef dictionary = nullptr;
        if (PMTicketCreateDictionary(ticket.GetTicket(), &dictionary) != 0)
            throw classic::AQVInternalException("No job ticket", 0, nullptr);
        ACFRef<CFDictionaryRef> const owned(dictionary);
        ACFRef<CFDataRef> const xml(CFPropertyListCreateXMLData(nullptr, dictionary));
        if (!xml)
            throw classic::AQVInternalException("The ticket is no property list", 0, nullptr);
        std::fwrite(CFDataGetBytePtr(xml.Get()), 1, static_cast<std::size_t>(CFDataGetLength(xml.Get())), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    } catch (std::exception const& error) {
        std::fprintf(stderr, "trv-classic-ticket: %s\n", error.what());
        return 1;
    }
}

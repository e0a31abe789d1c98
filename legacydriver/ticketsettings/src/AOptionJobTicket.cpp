/*
 * Turns a CUPS option string into a job ticket with its sub-tickets. Create just stores the text;
 * BuildTicket makes the ticket on first need, parses the text and decodes the options one at a
 * time. DecodeChild then picks the ticket for each key by its prefix: printer info, print
 * settings, the paper info inside print settings, or the job ticket itself. Printer, document and
 * job info items are also copied into print settings, so a reader of that one ticket finds them
 * there.
 */
#include <ticketsettings/AOptionJobTicket.h>

#include <frontend/AOptionCoding.h>
#include <legacyutility/ClassicTypes.h>

#include <cups/cups.h>

#include <exception>

namespace classic {

namespace {

CFStringRef const kPaperInfoSubTicket = CFSTR("com.apple.print.subTicket.paper_info_ticket");

CFStringRef const kPrinterInfoPrefix = CFSTR("com.apple.print.PrinterInfo.");
CFStringRef const kDocumentPrefix = CFSTR("com.apple.print.DocumentTicket.");
CFStringRef const kJobInfoPrefix = CFSTR("com.apple.print.JobInfo.");
CFStringRef const kPrintSettingsPrefixes[] = {
    CFSTR("com.apple.print.PrintSettings."),
    CFSTR("com.trv.print.PrintSettingsST."),
    CFSTR("com.apple.print.PageToPaperMappingType"),
    CFSTR("com.apple.print.PageToPaperMappingMediaName"),
    CFSTR("com.apple.print.PageToPaperMappingAllowScalingUp"),
};

// Keys outside the "com." namespace count as print settings too: "media" gives true, while
// "com.apple.print.JobInfo.X" matches no listed prefix and gives false.
bool IsPrintSettingsKey(CFStringRef key)
{
    for (CFStringRef prefix : kPrintSettingsPrefixes)
        if (CFStringHasPrefix(key, prefix))
            return true;
    return !CFStringHasPrefix(key, CFSTR("com."));
}

// A reference given back when the holder goes.
struct TicketHolder {
    AOptionTicket* entity;
    ~TicketHolder()
    {
        if (entity != nullptr)
            entity->Release();
    }
};

}  // namespace

AOptionJobTicket* AOptionJobTicket::Create(char const* optionText)
{
    if (optionText == nullptr)
        return nullptr;
    AOptionJobTicket* const entity = ASharedObject<AOptionJobTicket>::Create(kPMJobTicketType, entDictionary);
    if (entity == nullptr)
        throw AQVInternalException("CRAlloc failed", 0, nullptr);
    try {
        entity->optionText_ = optionText;
    } catch (...) {
        // The entity is already allocated when copying the text fails, so it is released before
        // the error is turned into the same one a failed allocation raises.
        entity->Release();
        throw AQVInternalException("CRAlloc failed", 0, nullptr);
    }
    return entity;
}

void AOptionJobTicket::BuildTicket()
{
    // An existing ticket marks the work as done, so repeated calls do not decode the options
    // twice.
    if (GetTicket() != nullptr)
        return;
    PMTicketRef ticket = nullptr;
    if (OSStatus const status = PMTicketCreate(nullptr, kPMJobTicketType, &ticket); status != 0)
        throw AQVException(TamselError(status), "'PMTicketCreate()' failure", 0, nullptr);
    // Set before any option is decoded, because DecodeChild looks up and attaches sub-tickets
    // through this ticket.
    SetTicket(ticket);
    cups_option_t* options = nullptr;
    int const count = cupsParseOptions(optionText_.c_str(), 0, &options);
    try {
        for (int i = 0; i < count; ++i) {
            try {
                AOptionDecoder decoder(options[i].name, options[i].value);
                Decode(decoder, nullptr);
            } catch (std::exception const&) {
                // This option is dropped; the others still arrive.
            }
        }
    } catch (...) {
        // Reached by exceptions not derived from std::exception, which the inner handler lets
        // through; the parsed options must be freed on that way out too.
        cupsFreeOptions(count, options);
        throw;
    }
    cupsFreeOptions(count, options);
}

void AOptionJobTicket::DecodeChild(IEntityDecoder& decoder, CFStringRef key, int type)
{
    if (key == nullptr)
        return;
    if (CFStringCompare(key, kPaperInfoSubTicket, 0) == kCFCompareEqualTo) {
        // Paper info lies two levels down: job ticket, print settings, paper info. The holders go
        // in reverse order, so the inner entity is released before the one it was reached through.
        TicketHolder const settings{GetSubTicket(kPMPrintSettingsTicketType)};
        TicketHolder const paperInfo{settings.entity->GetSubTicket(kPMPaperInfoTicketType)};
        paperInfo.entity->Decode(decoder, settings.entity);
        return;
    }
    bool const printerInfo = CFStringHasPrefix(key, kPrinterInfoPrefix);
    if (printerInfo) {
        TicketHolder const sub{GetSubTicket(kPMPrinterInfoTicketType)};
        sub.entity->DecodeChild(decoder, key, type);
    } else if (IsPrintSettingsKey(key)) {
        TicketHolder const sub{GetSubTicket(kPMPrintSettingsTicketType)};
        sub.entity->DecodeChild(decoder, key, type);
    } else {
        AOptionTicket::DecodeChild(decoder, key, type);
    }

    if (printerInfo) {
        PMTicketRef info = nullptr;
        // The printer info branch stored the item in the sub-ticket, not in this ticket, so the
        // copy has to be taken from there.
        if (PMTicketGetTicket(GetTicket(), kPMPrinterInfoTicketType, 0, &info) == 0)
            CopyIntoPrintSettings(info, key);
    } else if (CFStringHasPrefix(key, kDocumentPrefix) || CFStringHasPrefix(key, kJobInfoPrefix)) {
        CopyIntoPrintSettings(GetTicket(), key);
    }
}

void AOptionJobTicket::CopyIntoPrintSettings(PMTicketRef from, CFStringRef key)
{
    TicketHolder const settings{GetSubTicket(kPMPrintSettingsTicketType)};
    CFTypeRef item = nullptr;
    // A key that the decoding did not store is passed over without an error.
    if (PMTicketGetItem(from, kPMTopLevel, kPMTopLevel, key, &item) == 0 && item != nullptr)
        PMTicketSetItem(settings.entity->GetTicket(), kTicketClientID, key, item, false);
}

}  // namespace classic

#include <ticketsettings/ATicketSettingsContainer.h>

#include <printerdb/AJobDictionarySettingsContainer.h>

#include <jobsettings/SettingCodeNames.h>

#include <CoreFoundation/CFDictionary.h>

namespace classic {

namespace {

// A mutable copy of the ticket's items; an empty dictionary for a ticket
// without items. The debug dumps are never read from a ticket: its items
// come from the job's options, which any user who prints may set.
TRVCFOwner<CFMutableDictionaryRef> CopyItems(ATamselTicketUnique const& ticket)
{
    CFDictionaryRef whole = nullptr;
    TRVCFOwner<CFDictionaryRef> owned;
    if (ticket.GetTicket() != nullptr && PMTicketCreateDictionary(ticket.GetTicket(), &whole) == 0)
        owned.reset(whole);
    CFTypeRef const items = owned ? CFDictionaryGetValue(owned.get(), CFSTR("Items")) : nullptr;
    TRVCFOwner<CFMutableDictionaryRef> copy(
        items != nullptr && CFGetTypeID(items) == CFDictionaryGetTypeID()
            ? CFDictionaryCreateMutableCopy(nullptr, 0, static_cast<CFDictionaryRef>(items))
            : CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    if (copy) {
        for (char const* dump : {trvutils::codenames::kQVDumpRawImage, trvutils::codenames::kQVPrintToDisk})
            CFDictionaryRemoveValue(copy.get(), AQVString(dump).GetCFString());
    }
    return copy;
}

}  // namespace

ATicketSettingsContainer::ATicketSettingsContainer(ATamselTicketUnique const& ticket)
{
    TRVCFOwner<CFMutableDictionaryRef> const items = CopyItems(ticket);
    container_ = items ? AJobDictionarySettingsContainer::Create(items.get()) : nullptr;
    if (container_ == nullptr)
        throw AQVInternalException("No settings container over the ticket", 0, nullptr);
}

ATicketSettingsContainer::~ATicketSettingsContainer()
{
    container_->Release();
}

trvutils::ISettingsContainer& ATicketSettingsContainer::Target() const
{
    return *container_;
}

}  // namespace classic

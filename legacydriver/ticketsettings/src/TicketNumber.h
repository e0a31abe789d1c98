// A number item of a ticket's top level, as the print framework reads it.
#ifndef TICKETSETTINGS_TICKETNUMBER_H
#define TICKETSETTINGS_TICKETNUMBER_H

#include <legacyutility/ATamselTicketUnique.h>

#include <PrintCore/PMTicket.h>

#include <type_traits>

namespace classic {

// AQVNotReadyException for a handle without a ticket; AQVException with
// the framework's status for an item that is missing or no number.
template <class T>
T GetTicketNumber(ATamselTicketUnique const& ticket, AQVString const& key)
{
    if (ticket.GetTicket() == nullptr)
        throw AQVNotReadyException("No ticket in ATicketImpl::Get<T>", 0, nullptr);
    T value = 0;
    OSStatus status;
    if constexpr (std::is_signed_v<T>)
        status = PMTicketGetSInt32(ticket.GetTicket(), kPMTopLevel, kPMTopLevel, key.GetCFString(), &value);
    else
        status = PMTicketGetUInt32(ticket.GetTicket(), kPMTopLevel, kPMTopLevel, key.GetCFString(), &value);
    if (status != 0)
        throw AQVException(TamselError(status), "PMTicketGet failed in ATicketImpl::Get<T>", 0, nullptr);
    return value;
}

}  // namespace classic

#endif

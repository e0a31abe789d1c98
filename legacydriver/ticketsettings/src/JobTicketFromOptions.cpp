/*
 * Converts a job's options to text, has an AOptionJobTicket build a ticket from it, and reports
 * any failure on the way as one internal exception.
 */
#include <ticketsettings/JobTicketFromOptions.h>

#include <ticketsettings/AOptionJobTicket.h>

namespace classic {

void GetJobTicket(ACupsOptions const& options, ATamselTicketUnique& ticket)
{
    AOptionJobTicket* entity = nullptr;
    try {
        AQVString const text = options.GetStringRepresentation();
        char const* const bytes = text.GetUTF8String();
        if (bytes == nullptr)
            throw AQVBadParameterException("Option text is no UTF-8 text", 0, nullptr);
        entity = AOptionJobTicket::Create(bytes);
        PMTicketRef const built = entity->CopyTicket();
        ATamselTicketUnique const made(built, true);
        // The reference from CopyTicket is given back only after made has been constructed from
        // it. The caller's ticket is assigned last, so an earlier failure leaves it unchanged.
        if (built != nullptr)
            PMTicketRelease(built);
        ticket = made;
        entity->Release();
    } catch (...) {
        if (entity != nullptr)
            entity->Release();
        throw AQVInternalException("Failed to generate job ticket", 0, nullptr);
    }
}

}  // namespace classic

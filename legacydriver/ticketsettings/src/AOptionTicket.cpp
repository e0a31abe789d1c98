/*
 * Presents a print ticket as a dictionary entity, so that decoders and encoders can work on its
 * items and sub-tickets as named children. Each entity owns one reference to its ticket, which
 * SetTicket replaces and the destructor gives back. Items are written straight into the ticket,
 * while reading one yields a separate child object. Sub-tickets are wrapped in entities of their
 * own, attached to the parent's ticket.
 */
#include <ticketsettings/AOptionTicket.h>

#include <legacyutility/ClassicTypes.h>

#include <new>

namespace classic {

CFStringRef const kTicketClientID = CFSTR("com.trv.print.tamsel");

namespace {

struct SubTicketName {
    CFStringRef key;
    CFStringRef type;
};

SubTicketName const kSubTicketNames[] = {
    {CFSTR("com.apple.print.subTicket.page_format_ticket"), kPMPageFormatTicketType},
    {CFSTR("com.apple.print.subTicket.paper_info_ticket"), kPMPaperInfoTicketType},
    {CFSTR("com.apple.print.subTicket.printer_info_ticket"), kPMPrinterInfoTicketType},
};

[[noreturn]] void Fail(OSStatus status, char const* message)
{
    throw AQVException(TamselError(status), message, 0, nullptr);
}

}  // namespace

// Wraps `ticket`, or a new ticket of the given type when it is null, and attaches it to the
// parent's ticket if there is a parent. With `retain` false the entity takes over the caller's
// reference.
AOptionTicket* AOptionTicket::Create(AOptionTicket* parent, CFStringRef ticketType, PMTicketRef ticket, bool retain)
{
    AOptionTicket* const entity = ASharedObject<AOptionTicket>::Create(ticketType, entDictionary);
    if (entity == nullptr)
        throw AQVInternalException("CRAlloc failed", 0, nullptr);
    try {
        if (ticket == nullptr) {
            if (OSStatus const status = PMTicketCreate(nullptr, entity->GetName(), &ticket); status != 0)
                Fail(status, "'PMTicketCreate()' failure");
            // PMTicketCreate already gave a reference that belongs to this entity; retaining again
            // would leak it.
            retain = false;
        }
        if (retain && ticket != nullptr)
            PMTicketRetain(ticket);
        // Stored before attaching, so that if the attachment fails, releasing the entity also
        // releases the ticket.
        entity->SetTicket(ticket);
        if (parent != nullptr) {
            if (OSStatus const status = PMTicketSetTicket(parent->GetTicket(), ticket, 0); status != 0)
                Fail(status, "'PMTicketSetTicket()' failure");
        }
    } catch (...) {
        entity->Release();
        throw;
    }
    return entity;
}

CFStringRef AOptionTicket::GetSubTicketType(CFStringRef key)
{
    if (key == nullptr)
        return nullptr;
    for (SubTicketName const& row : kSubTicketNames)
        if (CFStringCompare(key, row.key, 0) == kCFCompareEqualTo)
            return row.type;
    return nullptr;
}

// Returns a new entity that the caller must release. A sub-ticket that is missing is created and
// attached, so even a lookup can add an empty one to this ticket.
AOptionTicket* AOptionTicket::GetSubTicket(CFStringRef ticketType)
{
    PMTicketRef found = nullptr;
    if (PMTicketGetTicket(ticket_, ticketType, 0, &found) != 0)
        found = nullptr;
    return Create(this, ticketType, found, true);
}

PMTicketRef AOptionTicket::CopyTicket()
{
    BuildTicket();
    // The extra reference belongs to the caller; the entity keeps its own.
    if (ticket_ != nullptr)
        PMTicketRetain(ticket_);
    return ticket_;
}

PMTicketRef AOptionTicket::ReleaseTicket()
{
    BuildTicket();
    PMTicketRef const ticket = ticket_;
    // The entity's reference passes to the caller without a retain, and the entity is left without
    // a ticket, so a later call of BuildTicket can find none set.
    ticket_ = nullptr;
    return ticket;
}

// Takes over the caller's reference without retaining. Passing the ticket already held needs a
// second reference, since the old one is released first.
void AOptionTicket::SetTicket(PMTicketRef ticket) noexcept
{
    if (ticket_ != nullptr)
        PMTicketRelease(ticket_);
    ticket_ = ticket;
}

AOptionTicket::~AOptionTicket()
{
    SetTicket(nullptr);
}

void AOptionTicket::RemoveChild(INamedEntity* child)
{
    if (child == nullptr || child->GetValue() == nullptr)
        return;
    if (OSStatus const status = PMTicketReleaseItem(ticket_, child->GetName()); status != 0)
        Fail(status, "'PMTicketReleaseItem()' failure");
}

void AOptionTicket::AddChild(INamedEntity* child)
{
    // A child without a value is skipped quietly, here as in RemoveChild, because there is nothing
    // to store under its name.
    if (child == nullptr || child->GetValue() == nullptr)
        return;
    if (OSStatus const status = PMTicketSetItem(ticket_, kTicketClientID, child->GetName(), child->GetValue(), false);
        status != 0)
        Fail(status, "'PMTicketSetItem()' failure");
}

INamedEntity* AOptionTicket::GetChild(CFStringRef name)
{
    // Sub-ticket names come first and give an entity on the attached ticket, so changes made
    // through it reach this ticket; the values further down come as copies.
    if (CFStringRef const type = GetSubTicketType(name))
        return GetSubTicket(type);
    if (name == nullptr)
        return nullptr;
    CFTypeRef value = nullptr;
    // The type name is answered with a fixed string and is not looked up in the ticket.
    if (CFStringCompare(name, CFSTR("com.apple.print.ticket.type"), 0) == kCFCompareEqualTo)
        value = CFSTR("com.apple.print.DummyUnusedTicket");
    else if (PMTicketGetItem(ticket_, kPMTopLevel, kPMTopLevel, name, &value) != 0 || value == nullptr)
        return nullptr;
    // A detached copy, typed by the item (an item of another type raises
    // "Invalid object type").
    INamedEntity* const child = Wrap(name, value);
    if (child == nullptr)
        throw AQVInternalException("CRAlloc failed", 0, nullptr);
    return child;
}

INamedEntity* AOptionTicket::CreateChild(CFStringRef name, int type)
{
    if (type == kSubTicketKind)
        return Create(nullptr, name, nullptr, false);
    return AOptionCFDictionary::CreateChild(name, type);
}

}  // namespace classic

// An option container whose storage is a print ticket: each child entity is
// an item of the ticket, each child ticket one of its sub-tickets. Made by
// Create with one reference.
#ifndef TICKETSETTINGS_AOPTIONTICKET_H
#define TICKETSETTINGS_AOPTIONTICKET_H

#include <frontend/AOption.h>
#include <legacyutility/QVGlobalAlloc.h>

#include <PrintCore/PMTicket.h>

#include <cstddef>
#include <new>

namespace classic {

class AOptionTicket : public AOptionCFDictionary {
public:
    // The entity kind that CreateChild turns into a new, unattached ticket.
    static constexpr int kSubTicketKind = 1000;

    // A new ticket entity named by its ticket type. Without a ticket it makes
    // an empty one of that type; with `retain` it takes a reference of its
    // own to the given one. With a parent the ticket is set into the
    // parent's at index 0. Raises AQVException with the print system's
    // status ("'PMTicketCreate()' failure", "'PMTicketSetTicket()' failure").
    static AOptionTicket* Create(AOptionTicket* parent, CFStringRef ticketType, PMTicketRef ticket, bool retain);

    // Ticket entities live in blocks of the older library's allocator; a
    // refused block makes Create raise "CRAlloc failed".
    static void* operator new(std::size_t size, std::nothrow_t const&) noexcept { return QVGlobalAlloc(size); }
    static void operator delete(void* block) noexcept { QVGlobalFree(block); }
    static void operator delete(void* block, std::nothrow_t const&) noexcept { QVGlobalFree(block); }

    // The ticket type a sub-ticket name stands for ("com.apple.print.
    // subTicket.page_format_ticket", "...paper_info_ticket",
    // "...printer_info_ticket"); null for any other key.
    static CFStringRef GetSubTicketType(CFStringRef key);

    PMTicketRef GetTicket() const noexcept { return ticket_; }
    // The sub-ticket of that type (one reference for the caller); made and
    // attached when it is missing.
    AOptionTicket* GetSubTicket(CFStringRef ticketType);
    // Builds the ticket, then answers it with one more reference (null when
    // there is none).
    PMTicketRef CopyTicket();
    // Builds the ticket, then hands over the entity's own reference.
    PMTicketRef ReleaseTicket();
    virtual void BuildTicket() {}

    void RemoveChild(INamedEntity* child) override;
    void AddChild(INamedEntity* child) override;
    // A sub-ticket name answers that sub-ticket; "com.apple.print.ticket.type"
    // the string "com.apple.print.DummyUnusedTicket"; any other key a
    // detached copy of the item, or null.
    INamedEntity* GetChild(CFStringRef name) override;
    INamedEntity* CreateChild(CFStringRef name, int type) override;
    // The children live in the ticket: there is no array or dictionary value.
    void ProvideArray() override {}
    void ProvideDictionary() override {}

    ~AOptionTicket() override;

protected:
    AOptionTicket(CFStringRef name, int type) : AOptionCFDictionary(name, type) {}
    void SetTicket(PMTicketRef ticket) noexcept;

private:
    PMTicketRef ticket_ = nullptr;
};

// The client identifier ticket items are written with.
extern CFStringRef const kTicketClientID;

}  // namespace classic

#endif

// An owning handle of a print ticket: copies share the ticket (each holds a
// reference of its own); an empty handle holds none. Reads items of the
// ticket's top level and finds its sub-tickets.
#ifndef LEGACYUTILITY_ATAMSELTICKETUNIQUE_H
#define LEGACYUTILITY_ATAMSELTICKETUNIQUE_H

#include <legacyutility/ClassicTypes.h>

#include <PrintCore/PMTicket.h>

namespace classic {

class ATamselTicketUnique {
public:
    // An empty handle; with a type, a new empty ticket of that type
    // (AQVException with the status, "'PMTicketCreate()' failure", when it
    // cannot be made).
    explicit ATamselTicketUnique(AQVString const* type = nullptr);
    // Takes a reference of its own when `retain` is set, else adopts the
    // caller's.
    ATamselTicketUnique(PMTicketRef ticket, bool retain) noexcept;
    ATamselTicketUnique(ATamselTicketUnique const& other) noexcept;
    ATamselTicketUnique& operator=(ATamselTicketUnique const& other) noexcept;
    ~ATamselTicketUnique();

    PMTicketRef GetTicket() const noexcept { return ticket_; }

    bool IsPresent(AQVString const& key) const;
    // The item's text: a string as it is, an integer number in decimal, a
    // boolean as "True" or "False". False, with the text unchanged, for a
    // missing item or one of another type.
    bool Get(AQVString const& key, AQVString* text) const;

    // The sub-ticket of that type and index into `out`; false, with `out`
    // emptied, when there is none.
    bool GetTicket(AQVString const& type, unsigned long index, ATamselTicketUnique* out) const;
    // The print-settings sub-ticket; an empty handle when there is none.
    ATamselTicketUnique GetPrintSettingsTicket() const;

private:
    PMTicketRef ticket_ = nullptr;
};

}  // namespace classic

#endif

/*
 * Wraps a PMTicketRef in a handle that holds one reference, and reads items and nested tickets
 * from it. Copies share the same ticket and add a reference; the destructor gives it back. A
 * handle may hold no ticket, in which case lookups report false rather than fail.
 */
#include <legacyutility/ATamselTicketUnique.h>

#include <CoreFoundation/CFNumber.h>

#include <cinttypes>
#include <cstdio>
#include <utility>

namespace classic {

ATamselTicketUnique::ATamselTicketUnique(AQVString const* type)
{
    if (type == nullptr)
        return;
    if (OSStatus const status = PMTicketCreate(nullptr, type->GetCFString(), &ticket_); status != 0)
        throw AQVException(TamselError(status), "'PMTicketCreate()' failure", 0, nullptr);
}

// With retain false the handle takes over the caller's reference; with true it adds one and the
// caller keeps its own.
ATamselTicketUnique::ATamselTicketUnique(PMTicketRef ticket, bool retain) noexcept : ticket_(ticket)
{
    if (retain && ticket_ != nullptr)
        PMTicketRetain(ticket_);
}

ATamselTicketUnique::ATamselTicketUnique(ATamselTicketUnique const& other) noexcept
    : ATamselTicketUnique(other.ticket_, true)
{
}

ATamselTicketUnique& ATamselTicketUnique::operator=(ATamselTicketUnique const& other) noexcept
{
    // The copy retains the new ticket before the swap, and its destructor releases the old one, so
    // assigning a handle to itself is harmless.
    ATamselTicketUnique copy(other);
    std::swap(ticket_, copy.ticket_);
    return *this;
}

ATamselTicketUnique::~ATamselTicketUnique()
{
    if (ticket_ != nullptr)
        PMTicketRelease(ticket_);
}

// Ignores the type of the item, so a key can be present and still have no text form in Get.
bool ATamselTicketUnique::IsPresent(AQVString const& key) const
{
    CFTypeRef item = nullptr;
    return ticket_ != nullptr && PMTicketGetItem(ticket_, kPMTopLevel, kPMTopLevel, key.GetCFString(), &item) == 0;
}

// Turns strings, booleans and whole numbers into text. On false the target is left as it was.
bool ATamselTicketUnique::Get(AQVString const& key, AQVString* text) const
{
    CFTypeRef item = nullptr;
    if (ticket_ == nullptr || text == nullptr ||
        PMTicketGetItem(ticket_, kPMTopLevel, kPMTopLevel, key.GetCFString(), &item) != 0 || item == nullptr)
        return false;
    CFTypeID const type = CFGetTypeID(item);
    if (type == CFStringGetTypeID()) {
        *text = AQVString(static_cast<CFStringRef>(item));
        return true;
    }
    if (type == CFBooleanGetTypeID()) {
        *text = AQVString(CFBooleanGetValue(static_cast<CFBooleanRef>(item)) ? "True" : "False");
        return true;
    }
    std::int64_t number = 0;
    // Floating-point numbers are refused rather than rounded.
    if (type == CFNumberGetTypeID() && !CFNumberIsFloatType(static_cast<CFNumberRef>(item)) &&
        CFNumberGetValue(static_cast<CFNumberRef>(item), kCFNumberSInt64Type, &number)) {
        // The longest 64-bit number takes 20 characters with its sign, so 32 leave room for the
        // terminator.
        char digits[32];
        std::snprintf(digits, sizeof digits, "%" PRId64, number);
        *text = AQVString(digits);
        return true;
    }
    return false;
}

bool ATamselTicketUnique::GetTicket(AQVString const& type, unsigned long index, ATamselTicketUnique* out) const
{
    PMTicketRef found = nullptr;
    bool const ok = ticket_ != nullptr &&
        PMTicketGetTicket(ticket_, type.GetCFString(), static_cast<CFIndex>(index), &found) == 0 && found != nullptr;
    // On failure the target is emptied, so it never keeps an earlier ticket. The true adds a
    // reference for the target's own use.
    if (out != nullptr)
        *out = ATamselTicketUnique(ok ? found : nullptr, true);
    return ok;
}

ATamselTicketUnique ATamselTicketUnique::GetPrintSettingsTicket() const
{
    ATamselTicketUnique settings;
    // The result can be ignored because a failed lookup leaves settings empty, which the caller
    // can detect by use.
    GetTicket(AQVString(kPMPrintSettingsTicketType), 0, &settings);
    return settings;
}

}  // namespace classic

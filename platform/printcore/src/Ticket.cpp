// Job tickets: typed items by key and nested sub-tickets by type and index.
#include <PrintCore/PMTicket.h>

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/TRVCFOwner.h>

#include "CFKeys.h"
#include "PMCounted.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <map>
#include <new>
#include <vector>

using printcore::IsString;
using printcore::KeyLess;

// Keeps tickets that hold CF values by key and other tickets in lists by type, forming a tree with
// counted references. A parent holds one reference to each place a sub-ticket fills and gives it
// up when it is deleted or the place is refilled. Items can be locked, after which they can be
// neither replaced nor removed. Getters hand out borrowed pointers that the caller must retain to
// keep beyond the ticket's own hold. A whole tree can also be exported as nested CF dictionaries.
struct OpaquePMTicketRef {
  struct Item {
    // Set to a non-null object by PMTicketSetItem, which is why readers ask for its type without a
    // null check.
    TRVCFOwner<CFTypeRef> value;
    TRVCFOwner<CFTypeRef> clientID;
    // Nothing here clears the flag, so a locked item stays until the ticket is deleted.
    bool locked = false;
  };

  explicit OpaquePMTicketRef(CFStringRef ticketType) : type(TRVCFOwner<CFTypeRef>::Retained(ticketType)) {}
  // Releasing a sub-ticket's last reference runs this destructor for it in turn, so the tree goes
  // from the top down. A sub-ticket retained elsewhere survives.
  ~OpaquePMTicketRef() {
    for (auto& entry : subTickets)
      for (PMTicketRef sub : entry.second)
        PMTicketRelease(sub);
  }

  std::atomic<CFIndex> count{1};
  TRVCFOwner<CFTypeRef> const type;
  std::map<TRVCFOwner<CFTypeRef>, Item, KeyLess> items;
  // Plain pointers, each standing for one reference taken in PMTicketSetTicket. Code that drops or
  // overwrites one has to release it.
  std::map<TRVCFOwner<CFTypeRef>, std::vector<PMTicketRef>, KeyLess> subTickets;
};

namespace {

// Whether `ticket` is `candidate` or holds it somewhere below.
bool Contains(PMTicketRef ticket, PMTicketRef candidate) {
  if (ticket == candidate) return true;
  for (auto const& entry : ticket->subTickets)
    for (PMTicketRef sub : entry.second)
      if (Contains(sub, candidate)) return true;
  return false;
}

// `item` points into the map and stays valid until that item is erased; it is set only on success.
OSStatus FindItem(PMTicketRef ticket, CFStringRef key, OpaquePMTicketRef::Item const*& item) {
  if (ticket == nullptr || !IsString(key)) return kPMInvalidParameter;
  auto const found = ticket->items.find(TRVCFOwner<CFTypeRef>::Retained(key));
  if (found == ticket->items.end()) return kPMNoSuchEntry;
  item = &found->second;
  return kPMNoError;
}

OSStatus GetNumber(PMTicketRef ticket, uint32_t nodeIndex1, uint32_t nodeIndex2, CFStringRef key, int64_t& value) {
  // Items exist only at the top level, so other node indexes find nothing. This is tested before
  // the ticket and key are.
  if (nodeIndex1 != kPMTopLevel || nodeIndex2 != kPMTopLevel) return kPMNoSuchEntry;
  OpaquePMTicketRef::Item const* item = nullptr;
  if (OSStatus const status = FindItem(ticket, key, item); status != kPMNoError) return status;
  CFTypeRef const object = item->value.get();
  // Floating-point numbers are refused even when whole: an item holding 2.0 answers
  // kPMInvalidItem, not 2.
  if (CFGetTypeID(object) != CFNumberGetTypeID() || CFNumberIsFloatType(static_cast<CFNumberRef>(object)))
    return kPMInvalidItem;
  if (!CFNumberGetValue(static_cast<CFNumberRef>(object), kCFNumberSInt64Type, &value)) return kPMInvalidItem;
  return kPMNoError;
}

// The item's number as a `Whole`; kPMInvalidItem when it does not hold it.
template <class Whole>
OSStatus GetWhole(PMTicketRef ticket, uint32_t nodeIndex1, uint32_t nodeIndex2, CFStringRef key, Whole* value) {
  if (value == nullptr) return kPMInvalidParameter;
  int64_t number = 0;
  if (OSStatus const status = GetNumber(ticket, nodeIndex1, nodeIndex2, key, number); status != kPMNoError)
    return status;
  // The range is tested in 64 bits before narrowing. An item of 4294967295 fits a uint32_t but not
  // an int32_t, and -1 the other way round.
  if (number < std::numeric_limits<Whole>::min() || number > std::numeric_limits<Whole>::max()) return kPMInvalidItem;
  *value = static_cast<Whole>(number);
  return kPMNoError;
}

}  // namespace

OSStatus PMTicketCreate(CFAllocatorRef, CFStringRef ticketType, PMTicketRef* ticket) {
  if (ticket == nullptr) return kPMInvalidParameter;
  *ticket = nullptr;
  if (!IsString(ticketType)) return kPMInvalidParameter;
  *ticket = new (std::nothrow) OpaquePMTicketRef(ticketType);
  return *ticket != nullptr ? kPMNoError : kPMGeneralError;
}

OSStatus PMTicketRetain(PMTicketRef ticket) { return PMCountedRetain(ticket, kPMInvalidTicket); }

OSStatus PMTicketRelease(PMTicketRef ticket) { return PMCountedRelease(ticket, kPMInvalidTicket); }

CFIndex PMTicketGetRetainCount(PMTicketRef ticket) { return ticket != nullptr ? ticket->count.load() : 0; }

// The type string is borrowed from the ticket and not retained for the caller.
OSStatus PMTicketGetType(PMTicketRef ticket, CFStringRef* ticketType) {
  if (ticket == nullptr || ticketType == nullptr) return kPMInvalidParameter;
  *ticketType = static_cast<CFStringRef>(ticket->type.get());
  return kPMNoError;
}

OSStatus PMTicketSetTicket(PMTicketRef ticket, PMTicketRef subTicket, CFIndex index) {
  if (ticket == nullptr || subTicket == nullptr || index < 0) return kPMInvalidParameter;
  // A ticket inside itself would never be freed.
  if (Contains(subTicket, ticket)) return kPMInvalidParameter;
  // The sub-ticket's own type selects the list, and this lookup creates an empty one if the type
  // is new.
  std::vector<PMTicketRef>& list = ticket->subTickets[subTicket->type];
  auto const at = static_cast<std::size_t>(index);
  // An index may replace an existing place or append right after the last: with two sub-tickets 0,
  // 1 and 2 are accepted and 3 is not.
  if (at > list.size()) {
    // Removes the list that the lookup above has just created, so that a refused call leaves no
    // empty type behind in CreateDictionary's output.
    if (list.empty()) ticket->subTickets.erase(subTicket->type);
    return kPMInvalidParameter;
  }
  // Retaining comes before releasing `previous` because both may be the same ticket: with a count
  // of one it goes to 2 and back to 1, where the other order would delete it.
  PMTicketRetain(subTicket);
  if (at == list.size()) {
    list.push_back(subTicket);
  } else {
    PMTicketRef const previous = list[at];
    list[at] = subTicket;
    PMTicketRelease(previous);
  }
  return kPMNoError;
}

// The sub-ticket is not retained for the caller, so it may end when its place is refilled or the
// parent is deleted.
OSStatus PMTicketGetTicket(PMTicketRef ticket, CFStringRef ticketType, CFIndex index, PMTicketRef* subTicket) {
  if (subTicket == nullptr) return kPMInvalidParameter;
  *subTicket = nullptr;
  if (ticket == nullptr || !IsString(ticketType) || index < 0) return kPMInvalidParameter;
  auto const found = ticket->subTickets.find(TRVCFOwner<CFTypeRef>::Retained(ticketType));
  if (found == ticket->subTickets.end() || static_cast<std::size_t>(index) >= found->second.size())
    return kPMNoSuchEntry;
  *subTicket = found->second[static_cast<std::size_t>(index)];
  return kPMNoError;
}

OSStatus PMTicketSetItem(PMTicketRef ticket, CFStringRef clientID, CFStringRef key, CFTypeRef item, Boolean locked) {
  if (ticket == nullptr || !IsString(key) || item == nullptr) return kPMInvalidParameter;
  if (clientID != nullptr && !IsString(clientID)) return kPMInvalidParameter;
  TRVCFOwner<CFTypeRef> const name = TRVCFOwner<CFTypeRef>::Retained(key);
  auto const found = ticket->items.find(name);
  // The lock is tested before anything is stored, so a refused call leaves the old value, client
  // and flag.
  if (found != ticket->items.end() && found->second.locked) return kPMItemIsLocked;
  // Replaces value, client and lock together; the client of an earlier call is not kept.
  ticket->items[name] = {TRVCFOwner<CFTypeRef>::Retained(item), TRVCFOwner<CFTypeRef>::Retained(clientID), locked != 0};
  return kPMNoError;
}

OSStatus PMTicketGetItem(PMTicketRef ticket, uint32_t nodeIndex1, uint32_t nodeIndex2, CFStringRef key,
                         CFTypeRef* item) {
  if (item == nullptr) return kPMInvalidParameter;
  *item = nullptr;
  if (nodeIndex1 != kPMTopLevel || nodeIndex2 != kPMTopLevel) return kPMNoSuchEntry;
  OpaquePMTicketRef::Item const* found = nullptr;
  if (OSStatus const status = FindItem(ticket, key, found); status != kPMNoError) return status;
  *item = found->value.get();
  return kPMNoError;
}

// Either output may be null when the caller wants only the other; `clientID` is borrowed from the
// item.
OSStatus PMTicketGetItemInfo(PMTicketRef ticket, CFStringRef key, CFStringRef* clientID, Boolean* locked) {
  OpaquePMTicketRef::Item const* found = nullptr;
  if (OSStatus const status = FindItem(ticket, key, found); status != kPMNoError) return status;
  if (clientID != nullptr) *clientID = static_cast<CFStringRef>(found->clientID.get());
  if (locked != nullptr) *locked = found->locked ? 1 : 0;
  return kPMNoError;
}

OSStatus PMTicketReleaseItem(PMTicketRef ticket, CFStringRef key) {
  OpaquePMTicketRef::Item const* found = nullptr;
  if (OSStatus const status = FindItem(ticket, key, found); status != kPMNoError) return status;
  // Read before the erase, which leaves `found` dangling.
  if (found->locked) return kPMItemIsLocked;
  ticket->items.erase(TRVCFOwner<CFTypeRef>::Retained(key));
  return kPMNoError;
}

OSStatus PMTicketGetSInt32(PMTicketRef ticket, uint32_t nodeIndex1, uint32_t nodeIndex2, CFStringRef key,
                           int32_t* value) {
  return GetWhole(ticket, nodeIndex1, nodeIndex2, key, value);
}

OSStatus PMTicketGetUInt32(PMTicketRef ticket, uint32_t nodeIndex1, uint32_t nodeIndex2, CFStringRef key,
                           uint32_t* value) {
  return GetWhole(ticket, nodeIndex1, nodeIndex2, key, value);
}

namespace {

// Builds Type, Items and SubTickets for one ticket and calls itself for each sub-ticket, keeping
// list order. Items and SubTickets are present even when empty. Client IDs and locks are left out,
// and item values are retained, not copied.
CFDictionaryRef CreateDictionary(PMTicketRef ticket) {
  TRVCFOwner<CFTypeRef> const items = TRVCFOwner<CFTypeRef>(
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  for (auto const& entry : ticket->items)
    CFDictionarySetValue(static_cast<CFMutableDictionaryRef>(const_cast<void*>(items.get())), entry.first.get(),
                         entry.second.value.get());
  TRVCFOwner<CFTypeRef> const subTickets = TRVCFOwner<CFTypeRef>(
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  for (auto const& entry : ticket->subTickets) {
    TRVCFOwner<CFTypeRef> const list = TRVCFOwner<CFTypeRef>(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    for (PMTicketRef sub : entry.second) {
      // `list` retains the dictionary when it is appended, so this owner can drop the created
      // reference at the end of each pass.
      TRVCFOwner<CFTypeRef> const one = TRVCFOwner<CFTypeRef>(CreateDictionary(sub));
      CFArrayAppendValue(static_cast<CFMutableArrayRef>(const_cast<void*>(list.get())), one.get());
    }
    CFDictionarySetValue(static_cast<CFMutableDictionaryRef>(const_cast<void*>(subTickets.get())), entry.first.get(),
                         list.get());
  }
  CFMutableDictionaryRef const result =
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  CFDictionarySetValue(result, CFSTR("Type"), ticket->type.get());
  CFDictionarySetValue(result, CFSTR("Items"), items.get());
  CFDictionarySetValue(result, CFSTR("SubTickets"), subTickets.get());
  // Returned with the reference from its creation, which passes through PMTicketCreateDictionary
  // to the caller.
  return result;
}

}  // namespace

OSStatus PMTicketCreateDictionary(PMTicketRef ticket, CFDictionaryRef* dictionary) {
  if (dictionary == nullptr) return kPMInvalidParameter;
  *dictionary = nullptr;
  if (ticket == nullptr) return kPMInvalidTicket;
  *dictionary = CreateDictionary(ticket);
  return kPMNoError;
}

/*
 * Job tickets of the printing system: a ticket has a type (such as
 * kPMJobTicketType), items stored by key, and sub-tickets stored by their
 * type and an index. Every call answers a status, kPMNoError for success.
 *
 * PMTicketCreate gives a ticket with one reference for the caller; the last
 * PMTicketRelease frees it with its items and sub-tickets. PMTicketSetTicket
 * keeps a reference to the sub-ticket; PMTicketGetTicket and
 * PMTicketGetItem answer objects that the ticket still owns (not retained).
 *
 * Items: PMTicketSetItem stores a retained property-list object with the
 * client identifier that set it and a locked flag; a locked item is neither
 * replaced nor released (kPMItemIsLocked). Items live at the ticket's top
 * level node: both node indexes must be kPMTopLevel. PMTicketGetSInt32 and
 * PMTicketGetUInt32 read a number item; an item of another type, or a number
 * out of the range of the result, answers kPMInvalidItem.
 */
#ifndef TRV_PRINTCORE_PMTICKET_H
#define TRV_PRINTCORE_PMTICKET_H

#include <PrintCore/PrintCore.h>

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFString.h>

#include <stdint.h>

CF_EXTERN_C_BEGIN

typedef struct OpaquePMTicketRef* PMTicketRef;

enum { kPMInvalidTicket = -30890, kPMInvalidItem = -30891, kPMItemIsLocked = -30892 };

enum { kPMTopLevel = 0 };

#define kPMJobTicketType CFSTR("com.apple.print.JobTicket")
#define kPMPageFormatTicketType CFSTR("com.apple.print.PageFormatTicket")
#define kPMPrintSettingsTicketType CFSTR("com.apple.print.PrintSettingsTicket")
#define kPMPaperInfoTicketType CFSTR("com.apple.print.PaperInfoTicket")
#define kPMPrinterInfoTicketType CFSTR("com.apple.print.PrinterInfoTicket")

CF_EXPORT OSStatus PMTicketCreate(CFAllocatorRef allocator, CFStringRef ticketType, PMTicketRef* ticket);
CF_EXPORT OSStatus PMTicketRetain(PMTicketRef ticket);
CF_EXPORT OSStatus PMTicketRelease(PMTicketRef ticket);
/* The ticket's reference count (for checks of ownership). */
CF_EXPORT CFIndex PMTicketGetRetainCount(PMTicketRef ticket);
CF_EXPORT OSStatus PMTicketGetType(PMTicketRef ticket, CFStringRef* ticketType);

/* Stores the sub-ticket under its own type at the index: an existing one
 * there is replaced, the index one past the last appends, a larger index
 * answers kPMInvalidParameter. A ticket cannot hold itself. */
CF_EXPORT OSStatus PMTicketSetTicket(PMTicketRef ticket, PMTicketRef subTicket, CFIndex index);
/* kPMNoSuchEntry when the ticket has no sub-ticket of that type and index. */
CF_EXPORT OSStatus PMTicketGetTicket(PMTicketRef ticket, CFStringRef ticketType, CFIndex index, PMTicketRef* subTicket);

CF_EXPORT OSStatus PMTicketSetItem(PMTicketRef ticket, CFStringRef clientID, CFStringRef key, CFTypeRef item,
                                   Boolean locked);
CF_EXPORT OSStatus PMTicketGetItem(PMTicketRef ticket, uint32_t nodeIndex1, uint32_t nodeIndex2, CFStringRef key,
                                   CFTypeRef* item);
/* The client identifier and locked flag an item was stored with. */
CF_EXPORT OSStatus PMTicketGetItemInfo(PMTicketRef ticket, CFStringRef key, CFStringRef* clientID, Boolean* locked);
CF_EXPORT OSStatus PMTicketReleaseItem(PMTicketRef ticket, CFStringRef key);
CF_EXPORT OSStatus PMTicketGetSInt32(PMTicketRef ticket, uint32_t nodeIndex1, uint32_t nodeIndex2, CFStringRef key,
                                     int32_t* value);
CF_EXPORT OSStatus PMTicketGetUInt32(PMTicketRef ticket, uint32_t nodeIndex1, uint32_t nodeIndex2, CFStringRef key,
                                     uint32_t* value);

/* The whole ticket as a new property-list dictionary: "Type" (the ticket
 * type), "Items" (key to item) and "SubTickets" (type to an array of such
 * dictionaries, by index). Keys and sub-tickets keep the ticket's order. */
CF_EXPORT OSStatus PMTicketCreateDictionary(PMTicketRef ticket, CFDictionaryRef* dictionary);

CF_EXTERN_C_END

#endif

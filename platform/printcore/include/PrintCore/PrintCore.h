/*
 * Printing-system subset: a print queue as a printer object, and the PPD the
 * scheduler has installed for it.
 *
 * PMPrinterCreateFromPrinterID makes a printer object for a queue name (no
 * scheduler is asked yet); NULL for a missing or empty name.
 * PMPrinterCopyDescriptionURL with kPMPPDDescriptionType asks the scheduler
 * of the process (CUPS_SERVER, the client configuration) for the queue's PPD
 * and answers a file URL of a local copy; the copy belongs to the printer
 * object, stays while the object lives and is removed with its last
 * PMRelease. Repeated calls answer the same copy.
 *
 * A printing session lists the scheduler's queues: PMSessionCreatePrinterList
 * answers their names in the scheduler's order and the index of the default
 * one (-1 without a default). Sessions and printers are released with
 * PMRelease.
 */
#ifndef TRV_PRINTCORE_PRINTCORE_H
#define TRV_PRINTCORE_PRINTCORE_H

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>

CF_EXTERN_C_BEGIN

typedef struct OpaquePMPrinter* PMPrinter;
typedef struct OpaquePMPrintSession* PMPrintSession;
typedef const void* PMObject;

enum {
  kPMNoError = 0,
  kPMGeneralError = -30870,
  kPMNoSuchEntry = -30874,
  kPMInvalidParameter = -50 /* paramErr */
};

/* The description type of a printer's PPD. */
#define kPMPPDDescriptionType CFSTR("PMPPDDescriptionType")

CF_EXPORT PMPrinter PMPrinterCreateFromPrinterID(CFStringRef printerID);
/* kPMInvalidParameter for a NULL argument or another description type;
 * kPMNoSuchEntry when the scheduler has no PPD for the queue (or cannot be
 * reached); *fileURL is NULL then. The caller releases the URL. */
CF_EXPORT OSStatus PMPrinterCopyDescriptionURL(PMPrinter printer, CFStringRef descriptionType, CFURLRef* fileURL);
/* The queue's name (the printer ID), and its description ("printer-info")
 * or, without one, its name; both belong to the printer object. The name
 * of the description is NULL when the scheduler does not know the queue. */
CF_EXPORT CFStringRef PMPrinterGetID(PMPrinter printer);
CF_EXPORT CFStringRef PMPrinterGetName(PMPrinter printer);
/* The queue's device URI as the scheduler has it; kPMNoSuchEntry (and
 * *deviceURI NULL) when the scheduler does not know the queue or gives no
 * URI. The caller releases the URL. */
CF_EXPORT OSStatus PMPrinterCopyDeviceURI(PMPrinter printer, CFURLRef* deviceURI);
CF_EXPORT OSStatus PMCreateSession(PMPrintSession* printSession);
/* kPMInvalidParameter for a NULL session or list; kPMGeneralError when the
 * scheduler cannot be asked (*printerList is NULL then). The caller releases
 * the list; currentIndex and currentPrinter may be NULL; *currentPrinter,
 * the default queue's printer or NULL, belongs to the session. */
CF_EXPORT OSStatus PMSessionCreatePrinterList(PMPrintSession printSession, CFArrayRef* printerList,
                                              CFIndex* currentIndex, PMPrinter* currentPrinter);
CF_EXPORT OSStatus PMRelease(PMObject object);

CF_EXTERN_C_END

#endif

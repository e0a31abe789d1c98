// What PPD generation asks of a printer's live status: whether it has a
// source, a refresh, the pen configuration, the printer generation and the
// status values. The driver's status machinery supplies the object through
// the maker set here; without a maker the PPD input can make none.
#ifndef PPDGEN_IPPDPRINTERSTATUS_H
#define PPDGEN_IPPDPRINTERSTATUS_H

#include <trvutils/ADictionary.h>

class IIOConnection;
class IPensConfig;
class IPrinterInformation;

namespace PPDGeneration {

class IPPDPrinterStatus {
public:
    virtual long Retain() = 0;
    virtual long Release() = 0;
    // Gives the status its connection and printer information, from which it
    // takes its status source.
    virtual void Init(IIOConnection* connection, IPrinterInformation* information) = 0;
    // The status has its source; without it there are no values.
    virtual bool IsInitialized() = 0;
    // Refreshes the values from the source; the source's errors pass.
    virtual void Update() = 0;
    // Update (errors ignored), then the current pen configuration, or the
    // fallback when none results.
    virtual void UpdatePensConfig(IPensConfig* fallback) = 0;
    // Borrowed, or null.
    virtual IPensConfig* GetPensConfig() = 0;
    // From "device-serial-number": 2 for "Drellmar...", 1 for "Drell..." or
    // "Vosk...", else 0 (also without a source).
    virtual int GetModelClass() = 0;
    // A copy of the status values; AQVInternalException "Status is not
    // initialized" without a source.
    virtual trvutils::ADictionary GetSnapshot() = 0;
    virtual ~IPPDPrinterStatus() = default;
};

// Makes the status object of a model (count 1), or null.
using PrinterStatusMaker = IPPDPrinterStatus* (*)(IPrinterInformation* information);

// The maker the PPD input uses from now on (null: none).
void SetPrinterStatusMaker(PrinterStatusMaker maker);
PrinterStatusMaker GetPrinterStatusMaker();

}  // namespace PPDGeneration

#endif

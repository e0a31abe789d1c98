// IStatusNotification: the driver's side of the CUPS filter status protocol
// on one descriptor ("STATE:", "INFO:", "ERROR:", "WARNING:", "PAGE:" and
// "ATTR:" lines). It keeps the printer-state reasons it has set on the queue
// so that it can remove them again. It has no lock of its own: writers take
// the status reporter's output lock around their lines.
#ifndef STATUS_ISTATUSNOTIFICATION_H
#define STATUS_ISTATUSNOTIFICATION_H

#include <status/APrinterStatusInfo.h>
#include <status/IIPPReason.h>

#include <trvutils/ABundle.h>
#include <trvutils/AQVString.h>

#include <cstdint>
#include <vector>

class IStatusNotification {
public:
    using ReasonList = std::vector<IIPPReason*>;

    virtual ~IStatusNotification() = default;

    // From CUPS 1.4 on, one "STATE: - " line per sendable reason.
    virtual void ClearReasons(ReasonList const& reasons) = 0;
    // The printer recovered from the error of that code.
    virtual void ReportRecovered(std::int32_t errorCode) = 0;
    // One message line of the event type's prefix; `format` is localised
    // through the bundle and takes the arguments printf-style. An illegal
    // type raises AQVInternalException "Illegal event code".
    virtual void ReportMessage(std::int32_t eventType, char const* format, ...) = 0;
    // Reasons when the queue can show them, otherwise a message line.
    virtual void ReportEvent(APrinterStatusInfo const& event) = 0;
    virtual void ReportPage(unsigned long page, unsigned long copies) = 0;
    virtual void ReportProgress(unsigned long page, unsigned long percent) = 0;
    // The printer's own level report, written as sanitised "ATTR:" lines of
    // "marker-" attributes only.
    virtual void WriteRawText(trvutils::AQVString const& text) = 0;
    virtual void SetBundle(trvutils::ABundle const& bundle) = 0;
    virtual trvutils::ABundle GetBundle() const = 0;
    // Whether these reasons can go to the queue as "STATE:" lines.
    virtual bool CanReportReasons(ReasonList const& reasons) = 0;
};

#endif

// Where the checks of the statement objects put their findings: message
// texts, each recorded together with the names of the contexts open at the
// time (outermost first).
#ifndef PPDMODEL_ISTATUSREPORTER_H
#define PPDMODEL_ISTATUSREPORTER_H

#include <ppdmodel/PPDOutput.h>

namespace PPD {

// Receives one formatted line per message (PrintWarning, PrintFinish and
// PrintError have this form).
using MessagePrinter = void (*)(AQVString const& line);

class IStatusReporter {
public:
    virtual ~IStatusReporter() = default;
    virtual void AddMessage(AQVString const& text) = 0;
    virtual void PushContext(AQVString const& name) = 0;
    // Requires an open context.
    virtual void PopContext() = 0;
    // Calls the printer once per message, in recording order.
    virtual void ForEachMessage(MessagePrinter printer) const = 0;
};

// Keeps one context open for the life of a check: pushes it on construction
// and pops it on every way out, an exception included.
class AStatusScope {
public:
    AStatusScope(IStatusReporter& reporter, AQVString const& name);
    ~AStatusScope();
    AStatusScope(AStatusScope const&) = delete;
    AStatusScope& operator=(AStatusScope const&) = delete;

private:
    IStatusReporter* fReporter;
};

}  // namespace PPD

#endif

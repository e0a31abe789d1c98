// IStatusReporter: the job's status reporter as its users see it. The
// reporter's thread polls the printer's status and writes status lines; its
// output lock keeps page and progress lines of the command sender from
// interleaving with them, holds the sender off while a recoverable error
// shows, and refuses it after a fatal one.
#ifndef STATUS_ISTATUSREPORTER_H
#define STATUS_ISTATUSREPORTER_H

#include <status/APrinterStatusInfo.h>

class IStatusReporter {
public:
    virtual ~IStatusReporter() = default;

    // Starts the "StatusReporter" thread unless it runs, and waits until it
    // has polled once (or stopped).
    virtual void Start() = 0;
    // Lets a reporter blocked after a fatal event go on.
    virtual void ReleaseBlockedReport() = 0;
    // Whether the caller now holds the output lock. While a recoverable
    // error shows it waits until the reporter reports a change (or stops,
    // or the calling foundation thread is cancelled); after a fatal event or
    // once the reporter stops it answers false. Only a true answer is paired
    // with UnlockOutput.
    virtual bool LockOutput() = 0;
    virtual void UnlockOutput() = 0;
    virtual bool IsOutputLocked() = 0;
    // A copy of the last event reported.
    virtual APrinterStatusInfo GetLastStatusInfo() = 0;
};

#endif

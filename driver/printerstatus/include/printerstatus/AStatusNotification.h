// AStatusNotification: the CUPS status lines of one job on one descriptor.
// Reasons go to the queue as "STATE:" lines only when the scheduler and the
// queue's PPD can show them (CUPS 1.3 or later, a PPD for CUPS 1.4 or later,
// and every vendor reason localised by the PPD); otherwise events are
// written as message lines. Text that comes from the device never reaches
// the descriptor raw.
#ifndef STATUS_ASTATUSNOTIFICATION_H
#define STATUS_ASTATUSNOTIFICATION_H

#include <printerstatus/IStatusNotification.h>

#include <cups/ppd.h>

#include <string>

class AStatusNotification : public IStatusNotification {
public:
    // libcups's ppdLocalizeIPPReason.
    using Localizer = char const* (*)(ppd_file_t* ppd, char const* reason, char const* scheme, char* buffer,
                                      size_t bufferSize);

    // What the notification knows of the scheduler and the queue.
    struct Environment {
        unsigned int cupsVersion = 0x120;  // 0xMmp
        ppd_file_t* ppd = nullptr;         // borrowed
        Localizer localizer = nullptr;
        trvutils::ABundle bundle;
    };

    // The job's environment: its CUPS version and PPD, libcups's localiser
    // found by name in the process, and the bundle of "CFProcessPath".
    static Environment JobEnvironment();

    explicit AStatusNotification(int descriptor);
    AStatusNotification(int descriptor, Environment environment);
    ~AStatusNotification() override;
    AStatusNotification(AStatusNotification const&) = delete;
    AStatusNotification& operator=(AStatusNotification const&) = delete;

    void ClearReasons(ReasonList const& reasons) override;
    void ReportRecovered(std::int32_t errorCode) override;
    void ReportMessage(std::int32_t eventType, char const* format, ...) override;
    void ReportEvent(APrinterStatusInfo const& event) override;
    void ReportPage(unsigned long page, unsigned long copies) override;
    void ReportProgress(unsigned long page, unsigned long percent) override;
    // Only lines of the form "ATTR: name=value ..." whose every attribute,
    // as libcups's option parser reads it, is a "marker-" one pass, with
    // control characters removed; everything else is dropped.
    void WriteRawText(trvutils::AQVString const& text) override;
    void SetBundle(trvutils::ABundle const& bundle) override;
    trvutils::ABundle GetBundle() const override;
    bool CanReportReasons(ReasonList const& reasons) override;
    // The job ends: every reason its events raised is withdrawn, so that
    // none stays on the queue after it.
    void WithdrawRaisedReasons();

    // The lines of a device's level report that may be written (each ends
    // with a line feed); empty when none may.
    static std::string SanitizeLevelReport(std::string const& text);

private:
    void WriteAll(char const* data, std::size_t length);
    void WriteState(char const* sign, IIPPReason* reason);
    void WriteMessageLine(char const* prefix, std::string const& text);
    void ReleaseCurrent();

    int descriptor_;
    Environment environment_;
    ReasonList current_;
};

#endif

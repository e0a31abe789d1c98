// AStatusNotification: the CUPS status lines of one job on one descriptor.
// Reasons go to the queue as "STATE:" lines only when the scheduler and the
// queue's PPD can show them (CUPS 1.3 or later, a PPD for CUPS 1.4 or later,
// and every vendor reason localised by the PPD); otherwise events are
// written as message lines. Text that comes from the device never reaches
// the descriptor raw.
#ifndef STATUS_ASTATUSNOTIFICATION_H
#define STATUS_ASTATUSNOTIFICATION_H

#include <printerstatus/IStatusNotification.h>

#include <queueppd/PPDView.h>

#include <string>

class AStatusNotification : public IStatusNotification {
public:
    // What the notification knows of the scheduler and the queue.
    struct Environment {
        unsigned int cupsVersion = 0x120;  // 0xMmp
        PPDView const* ppd = nullptr;      // borrowed
        // The job's language as the scheduler's library names it for the
        // PPD's translations ("fr_FR", "en"; "C" for none): ReasonLanguage.
        std::string language = "C";
        trvutils::ABundle bundle;
    };

    // The job's environment: its CUPS version, the queue's PPD (`ppd`, else
    // the one the job's filter environment reads), the language of the
    // process's locale and the bundle of "CFProcessPath".
    static Environment JobEnvironment(PPDView const* ppd = nullptr);

    // The language the scheduler's library localises a PPD's reasons in:
    // the messages locale when one is set, else the first of LC_ALL,
    // LC_MESSAGES and LANG that is set, without its character set or
    // modifier ("fr_FR.UTF-8" gives "fr_FR"); "C" when none.
    static std::string ReasonLanguage();
    // Whether the PPD localises `keyword` as the scheduler's library does in
    // `language`: an attribute "cupsIPPReason" of that keyword, translated
    // into the language ("ll_CC.cupsIPPReason", "ll.cupsIPPReason") or not.
    static bool LocalizesReason(PPDView const& ppd, std::string const& language, std::string const& keyword);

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

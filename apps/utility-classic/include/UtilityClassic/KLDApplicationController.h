// The single-device utility's printer selection: which printer the one
// window shows, the window's consent before it changes printer or the
// application quits, and the hand-over to the printer selector. The window,
// the application object and the model configurations are the host's
// (KLDApplicationHost).
#ifndef TRV_UTILITYCLASSIC_KLDAPPLICATIONCONTROLLER_H
#define TRV_UTILITYCLASSIC_KLDAPPLICATIONCONTROLLER_H

#include <CoreFoundation/CoreFoundation.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "UtilityClassic/KLDRecentPrinters.h"
#include "UtilityClassic/KLDTransport.h"

namespace kldclassic {

class KLDApplicationHost {
public:
    virtual ~KLDApplicationHost() = default;
    // A transport for an address (null when no device can be made).
    virtual std::unique_ptr<KLDTransport> transportWithDeviceURI(const std::string& address)
    {
        return KLDTransport::transportWithDeviceURI(address);
    }
    // The model configuration of a model name; null for a model the family does not serve.
    virtual CFDictionaryRef configurationForPrinterModel(const std::string& model) = 0;
    virtual void activateApplication() = 0;
    // The window: whether one exists, making and showing it, its consent
    // (YES: go ahead; NO: it answers later through replyToPrinterShouldChange),
    // the printer it shows (it keeps the transport) and its public name.
    virtual bool hasWindow() = 0;
    virtual void createWindow() = 0;
    virtual bool printerShouldChange() = 0;
    virtual void selectPrinter(std::unique_ptr<KLDTransport> transport, CFDictionaryRef configuration) = 0;
    virtual KLDTransport* windowTransport() = 0;
    virtual void setPrinterPublicName(const std::optional<std::string>& name) = 0;
    virtual void cancelDelayedStart() = 0;
    // Starts the printer selector and ends the application.
    virtual void runTolvast() = 0;
    virtual void replyToApplicationShouldTerminate(bool terminate) = 0;
    // The recent printers changed: the menu is rebuilt.
    virtual void fillRecentMenuItems() {}
    // Waits on the calling thread (the main thread) while the printer
    // restarts its network connection.
    virtual void waitSeconds(double seconds);
};

class KLDApplicationController {
public:
    KLDApplicationController(KLDApplicationHost& host, KLDRecentPrinters& recents);

    // Whether the printer is (or will be, after the window's answer) the one shown.
    bool selectPrinterWithAddress(const std::string& address, const std::optional<std::string>& publicName,
                                  const std::optional<std::string>& queueID);
    // The window's answer to printerShouldChange() when that said NO. A window
    // that refuses without asking may answer at once, from inside
    // printerShouldChange(): the change or quit is then settled right away.
    void replyToPrinterShouldChange(bool answer);
    enum class Termination { now, cancel, later };
    // Later: the window's answer decides (replyToApplicationShouldTerminate).
    Termination applicationShouldTerminate();
    void openTolvast();
    // A task changed the printer's network address ("ipAddress" of
    // "KLDIPAddressChangedNotification"): the window follows the printer to
    // it once it answers there, asked three times 5 s apart; with no window,
    // an address that is no IP address text, or a printer that stays
    // silent, nothing changes (false). A selection that fails hands over
    // to the printer selector.
    bool ipAddressChanged(const std::string& ipAddress);
    static constexpr double kAddressChangeRetrySeconds = 5.0;
    static constexpr int kAddressChangeTries = 3;
    void utilityWindowWillClose() { currentPrinterAddress_.reset(); }
    // The recent printer's selection; false when it cannot be selected (the
    // window shows "RecentUnreachableTitle").
    bool connectToRecentPrinter(const KLDRecentPrinter& entry);

    const std::optional<std::string>& currentPrinterAddress() const { return currentPrinterAddress_; }
    bool changeIsWaiting() const { return shouldChangeToPrinterUri_.has_value(); }
    bool didReceiveConnectEvent() const { return didReceiveConnectEvent_; }
    void clearConnectEvent() { didReceiveConnectEvent_ = false; }

private:
    // The window's consent; an answer given from inside is kept in `answer`.
    bool askWindow(std::optional<bool>& answer);
    void updatePrinterInfo(KLDTransport& transport, const std::optional<std::string>& publicName);

    KLDApplicationHost& host_;
    KLDRecentPrinters& recents_;
    std::optional<std::string> currentPrinterAddress_;
    std::optional<std::string> printerPublicName_;
    bool shouldTerminate_ = false;
    std::optional<std::string> shouldChangeToPrinterUri_;
    std::optional<std::string> shouldChangeToPrinterPublicName_;
    bool didReceiveConnectEvent_ = false;
    bool asking_ = false;
    std::optional<bool> answerWhileAsking_;
};

}  // namespace kldclassic

#endif

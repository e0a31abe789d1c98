// The single-device status monitor: polls the printer through the methods
// its configuration names, collects device status codes and per-supply
// states during each poll, compares them with the previous poll, rewrites
// the pane's lines that changed, drives the status alert for critical codes
// and tells the window when anything changed. The pane, the timer, the
// alert and the localized texts belong to the window (KLDMonitorHost).
#ifndef TRV_UTILITYCLASSIC_KLDMONITOR_H
#define TRV_UTILITYCLASSIC_KLDMONITOR_H

#include <CoreFoundation/CoreFoundation.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UtilityClassic/KLDMonitorConfig.h"
#include "UtilityClassic/KLDPrinterConnection.h"

namespace kldclassic {

class KLDMonitorDeviceIdExtensionData;

struct KLDMonitorSupplyStatus {
    int supply = 0;  // cartridge or printhead code
    int status = 0;  // supply state; the highest is the worst
    bool operator==(const KLDMonitorSupplyStatus&) const = default;
};

// What the window does for the monitor.
class KLDMonitorHost {
public:
    enum class Field { name, model, status, supplies };
    virtual ~KLDMonitorHost() = default;
    // A repeating timer calling `poll` every `seconds` on the main thread, and its end.
    virtual void startTimer(double seconds, std::function<void()> poll) = 0;
    virtual void stopTimer() = 0;
    // The pane's line (the window fits it to the field: first line, "…", tool tip).
    virtual void setText(Field field, const std::string& text) = 0;
    // The text of a key of the "Localizable" table (the key itself by default).
    virtual std::string localized(const std::string& key) { return key; }
    virtual void deviceIsUnreachable() = 0;
    virtual void deviceStatusDidChange(bool device, bool cartridges, bool printheads) = 0;
    // The status alert over the monitor's criticalErrors().
    virtual bool alertIsVisible() = 0;
    virtual void showAlert() = 0;
    virtual void updateAlert() = 0;
    virtual void hideAlert() = 0;
    // Names only: the supplies and status lines leave the pane.
    virtual void removeSuppliesAndStatusLines() {}
};

class KLDMonitor {
public:
    // `connection` is not owned and must outlive the monitor; the public
    // name is the print queue whose device URI is the connection's address.
    KLDMonitor(CFDictionaryRef config, KLDPrinterConnectionProtocol* connection, KLDMonitorHost& host);
    KLDMonitor(KLDMonitorConfig config, KLDPrinterConnectionProtocol* connection, KLDMonitorHost& host);
    ~KLDMonitor();
    KLDMonitor(const KLDMonitor&) = delete;
    KLDMonitor& operator=(const KLDMonitor&) = delete;

    // Runs the setup method and polls at once, then every "timerInterval".
    // A started monitor is left as it is.
    void start();
    // Drops the timer and the setup's data, and empties the last shown lists:
    // after a restart any code or supply state counts as a change.
    void stop();
    bool isStarted() const { return started_; }
    // One poll (the timer's call).
    void poll();

    const std::vector<int>& criticalErrors() const { return criticalErrors_; }
    // What the last shown poll found (empty before the first and after a stop).
    std::vector<int> shownStatusCodes() const { return previousErrors_.value_or(std::vector<int>{}); }
    std::vector<KLDMonitorSupplyStatus> shownCartridges() const
    {
        return cartridgesPrevious_.value_or(std::vector<KLDMonitorSupplyStatus>{});
    }
    std::vector<KLDMonitorSupplyStatus> shownPrintheads() const
    {
        return printheadsPrevious_.value_or(std::vector<KLDMonitorSupplyStatus>{});
    }
    void setPrinterPublicName(std::optional<std::string> name);
    const std::optional<std::string>& printerPublicName() const { return printerPublicName_; }

    // What the status methods and the setup use.
    void setPrinterName(const std::optional<std::string>& name);
    void setModelName(const std::optional<std::string>& name);
    void addStatusCode(int code);
    void setNumberOfCartirdges(unsigned count) { numberOfCartridges_ = count; }
    void addSuppliesStatusForCartridge(int status, int cartridge);
    void addSuppliesStatusForPrinthead(int status, int printhead);
    void showStatus();
    void setAppearance(int appearance) { appearance_ = appearance; }
    bool doBasicCheck();
    void doBasicSetup();

    // The methods a configuration may name, by name; false for an unknown one
    // and for a method whose answer is NO.
    bool performMethod(const std::string& name);

    const KLDMonitorConfig& config() const { return config_; }
    KLDPrinterConnectionProtocol* printerConnection() const { return connection_; }
    KLDMonitorHost& host() const { return host_; }
    KLDMonitorDeviceIdExtensionData* protocolData() const { return protocolData_.get(); }
    // Makes the device-ID data; false (nothing made) when it exists already.
    bool createProtocolData();

private:
    bool performConfigured(const std::optional<std::string>& name);
    void showDeviceStatus();
    void showSuppliesStatus();
    void showSuppliesStatusDefault();
    void showSuppliesStatusInkjets();

    KLDMonitorConfig config_;
    KLDPrinterConnectionProtocol* connection_;
    KLDMonitorHost& host_;
    bool started_ = false;
    std::vector<int> currentErrors_;
    std::optional<std::vector<int>> previousErrors_;
    std::vector<int> criticalErrors_;
    std::vector<int> reportedErrors_;
    std::vector<KLDMonitorSupplyStatus> cartridgesCurrent_;
    std::optional<std::vector<KLDMonitorSupplyStatus>> cartridgesPrevious_;
    std::vector<KLDMonitorSupplyStatus> printheadsCurrent_;
    std::optional<std::vector<KLDMonitorSupplyStatus>> printheadsPrevious_;
    unsigned numberOfCartridges_ = 0;
    std::unique_ptr<KLDMonitorDeviceIdExtensionData> protocolData_;
    std::optional<std::string> printerPublicName_;
    int appearance_ = 0;
};

}  // namespace kldclassic

#endif

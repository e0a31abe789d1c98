// The status pane of the single-device utility's window: the status
// monitor's four lines (name, model, status, supplies; each fitted to its
// line, the whole text as its tool tip), the monitor and its status alert,
// the pause while a task talks to the printer itself, and the alert of a
// printer that stopped answering.
#ifndef TRV_UTILITYCLASSICWINDOW_KLDSTATUSPANE_H
#define TRV_UTILITYCLASSICWINDOW_KLDSTATUSPANE_H

#include <CoreFoundation/CoreFoundation.h>

#include <QLabel>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppKit/Timer.h"
#include "UtilityClassic/KLDMonitor.h"
#include "UtilityClassic/KLDTransport.h"

class QWidget;

namespace kldclassic {

class KLDStatusAlertWindowController;
class KLDUtilityWindowHost;

class KLDStatusPane final : public KLDMonitorHost {
public:
    // The pane in `window`, whose status changes it posts for the tasks.
    KLDStatusPane(QWidget* window, KLDUtilityWindowHost& host);
    ~KLDStatusPane() override;

    QWidget* view() const { return pane_; }
    QLabel* line(Field field) const { return lines_.at(field); }
    KLDMonitor* monitor() const { return monitor_.get(); }
    KLDStatusAlertWindowController* alert() const { return alert_.get(); }

    // The monitor of the printer's "Monitor" configuration (none: the lines
    // stay empty), started.
    void showPrinter(KLDTransport* transport, CFDictionaryRef monitorConfig);
    // No printer: the monitor and its alert gone, the lines empty.
    void reset();
    void start();
    void stop();
    void setPrinterPublicName(const std::optional<std::string>& name);
    // The monitor pauses while a task talks to the printer itself. Its
    // first poll after the pause is told to the tasks only when it differs
    // from what it showed before.
    void criticalTaskWillStart();
    void criticalTaskDidFinish();

    // KLDMonitorHost
    void startTimer(double seconds, std::function<void()> poll) override;
    void stopTimer() override;
    void setText(Field field, const std::string& text) override;
    std::string localized(const std::string& key) override;
    void deviceIsUnreachable() override;
    // Posted for the tasks with the window as object.
    void deviceStatusDidChange(bool device, bool cartridges, bool printheads) override;
    bool alertIsVisible() override;
    void showAlert() override;
    void updateAlert() override;
    void hideAlert() override;

private:
    void runUnavailabilityAlert(bool reconnectFailed);

    QPointer<QWidget> window_;
    KLDUtilityWindowHost& host_;
    QWidget* pane_ = nullptr;
    std::map<Field, QLabel*> lines_;
    std::map<Field, QString> texts_;  // each line's whole text
    KLDTransport* transport_ = nullptr;
    std::unique_ptr<KLDMonitor> monitor_;
    // What the monitor showed when a critical task paused it, until the
    // first change it reports afterwards.
    struct ShownStatus {
        std::vector<int> codes;
        std::vector<KLDMonitorSupplyStatus> cartridges, printheads;
    };
    std::optional<ShownStatus> statusBeforePause_;
    bool pausing_ = false;
    appkit::Timer timer_;
    std::unique_ptr<KLDStatusAlertWindowController> alert_;
};

}  // namespace kldclassic

#endif

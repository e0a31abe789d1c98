/*
 * Shows the printer's name, model, status and supplies in four lines, and connects a KLDMonitor
 * with the alert window and the tasks. showPrinter() creates the monitor and the alert controller
 * and starts the monitor; reset() takes them down again. The monitor calls back into the pane for
 * its timer, texts, alert and status changes, and the pane posts the changes as a notification to
 * the local center. Critical tasks announce themselves by notification too: the monitor is stopped
 * when one starts and started again when it finishes. The status from before such a pause is kept,
 * so that the first report afterwards can be compared with it.
 */
#include "UtilityClassicWindow/KLDStatusPane.h"

#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <QFontMetrics>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <string_view>
#include <utility>

#include "AppKit/BundleResources.h"
#include "AppKit/DelayedPerform.h"
#include "AppKit/NSAlert.h"
#include "KLDCommonLib/KLDConstants.h"
#include "UtilityClassicWindow/KLDStatusAlertWindowController.h"
#include "UtilityClassicWindow/KLDUtilityWindowController.h"

namespace kldclassic {

namespace {

QString Text(const char* key)
{
    return appkit::LocalizedString(QString::fromLatin1(key));
}

// The string is made from pointer and length, so the view needs no terminating null. At the call
// sites the returned owner is a temporary that lives until the end of the whole expression, and so
// through the call that uses it.
TRVCFOwner<CFStringRef> CFName(std::string_view name)
{
    return TRVCFOwner<CFStringRef>(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(name.data()),
                                                           static_cast<CFIndex>(name.size()), kCFStringEncodingUTF8,
                                                           false));
}

// The observer is the pane pointer registered in the constructor, which the destructor unregisters
// before the pane goes away.
void CriticalTaskWillStart(CFNotificationCenterRef, void* observer, CFStringRef, const void*, CFDictionaryRef)
{
    static_cast<KLDStatusPane*>(observer)->criticalTaskWillStart();
}

void CriticalTaskDidFinish(CFNotificationCenterRef, void* observer, CFStringRef, const void*, CFDictionaryRef)
{
    static_cast<KLDStatusPane*>(observer)->criticalTaskDidFinish();
}

}  // namespace

KLDStatusPane::KLDStatusPane(QWidget* window, KLDUtilityWindowHost& host) : window_(window), host_(host)
{
    pane_ = new QWidget(window);
    auto* lines = new QVBoxLayout(pane_);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    // The four lines fit the pane's height: their font is made smaller
    // until they do.
    QFont font = pane_->font();
    // The size goes down by half a point at a time and stops at 6 points, even if the lines are
    // still too tall. A font sized in pixels reports -1 as its point size and is left as it is.
    while (4 * QFontMetrics(font).height() > KLDUtilityWindowController::kMonitorHeight && font.pointSizeF() > 6)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    for (Field field : {Field::name, Field::model, Field::status, Field::supplies}) {
        auto* line = new QLabel(pane_);
        line->setFont(font);
        lines->addWidget(line);
        lines_[field] = line;
    }
    lines->addStretch(1);
    // A task that talks to the printer itself announces it, whatever object it names.
    CFNotificationCenterRef center = CFNotificationCenterGetLocalCenter();
    CFNotificationCenterAddObserver(center, this, CriticalTaskWillStart,
                                    CFName(kld::kKLDCriticalTaskWillStartNotification).get(), nullptr,
                                    CFNotificationSuspensionBehaviorDeliverImmediately);
    CFNotificationCenterAddObserver(center, this, CriticalTaskDidFinish,
                                    CFName(kld::kKLDCriticalTaskDidFinishNotification).get(), nullptr,
                                    CFNotificationSuspensionBehaviorDeliverImmediately);
}

KLDStatusPane::~KLDStatusPane()
{
    // Observers and the queued unavailability alert go first, so that neither can call into a pane
    // that is being taken apart. The monitor is stopped before it is destroyed.
    CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), this);
    appkit::CancelPreviousPerformRequests(this);
    stop();
    monitor_.reset();
    alert_.reset();
}

void KLDStatusPane::showPrinter(KLDTransport* transport, CFDictionaryRef monitorConfig)
{
    // Kept even when no configuration is given, in which case no monitor or alert is made. The
    // pointer is not owned, and runUnavailabilityAlert() uses it later to reconnect.
    transport_ = transport;
    if (!monitorConfig || !transport)
        return;
    monitor_ = std::make_unique<KLDMonitor>(monitorConfig, transport, *this);
    // The callback asks the monitor anew at each show() or update() of the alert, and gives an
    // empty list once the monitor is gone.
    alert_ = std::make_unique<KLDStatusAlertWindowController>(
        [this] { return monitor_ ? monitor_->criticalErrors() : std::vector<int>{}; }, monitorConfig,
        [](const QString& key) {
            // A result equal to the key counts as a missing translation and becomes an empty
            // string, which lets the alert use its own fallback, such as "OK" on its button.
            const QString text = appkit::LocalizedString(key, QStringLiteral("Localizable"));
            return text == key ? QString() : text;
        });
    // The explanation goes on with the supply lines, which name the
    // cartridge.
    alert_->setDetails([this] { return texts_[Field::supplies]; });
    start();
}

void KLDStatusPane::reset()
{
    stop();
    alert_.reset();
    monitor_.reset();
    // Dropped so that the next printer is not compared with the status of this one.
    statusBeforePause_.reset();
    transport_ = nullptr;
    // The lines are also shown again, because setText() may have hidden the model line.
    for (auto& [field, line] : lines_) {
        line->clear();
        line->setToolTip({});
        line->show();
    }
    texts_.clear();
}

void KLDStatusPane::start()
{
    if (monitor_)
        monitor_->start();
}

void KLDStatusPane::stop()
{
    if (monitor_)
        monitor_->stop();
}

// The status has to be copied before showStatus() and stop(), while the monitor still holds it. If
// another task starts before the copy has been compared, the older copy stays, since it is what
// the tasks last heard.
void KLDStatusPane::criticalTaskWillStart()
{
    if (!monitor_)
        return;
    if (monitor_->isStarted() && !statusBeforePause_)
        statusBeforePause_ =
            ShownStatus{monitor_->shownStatusCodes(), monitor_->shownCartridges(), monitor_->shownPrintheads()};
    // Outside a poll the monitor holds no codes: what this shows is no
    // news for the tasks.
    pausing_ = true;
    // While the flag is up, setText() still changes the lines, but no status change is posted and
    // the alert is neither refreshed nor hidden.
    monitor_->showStatus();
    pausing_ = false;
    stop();
}

void KLDStatusPane::criticalTaskDidFinish()
{
    start();
}

void KLDStatusPane::deviceStatusDidChange(bool device, bool cartridges, bool printheads)
{
    if (pausing_)
        return;
    // A monitor restarted after a critical task compares its first poll
    // with nothing: against what the tasks heard before, an unchanged
    // printer has not changed (a task that reads the printer on every
    // change would otherwise read it again and again).
    if (statusBeforePause_ && monitor_) {
        // Taken out and cleared at once, so it serves a single report; later ones use the
        // monitor's own flags again. If the codes were {3} before the pause and are {3} now,
        // device becomes false even if the monitor passed true, and with all three false nothing
        // is posted.
        const ShownStatus before = std::move(*statusBeforePause_);
        statusBeforePause_.reset();
        device = monitor_->shownStatusCodes() != before.codes;
        cartridges = monitor_->shownCartridges() != before.cartridges;
        printheads = monitor_->shownPrintheads() != before.printheads;
        if (!device && !cartridges && !printheads)
            return;
    }
    // All three keys are present in each notification, so an observer can tell "unchanged" from
    // "not reported".
    const void* keys[] = {CFSTR("KLDDeviceStatusChanged"), CFSTR("KLDCartridgesStatusChanged"),
                          CFSTR("KLDPrintheadsStatusChanged")};
    const void* values[] = {device ? kCFBooleanTrue : kCFBooleanFalse, cartridges ? kCFBooleanTrue : kCFBooleanFalse,
                            printheads ? kCFBooleanTrue : kCFBooleanFalse};
    const TRVCFOwner<CFDictionaryRef> info(
        CFDictionaryCreate(nullptr, keys, values, 3, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    CFNotificationCenterPostNotification(CFNotificationCenterGetLocalCenter(),
                                         CFName(kld::kKLDDeviceStatusDidChangeNotification).get(), window_.data(),
                                         info.get(), true);
}

void KLDStatusPane::setPrinterPublicName(const std::optional<std::string>& name)
{
    if (monitor_)
        monitor_->setPrinterPublicName(name);
}

void KLDStatusPane::startTimer(double seconds, std::function<void()> poll)
{
    timer_.schedule(seconds, true, std::move(poll));
}

void KLDStatusPane::stopTimer()
{
    timer_.invalidate();
}

// Shows the first line of the text, shortened to the label's width. The tooltip holds the whole
// text, but only when something was cut: "Black low\nCyan low" shows "Black low" and has a
// tooltip.
void KLDStatusPane::setText(Field field, const std::string& text)
{
    QLabel* line = lines_.at(field);
    const QString whole = QString::fromStdString(text);
    // Stored first, because the comparison of name and model and the alert's details read texts_,
    // not the labels.
    texts_[field] = whole;
    // The printer's name once: a model line that only repeats it stays empty.
    if (field == Field::name || field == Field::model)
        lines_.at(Field::model)
            ->setVisible(texts_[Field::model].compare(texts_[Field::name], Qt::CaseInsensitive) != 0);
    const QString firstLine = whole.section(QLatin1Char('\n'), 0, 0);
    if (field == Field::supplies && alert_ && alert_->isVisible() && !pausing_)
        alert_->refreshExplanation();  // the alert names the cartridges as the line does
    const int width = std::max(line->width(), 1);
    const QString shown = line->fontMetrics().elidedText(firstLine, Qt::ElideRight, width);
    line->setText(shown);
    line->setToolTip(shown == whole ? QString() : whole);
}

std::string KLDStatusPane::localized(const std::string& key)
{
    return appkit::LocalizedString(QString::fromStdString(key), QStringLiteral("Localizable")).toStdString();
}

// The modal alert is queued rather than run here, so the call that reported the printer returns
// before the alert's loop begins.
void KLDStatusPane::deviceIsUnreachable()
{
    stop();
    appkit::PerformAfterDelay(this, "unavailability", 0, [this] { runUnavailabilityAlert(false); });
}

// Asks until the user picks another printer or a reconnect succeeds; any other way of closing the
// alert brings it up again. A failed attempt, or having no transport, changes the title for the
// next round. The monitor stays stopped until a reconnect succeeds.
void KLDStatusPane::runUnavailabilityAlert(bool reconnectFailed)
{
    for (;;) {
        appkit::NSAlert alert(Text(reconnectFailed ? "kDeviceReconnectUnavailabilityAlertTitleKey"
                                                   : "kDeviceUnavailabilityAlertTitleKey"),
                              Text("kDeviceUnavailabilityAlertMessageKey"),
                              Text("kDeviceUnavailabilityAlertReconnectButtonTitleKey"),
                              Text("kDeviceUnavailabilityAlertSelectOtherButtonTitleKey"));
        alert.setAlertStyle(appkit::NSCriticalAlertStyle);
        const int code = alert.runModal();
        if (code == appkit::NSAlertAlternateReturn) {
            host_.runTolvast();
            return;
        }
        if (code != appkit::NSAlertDefaultReturn)
            continue;
        if (transport_ && transport_->reconnect()) {
            start();
            return;
        }
        reconnectFailed = true;
    }
}

bool KLDStatusPane::alertIsVisible()
{
    return alert_ && alert_->isVisible();
}

void KLDStatusPane::showAlert()
{
    if (alert_) {
        // A name not set yet gives an empty title, for which the alert uses the application's
        // name.
        alert_->setTitle(texts_[Field::name].section(QLatin1Char('\n'), 0, 0));
        alert_->show();
    }
}

// Unlike showAlert(), which goes back to the first error, this keeps the selected row where it
// can.
void KLDStatusPane::updateAlert()
{
    if (alert_) {
        alert_->setTitle(texts_[Field::name].section(QLatin1Char('\n'), 0, 0));
        alert_->update();
    }
}

void KLDStatusPane::hideAlert()
{
    // A pause for a critical task shows no codes: no news for the alert,
    // which stays until the printer's errors end.
    if (alert_ && !pausing_)
        alert_->hide();
}

}  // namespace kldclassic

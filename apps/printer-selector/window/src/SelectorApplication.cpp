/*
 * Ties the selector window to its surroundings: framework alerts, local notifications, discovery
 * threads and launch events. Construction builds the model first and then the window on top of it;
 * launching registers the observers, starts the print-queue monitor and shows the window.
 * Notifications enter through one callback that sorts them by name and passes them to the window.
 * Launch events come through a socket notifier and become changes of the model or calls on the
 * window. Termination removes the observers and stops the threads, and the destructor does the
 * same for a run that did not get that far.
 */
#include "SelectorWindow/SelectorApplication.h"

#include <PrinterSelector/LaunchRequests.h>
#include <PrinterSelector/LocalAddress.h>
#include <PrinterSelector/PrinterDict.h>

#include <Tolvast/MethodInvoker.h>
#include <Tolvast/UStandardAlert.h>

#include <LaunchEvent/ApplicationRegistry.h>

#include <AppKit/CFQtString.h>
#include <AppKit/NSAlert.h>
#include <AppKit/NSUserDefaults.h>

#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFRunLoop.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <QSocketNotifier>

namespace selector {

namespace {

// Notified matches this by its text, so the poster has to use exactly the same string.
const CFStringRef kQueueListChangedName = CFSTR("GLWQueueListChanged");
// Both posted and observed in this class, so a new filter reaches the window by the same path as
// the other notifications.
const CFStringRef kRefilterName = CFSTR("kRefilterNotification");

// The framework's alert texts are Mac OS Roman.
QString RomanText(const std::string& text)
{
    // The length is given explicitly, so the text needs no terminating zero. If the string can't
    // be created, the result is a null QString.
    TRVCFOwner<CFStringRef> string(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                                           static_cast<CFIndex>(text.size()), kCFStringEncodingMacRoman,
                                                           false));
    return string ? appkit::ToQString(string.get()) : QString();
}

// The platform word is used just for kPlatform; kOwn takes the request's own text and kNone gives
// a null title.
QString ButtonTitle(const tolvast::AlertButtonText& button, const char* platform)
{
    switch (button.kind) {
    case tolvast::AlertButtonText::kNone:
        return {};
    case tolvast::AlertButtonText::kPlatform:
        return QString::fromLatin1(platform);
    case tolvast::AlertButtonText::kOwn:
        return RomanText(button.text);
    }
    return {};
}

}  // namespace

// Installs a sink that shows an alert request as a modal alert and turns the pressed button back
// into the framework's item. Titles are handed over by position, default first, so the answer is
// translated by position too: with Cancel as the default, the first button reads "Cancel" and
// pressing it returns kAlertCancel.
void ShowStandardAlertsAsAlerts()
{
    tolvast::SetAlertSink([](const tolvast::AlertRequest& request) {
        const tolvast::AlertParamRec& params = request.params;
        // The default button first; the cancel button as the alternate.
        const bool okDefault = params.defaultButton != tolvast::kAlertCancel;
        const tolvast::AlertButtonText& first = okDefault ? params.defaultText : params.cancelText;
        const tolvast::AlertButtonText& second = okDefault ? params.cancelText : params.defaultText;
        appkit::NSAlert alert(RomanText(request.message), RomanText(request.explanation),
                              ButtonTitle(first, okDefault ? "OK" : "Cancel"),
                              ButtonTitle(second, okDefault ? "Cancel" : "OK"), ButtonTitle(params.otherText, "Other"));
        alert.setAlertStyle(request.type == tolvast::kAlertStop          ? appkit::NSCriticalAlertStyle
                                : request.type == tolvast::kAlertCaution ? appkit::NSWarningAlertStyle
                                                                         : appkit::NSInformationalAlertStyle);
        const int pressed = alert.runModal();
        if (pressed == appkit::NSAlertDefaultReturn)
            return okDefault ? int(tolvast::kAlertOK) : int(tolvast::kAlertCancel);
        if (pressed == appkit::NSAlertAlternateReturn)
            return okDefault ? int(tolvast::kAlertCancel) : int(tolvast::kAlertOK);
        // Whatever is neither the first nor the second button is reported as item 3, the place of
        // the third title, "Other".
        return 3;
    });
}

namespace {

// Keeps the default options apart from the source of the local network.
DiscoveryThreads::Options ApplicationDiscovery()
{
    DiscoveryThreads::Options options;
    options.localNetwork = LocalIPv4Network;
    return options;
}

}  // namespace

// model_ is built from catalog_ and store_, so the class has to declare those two before it:
// members are initialised in declaration order, not in the order written here.
SelectorApplication::SelectorApplication(std::string ownBundlePath) : model_(catalog_, store_, ApplicationDiscovery())
{
    // Work of the discovery threads reaches the window on the main run loop.
    tolvast::MethodInvoker::sharedInvoker()->setupOnRunLoop(CFRunLoopGetMain());
    // ownBundlePath is copied into the call because the identifier lookup below still reads it.
    // Quitting is handed in as a callback, which keeps the window independent of the application
    // object.
    window_ = std::make_unique<MainWindow>(model_, store_, ApplicationServices(model_, catalog_, ownBundlePath, [] {
                                               appkit::NSApplication::sharedApplication().terminate();
                                           }));
    // Without a bundle identifier listener_ stays empty, and the later code then sets up no launch
    // event handling.
    if (const auto identifier = launchevent::BundleIdentifierAt(ownBundlePath))
        listener_ = launchevent::Listener::ForBundle(*identifier);
}

SelectorApplication::~SelectorApplication()
{
    // The notification centre holds a bare pointer to this object, so it must be removed before
    // the object goes. observing_ is already false if applicationWillTerminate ran, but Stop is
    // called again in that case.
    if (observing_)
        CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), this);
    model_.Threads().Stop();
}

bool SelectorApplication::Usable()
{
    return catalog_.Opened();
}

void SelectorApplication::applicationWillFinishLaunching()
{
    CFNotificationCenterRef center = CFNotificationCenterGetLocalCenter();
    // The four names share one callback, with this object as the observer. The null object
    // argument accepts posts whatever object they carry.
    for (CFStringRef name : {kQueueListChangedName, tolvast::kRKPrinterFoundNotification,
                             tolvast::kRKPrinterLostNotification, kRefilterName})
        CFNotificationCenterAddObserver(center, this, Notified, name, nullptr,
                                        CFNotificationSuspensionBehaviorDeliverImmediately);
    observing_ = true;
    if (listener_) {
        // The notifier is a child of the window, so Qt deletes it together with the window. The
        // window is also the connection's context, which ends the lambda's calls at the same time.
        notifier_ = new QSocketNotifier(listener_->Descriptor(), QSocketNotifier::Read, window_.get());
        QObject::connect(notifier_, &QSocketNotifier::activated, window_.get(), [this] { ReceiveLaunchEvents(); });
    }
    // Started after the observers are registered, so that a list posted during Run is not missed.
    // Notified drops the monitor once the first list has come.
    monitor_ = std::make_unique<PrintQueueListMonitor>();
    monitor_->Run(false);
    window_->show();
}

void SelectorApplication::applicationWillTerminate()
{
    if (observing_)
        CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), this);
    // Keeps the destructor from removing the observers a second time.
    observing_ = false;
    model_.Threads().Stop();
    // The window's frame as it was left.
    appkit::NSUserDefaults::standardUserDefaults().synchronize();
}

// Core Foundation calls a plain function, so the observer pointer brings the object back. The
// queue list and the filter return early; whatever falls through is treated as a printer found or
// lost.
void SelectorApplication::Notified(CFNotificationCenterRef, void* observer, CFStringRef name, const void* object,
                                   CFDictionaryRef)
{
    auto* self = static_cast<SelectorApplication*>(observer);
    if (CFStringCompare(name, kQueueListChangedName, 0) == kCFCompareEqualTo) {
        // Asked before the list is handed over, since its arrival can change the answer. The
        // monitor is dropped just for a list that found the window still loading.
        const bool first = self->window_->Loading();
        self->window_->QueueListArrived(object);
        if (first)
            self->monitor_.reset();
        return;
    }
    if (CFStringCompare(name, kRefilterName, 0) == kCFCompareEqualTo) {
        // The notification carries no filter text; it is read back from the model, where
        // ReceiveLaunchEvents stored it before posting.
        self->window_->SetFilter(self->model_.List().Filter());
        return;
    }
    const bool found = CFStringCompare(name, tolvast::kRKPrinterFoundNotification, 0) == kCFCompareEqualTo;
    // The object is an untyped pointer, so its type is checked before the cast. Anything other
    // than a dictionary becomes a PrinterDict made from null.
    const bool isDictionary = object && CFGetTypeID(object) == CFDictionaryGetTypeID();
    self->window_->PrinterReport(found, PrinterDict(isDictionary ? static_cast<CFDictionaryRef>(object) : nullptr));
}

// Drains the listener, because one activation of the notifier can stand for several waiting
// events. Receive(0) is repeated until it returns nothing, and the events are acted on in the
// order received. Without a listener the loop does not run.
void SelectorApplication::ReceiveLaunchEvents()
{
    while (listener_) {
        const std::optional<launchevent::Event> event = listener_->Receive(0);
        if (!event)
            return;
        const LaunchRequest request = selector::ReadIncomingRequest(*event);
        switch (request.kind) {
        case LaunchRequest::kQueueLater:
            // Runs when the first print-queue list arrives.
            model_.SetPendingQueueLaunch(request.text);
            break;
        case LaunchRequest::kQueueNow:
            window_->LaunchForQueue(request.text);
            break;
        case LaunchRequest::kFilter:
            // The filter must be set before the post: the local centre calls its observers before
            // the post returns, and Notified reads the filter from the model.
            model_.List().SetFilter(request.text);
            CFNotificationCenterPostNotification(CFNotificationCenterGetLocalCenter(), kRefilterName, window_.get(),
                                                 nullptr, true);
            break;
        case LaunchRequest::kShowWindow:
            // A window already visible is left as it is, without being raised or activated.
            if (!window_->isVisible()) {
                window_->show();
                window_->raise();
                window_->activateWindow();
            }
            break;
        case LaunchRequest::kIgnore:
            break;
        }
    }
}

}  // namespace selector

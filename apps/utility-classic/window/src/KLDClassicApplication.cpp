/*
 * Ties the application's life cycle to one utility window: it checks free disk space, opens a
 * printer after a short delay, turns launch events into a printer and a task, and hands over to
 * the printer selector when there is nothing to show. Both controller_ and window_ are built with
 * this object, so requests travel through it in both directions. window_ is null before
 * createWindow and again after termination, and the methods here test it before use, except
 * createWindow, which sets it. Configurations and the two reusable menus belong to this object and
 * outlive the window that borrows them.
 */
#include "UtilityClassicWindow/KLDClassicApplication.h"

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QWidget>

#include <utility>

#include "AppKit/BundleResources.h"
#include "AppKit/CFQtString.h"
#include "AppKit/DelayedPerform.h"
#include "AppKit/Menu.h"
#include "AppKit/NSAlert.h"
#include "AppKit/NSUserDefaults.h"
#include "AppKit/Sheet.h"
#include "UtilityClassic/KLDStartupSpace.h"

namespace kldclassic {

namespace {

QString ApplicationName()
{
    // A lookup without a translation gives back the key itself, so a result equal to the key means
    // the table has no name, and the framework's application name is used.
    const QString name = appkit::LocalizedString(QStringLiteral("CFBundleName"), QStringLiteral("InfoPlist"));
    return name == QLatin1String("CFBundleName") ? appkit::ApplicationName() : name;
}

// The printer selector's localized name (Info.plist "KLDTolvastName").
QString SelectorName()
{
    QString name = QStringLiteral("QV Printer Selector");
    const CFTypeRef key = CFBundleGetValueForInfoDictionaryKey(CFBundleGetMainBundle(), CFSTR("KLDTolvastName"));
    // An Info.plist value can have another property list type, so the type is checked before the
    // cast; otherwise the built-in name stays and is still localized.
    if (key && CFGetTypeID(key) == CFStringGetTypeID())
        name = appkit::ToQString(static_cast<CFStringRef>(key));
    return appkit::LocalizedString(name);
}

// The observer pointer is the one given at registration, so the cast holds only while every
// registration passes a KLDClassicApplication.
void IPAddressChanged(CFNotificationCenterRef, void* observer, CFStringRef, const void*, CFDictionaryRef userInfo)
{
    static_cast<KLDClassicApplication*>(observer)->ipAddressChanged(userInfo);
}

void ApplicationDefaultsDidChange(CFNotificationCenterRef, void* observer, CFStringRef, const void* object,
                                  CFDictionaryRef userInfo)
{
    static_cast<KLDClassicApplication*>(observer)->processDefaultsChange(object, userInfo);
}

}  // namespace

// The caller owns the returned value and has to release it.
CFPropertyListRef KLDUserDefaultsStore::copyValue(CFStringRef key) const
{
    return defaults_.copyObjectForKey(key);
}

void KLDUserDefaultsStore::setValue(CFPropertyListRef value, CFStringRef key)
{
    defaults_.setObject(value, key);
}

// Each of store_, recents_ and controller_ is handed the one before it, and members are
// initialised in declaration order, so the class has to keep declaring them in this order.
// Building preferences_ also registers the defaults for the advanced mode and the number of recent
// printers.
KLDClassicApplication::KLDClassicApplication(appkit::NSUserDefaults& defaults, KLDClassicEnvironment environment)
    : defaults_(defaults),
      environment_(std::move(environment)),
      store_(defaults),
      recents_(store_),
      controller_(*this, recents_),
      recentMenu_(std::make_unique<QMenu>()),
      viewMenu_(std::make_unique<QMenu>()),
      preferences_(std::make_unique<KLDPreferencesController>(defaults))
{
    const TRVCFOwner<CFStringRef> name(
        CFStringCreateWithCString(nullptr, kKLDUserDefaultsDidChangeNotification, kCFStringEncodingUTF8));
    // The null object means that posts from every sender are delivered, which
    // PostUserDefaultsDidChange needs because it names no sender.
    CFNotificationCenterAddObserver(CFNotificationCenterGetLocalCenter(), this, ApplicationDefaultsDidChange,
                                    name.get(), nullptr, CFNotificationSuspensionBehaviorDeliverImmediately);
}

KLDClassicApplication::~KLDClassicApplication()
{
    // Notifications and delayed calls both hold a bare pointer to this object, so they are
    // withdrawn before anything is torn down. The one call covers the defaults observer and the IP
    // address observer.
    CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), this);
    appkit::CancelPreviousPerformRequests(this);
    // The window goes first, while the menus it shows and the configurations it was given still
    // exist.
    window_.reset();
    // Models without a configuration are kept in the map as null, and CFRelease must not be given
    // null.
    for (const auto& [model, configuration] : configurations_)
        if (configuration)
            CFRelease(configuration);
}

void KLDClassicApplication::applicationWillFinishLaunching()
{
    // An unknown amount of free space does not stop the launch; only a known amount that is too
    // small does.
    const std::optional<std::uint64_t> free = environment_.freeBytes ? environment_.freeBytes() : FreeBytesAt("/");
    if (free && !HasEnoughFreeSpace(*free)) {
        QString title = appkit::LocalizedString(QStringLiteral("NotEnoughSpaceTitle"));
        title.replace(QStringLiteral("%@"), ApplicationName());
        const QString message = appkit::LocalizedString(QStringLiteral("NotEnoughSpaceMsg"));
        if (environment_.runCriticalAlert) {
            environment_.runCriticalAlert(title, message);
        } else {
            appkit::NSAlert alert(title, message, {});
            alert.setAlertStyle(appkit::NSCriticalAlertStyle);
            alert.runModal();
        }
        // Set before terminate, because applicationShouldTerminate reads it to agree at once and
        // applicationDidFinishLaunching reads it to schedule nothing.
        launchFailed_ = true;
        appkit::NSApplication::sharedApplication().terminate();
        return;
    }
    if (environment_.startEventListener)
        environment_.startEventListener();
    // The printers attached now are reported right after the watch starts,
    // long before the delayed start looks at them.
    if (!environment_.attachedPrinters) {
        attached_ = std::make_unique<KLDAttachedPrinters>();
        attached_->start();
    }
    const TRVCFOwner<CFStringRef> name(
        CFStringCreateWithCString(nullptr, "KLDIPAddressChangedNotification", kCFStringEncodingUTF8));
    CFNotificationCenterAddObserver(CFNotificationCenterGetLocalCenter(), this, IPAddressChanged, name.get(), nullptr,
                                    CFNotificationSuspensionBehaviorDeliverImmediately);
}

void KLDClassicApplication::ipAddressChanged(CFDictionaryRef userInfo)
{
    // A notification may come without a dictionary, and CFDictionaryGetValue must not be given
    // null. An address that is not a string is ignored.
    const void* address = userInfo ? CFDictionaryGetValue(userInfo, CFSTR("ipAddress")) : nullptr;
    if (address && CFGetTypeID(address) == CFStringGetTypeID())
        controller_.ipAddressChanged(appkit::ToQString(static_cast<CFStringRef>(address)).toStdString());
}

void KLDClassicApplication::applicationDidFinishLaunching()
{
    if (launchFailed_)
        return;
    fillRecentMenuItems();
    // The delay lets a launch event arrive first. The request's name has to stay the same as the
    // one in cancelDelayedStart, which finds it by that string.
    appkit::PerformAfterDelay(this, "startupDelayedEvent", environment_.startupDelay,
                              [this] { startupDelayedEvent(); });
}

// Tries the sources in order and stops at the first printer that opens: the first recent printer,
// then each attached one, then the selector. If a connect event has come but there is still no
// window, the recent and attached printers are skipped and the selector opens.
void KLDClassicApplication::startupDelayedEvent()
{
    if (window_)
        return;
    if (!controller_.didReceiveConnectEvent()) {
        const std::vector<KLDRecentPrinter> entries = recents_.menuEntries();
        // Only the first recent entry is tried; when it fails, the search moves on to the attached
        // printers and not to the second entry.
        if (!entries.empty() && controller_.connectToRecentPrinter(entries.front()))
            return;
        // Nothing to reopen: a printer plugged in here needs no selector.
        for (const std::string& address : attachedPrinters()) {
            const KLDPrinterSelection selection = PrinterSelectionForDeviceURI(address, environment_.lookups);
            if (controller_.selectPrinterWithAddress(selection.address, selection.publicName, selection.queueID))
                return;
        }
    }
    runTolvast();
}

// The environment's list replaces the watcher altogether, since the watcher is created only when
// the environment has none. Before the launch has started the watcher, the list is empty.
std::vector<std::string> KLDClassicApplication::attachedPrinters() const
{
    if (environment_.attachedPrinters)
        return environment_.attachedPrinters();
    return attached_ ? attached_->addresses() : std::vector<std::string>{};
}

// An event can carry a printer, an action or both. The printer is handled first, so that the
// action is looked up in the new printer's configuration and its task is selected in the window
// that now shows that printer.
void KLDClassicApplication::handleLaunchEvent(const KLDLaunchEvent& event)
{
    controller_.clearConnectEvent();
    if (window_ && window_->window()->isMinimized())
        window_->window()->showNormal();
    if (const auto selection = PrinterSelectionForEvent(event, environment_.lookups)) {
        const bool selected =
            controller_.selectPrinterWithAddress(selection->address, selection->publicName, selection->queueID);
        // A failed selection leads to the selector only when the event came from a print queue;
        // after other failures the current window, if there is one, stays as it was.
        if (!selected && selection->fromPrintQueue)
            runTolvast();
    }
    const std::optional<std::string> action = ActionOfEvent(event);
    if (!action || !window_)
        return;
    const KLDTransport* transport = window_->printerConnection();
    // The configuration is borrowed from the cache and must not be released here. A printer that
    // gives no model name is looked up under the empty string.
    CFDictionaryRef configuration = transport
        ? configurationForPrinterModel(const_cast<KLDTransport*>(transport)->modelName().value_or(""))
        : nullptr;
    const void* actions = configuration ? CFDictionaryGetValue(configuration, CFSTR("actionsMap")) : nullptr;
    // An actionsMap that is missing or not a dictionary is passed on as null, so the action is
    // still resolved, without the printer's own map.
    const KLDTaskSelection task = TaskSelectionForAction(
        *action,
        actions && CFGetTypeID(actions) == CFDictionaryGetTypeID() ? static_cast<CFDictionaryRef>(actions) : nullptr);
    if (!task.invocation) {
        window_->selectTaskWithBundleName(QString::fromStdString(task.bundleName));
        return;
    }
    CFMutableArrayRef arguments = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    for (const std::string& argument : task.invocation->arguments) {
        CFStringRef text = CFStringCreateWithCString(nullptr, argument.c_str(), kCFStringEncodingUTF8);
        // Text that is not valid UTF-8 gives null, which a CFArray with these callbacks cannot
        // hold. The array retains what it is given, so each string is released right after it is
        // added.
        if (text) {
            CFArrayAppendValue(arguments, text);
            CFRelease(text);
        }
    }
    window_->selectTaskWithBundleName(QString::fromStdString(task.bundleName),
                                      QString::fromStdString(task.invocation->selector), arguments);
    // This drops the reference held here; whoever needs the arguments after the call must have
    // retained them.
    CFRelease(arguments);
}

appkit::NSApplicationTerminateReply KLDClassicApplication::applicationShouldTerminate()
{
    if (launchFailed_)
        return appkit::NSTerminateNow;
    switch (controller_.applicationShouldTerminate()) {
    case KLDApplicationController::Termination::now:
        return appkit::NSTerminateNow;
    case KLDApplicationController::Termination::cancel:
        return appkit::NSTerminateCancel;
    case KLDApplicationController::Termination::later:
        // The application now waits for an answer, which comes from
        // replyToApplicationShouldTerminate or from the delayed block in runTolvast.
        break;
    }
    return appkit::NSTerminateLater;
}

void KLDClassicApplication::applicationWillTerminate()
{
    // The window is destroyed before the defaults are written out, so a default changed during its
    // teardown is still saved.
    window_.reset();
    defaults_.synchronize();
}

std::unique_ptr<KLDTransport> KLDClassicApplication::transportWithDeviceURI(const std::string& address)
{
    return environment_.transportWithDeviceURI ? environment_.transportWithDeviceURI(address)
                                               : KLDTransport::transportWithDeviceURI(address);
}

// Returns a borrowed reference that stays valid until this object is destroyed. A null result is
// cached too, so a model without a configuration is asked for only once.
CFDictionaryRef KLDClassicApplication::configurationForPrinterModel(const std::string& model)
{
    const auto known = configurations_.find(model);
    if (known != configurations_.end())
        return known->second;
    CFDictionaryRef configuration = environment_.copyConfiguration ? environment_.copyConfiguration(model) : nullptr;
    configurations_.emplace(model, configuration);
    return configuration;
}

void KLDClassicApplication::activateApplication()
{
    appkit::NSApplication::sharedApplication().activateIgnoringOtherApps(true);
}

void KLDClassicApplication::createWindow()
{
    // On a repeated call the new window controller is built before the old one is destroyed, so
    // for a moment both exist.
    window_ = std::make_unique<KLDUtilityWindowController>(*this, environment_.taskLoader, defaults_);
    window_->setViewMenu(viewMenu_.get());
    window_->setMenuBar(makeMainMenu());
    window_->window()->show();
}

// Builds a new bar on each call, for the window to own. Menus created here have the bar as parent
// and go with it, while recentMenu_ and viewMenu_ stay with this object, because adding a menu to
// a bar or to another menu does not transfer ownership.
QMenuBar* KLDClassicApplication::makeMainMenu()
{
    auto* bar = new QMenuBar;
    const auto text = [](const char* key) { return appkit::LocalizedString(QString::fromLatin1(key)); };

    // The application's menu (tag 100): About, Preferences, Hide, Quit.
    auto* application = new QMenu(bar);
    appkit::SetTag(application->menuAction(), 100);
    appkit::AddMenuItem(
        application, text("About %@"), [this] { preferences_->showAboutBox(); }, {}, 0, 110);
    QAction* preferences = appkit::AddMenuItem(application, text("Preferences..."), [this] {
        preferences_->panel()->show();
        preferences_->panel()->raise();
    });
    preferences->setShortcut(QKeySequence::Preferences);
    application->addSeparator();
    appkit::AddMenuItem(
        application, text("Hide %@"),
        [this] {
            if (window_)
                window_->window()->showMinimized();
        },
        QStringLiteral("h"), appkit::NSCommandKeyMask, 120);
    appkit::AddMenuItem(
        application, text("Quit %@"), [] { appkit::NSApplication::sharedApplication().terminate(); },
        QStringLiteral("q"), appkit::NSCommandKeyMask, 130);
    bar->addMenu(application);

    // The printers' menu (tag 200): the printer selector and the recent
    // printers.
    auto* printers = new QMenu(text("PrinterMenuTitle"), bar);
    appkit::SetTag(printers->menuAction(), 200);
    appkit::AddMenuItem(
        printers, text("Open %@..."), [this] { controller_.openTolvast(); }, {}, 0, 210);
    recentMenu_->setTitle(text("RecentPrintersMenuTitle"));
    printers->addMenu(recentMenu_.get());
    bar->addMenu(printers);
    viewMenu_->setTitle(text("ViewMenuTitle"));
    bar->addMenu(viewMenu_.get());

    // The titles name the application and the printer selector.
    const QString name = ApplicationName();
    application->setTitle(name);
    // The tags find the items whose titles still hold the placeholder: with the name "Utility",
    // "Quit %@" becomes "Quit Utility". Items added with a placeholder need their tag in this
    // list.
    for (int tag : {110, 120, 130})
        if (QAction* item = appkit::ItemWithTag(application, tag))
            item->setText(item->text().replace(QStringLiteral("%@"), name));
    if (QAction* item = appkit::ItemWithTag(printers, 210))
        item->setText(item->text().replace(QStringLiteral("%@"), SelectorName()));

    // The selector and the recent printers wait while the window shows a
    // sheet, and for a window that is neither shown nor miniaturized.
    const auto validate = [this](QAction*) { return printerItemsEnabled(); };
    appkit::SetMenuValidator(printers, validate);
    appkit::SetMenuValidator(recentMenu_.get(), validate);
    return bar;
}

// Without a window the items stay enabled, so a printer can still be chosen. A hidden window
// disables them, which covers the time between runTolvast hiding it and the delayed block ending
// the application.
bool KLDClassicApplication::printerItemsEnabled() const
{
    if (!window_)
        return true;
    QWidget* window = window_->window();
    if (appkit::AttachedSheet(window))
        return false;
    return window->isVisible() || window->isMinimized();
}

// False is not always final: the window may still ask the user and give the answer later through
// replyToPrinterShouldChange.
bool KLDClassicApplication::printerShouldChange()
{
    return !window_ || window_->printerShouldChange();
}

// The window has to exist by now. Without one the transport is destroyed with the parameter and
// nothing is shown.
void KLDClassicApplication::selectPrinter(std::unique_ptr<KLDTransport> transport, CFDictionaryRef configuration)
{
    if (window_)
        window_->selectPrinter(std::move(transport), configuration);
}

KLDTransport* KLDClassicApplication::windowTransport()
{
    return window_ ? window_->printerConnection() : nullptr;
}

void KLDClassicApplication::setPrinterPublicName(const std::optional<std::string>& name)
{
    if (window_)
        window_->setPrinterPublicName(name);
}

void KLDClassicApplication::cancelDelayedStart()
{
    // Naming the request leaves a pending "terminate" from runTolvast in place; the form without a
    // name, used by the destructor, would drop that as well.
    appkit::CancelPreviousPerformRequests(this, "startupDelayedEvent");
}

// Ends the application whether or not the selector started; a failure only adds a message box
// first. The window is hidden at once, but it is destroyed later, because its own method may be
// further up the call stack.
void KLDClassicApplication::runTolvast()
{
    selectorStarted_ = environment_.startSelector && environment_.startSelector();
    if (!selectorStarted_) {
        QMessageBox box(QMessageBox::Critical, appkit::LocalizedString(QStringLiteral("NoRavikTitle")),
                        appkit::LocalizedString(QStringLiteral("NoRavikMsg")));
        box.exec();
    }
    // The window and the application end on the next pass: this may be the
    // window's own call.
    if (window_)
        window_->window()->hide();
    appkit::PerformAfterDelay(this, "terminate", 0, [this] {
        window_.reset();
        appkit::NSApplication& application = appkit::NSApplication::sharedApplication();
        // If an earlier quit request was answered with "later", it is still waiting and needs its
        // reply; otherwise a new request is started.
        if (application.isWaitingForTerminateReply())
            application.replyToApplicationShouldTerminate(true);
        else
            application.terminate();
    });
}

void KLDClassicApplication::replyToApplicationShouldTerminate(bool terminate)
{
    appkit::NSApplication::sharedApplication().replyToApplicationShouldTerminate(terminate);
}

void KLDClassicApplication::fillRecentMenuItems()
{
    recentMenu_->clear();
    // Each action keeps its own copy of the entry, since the list ends with the loop. One action
    // is added per entry, so the menu's action count, which processDefaultsChange passes on,
    // equals the number of printers shown.
    for (const KLDRecentPrinter& entry : recents_.menuEntries())
        appkit::AddMenuItem(recentMenu_.get(), QString::fromStdString(entry.name),
                            [this, entry] { controller_.connectToRecentPrinter(entry); });
}

void KLDClassicApplication::processDefaultsChange(const void* object, CFDictionaryRef userInfo)
{
    if (object == this || !userInfo)
        return;
    // When the window answers true the new mode is applied at once. On false nothing happens here,
    // and the outcome arrives through replyToAdvancedModeShouldChange.
    if (CFDictionaryContainsKey(userInfo, CFSTR("AdvancedMode")) && window_ && window_->advancedModeShouldChange())
        replyToAdvancedModeShouldChange(true);
    const void* count = CFDictionaryGetValue(userInfo, CFSTR("NumberOfRecents"));
    long long number = 0;
    // The tests run left to right, so number is used only after it has been read from a real
    // CFNumber.
    if (count && CFGetTypeID(count) == CFNumberGetTypeID() &&
        CFNumberGetValue(static_cast<CFNumberRef>(count), kCFNumberLongLongType, &number) &&
        recents_.menuNeedsRebuild(number, static_cast<std::size_t>(recentMenu_->actions().size())))
        fillRecentMenuItems();
}

void KLDClassicApplication::replyToAdvancedModeShouldChange(bool answer)
{
    if (answer) {
        if (window_)
            window_->reloadUserInterface();
        return;
    }
    // The user kept the unsaved changes: the mode goes back, and the
    // preferences' check box with it.
    const TRVCFOwner<CFPropertyListRef> stored(defaults_.copyObjectForKey(CFSTR("AdvancedMode")));
    const bool on = stored.get() && CFGetTypeID(stored.get()) == CFBooleanGetTypeID() &&
        CFBooleanGetValue(static_cast<CFBooleanRef>(stored.get()));
    CFBooleanRef back = on ? kCFBooleanFalse : kCFBooleanTrue;
    defaults_.setObject(back, CFSTR("AdvancedMode"));
    PostUserDefaultsDidChange(CFSTR("AdvancedMode"), back);
}

void KLDClassicApplication::utilityWindowWillClose()
{
    controller_.utilityWindowWillClose();
}

}  // namespace kldclassic

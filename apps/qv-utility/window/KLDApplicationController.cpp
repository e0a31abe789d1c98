/*
 * Drives the utility from its launch checks to its quit and owns the open windows. Once the checks
 * pass, the device selection starts and a timer later reopens the saved windows or one new window;
 * a request to open a device cancels that timer. windows_ owns each open window, while lastWindow_
 * is a bare pointer into that list and is cleared when its window closes. A closed window moves to
 * retiredWindows_ and is freed from the event loop. A quit stores the windows first, then closes
 * them one after another, each answer leading to the next close.
 */
#include "KLDApplicationController.h"

#include <AppKit/BundleResources.h>
#include <AppKit/CFQtString.h>
#include <AppKit/Menu.h>
#include <AppKit/NSAlert.h>
#include <AppKit/Sheet.h>
#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <KLDCommonLib/KLDConstants.h>
#include <KLDCommonLib/KLDDeviceDiscovery.h>
#include <KLDCommonLib/KLDFunctions.h>
#include <KLDCommonLib/KLDQueues.h>
#include <KLDCommonLib/KLDTransport.h>
#include <KLDTasks/KLDTaskController.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QRegularExpression>

#include <sys/statvfs.h>

#include <algorithm>
#include <string>

#include "KLDApplicationMenus.h"
#include "KLDConfig.h"
#include "KLDQueueDevices.h"
#include "KLDWindowLinks.h"
#include "KLDWindowSettings.h"

namespace kld::utility {

namespace {

// More saved windows than this are not reopened.
constexpr CFIndex kMaxRestoredWindows = 32;
// In bytes, compared with the free blocks of the root file system times their size; anything below
// stops the launch.
constexpr long long kMinimumFreeSize = 5'000'000;

// The owner releases the string at the end of its scope, so a temporary passed to a CF call lives
// until that statement ends.
TRVCFOwner<CFStringRef> CFText(const std::string& text)
{
    return TRVCFOwner<CFStringRef>(appkit::CreateCFString(QString::fromStdString(text)));
}

// A device record from a saved dictionary: its text values only.
KLDDeviceRecord RecordOf(CFDictionaryRef dictionary)
{
    KLDDeviceRecord record;
    // The cap of 64 bounds the loop alone. The two arrays below need room for the full count,
    // since CFDictionaryGetKeysAndValues writes every pair.
    const CFIndex count = std::min<CFIndex>(CFDictionaryGetCount(dictionary), 64);
    std::vector<const void*> keys(static_cast<std::size_t>(CFDictionaryGetCount(dictionary)));
    std::vector<const void*> values(keys.size());
    CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
    for (CFIndex i = 0; i < count; ++i) {
        // CFDictionary values can be of any type, so both types are checked before the casts to
        // CFStringRef; a number or a nested dictionary is skipped and the rest is kept.
        if (CFGetTypeID(keys[i]) != CFStringGetTypeID() || CFGetTypeID(values[i]) != CFStringGetTypeID())
            continue;
        record[appkit::ToQString(static_cast<CFStringRef>(keys[i])).toStdString()] =
            appkit::ToQString(static_cast<CFStringRef>(values[i])).toStdString();
    }
    return record;
}

// The caller owns the result and must release it. RecordOf reads such a dictionary back at the
// next launch.
CFDictionaryRef CreateDictionaryOf(const KLDDeviceRecord& record)
{
    CFMutableDictionaryRef dictionary =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    // The type callbacks make the dictionary retain keys and values, so the temporaries from
    // CFText may go right after the call.
    for (const auto& [key, value] : record)
        CFDictionarySetValue(dictionary, CFText(key), CFText(value));
    return dictionary;
}

// Answers null for an absent key as well as for a value of another type. The value is borrowed: it
// is valid while the dictionary holds it, and callers must not release it.
const void* SavedValueOf(CFDictionaryRef dictionary, CFStringRef key, CFTypeID type)
{
    const void* value = CFDictionaryGetValue(dictionary, key);
    return value && CFGetTypeID(value) == type ? value : nullptr;
}

// The count put in place of the format's integer conversion; the format
// comes from a string table and is never handed to printf.
QString WithCount(const QString& format, long count)
{
    QString text = format;
    // Matches %d, %i, %ld and %li. Only the first match is replaced: "%ld documents" with 3 gives
    // "3 documents", and a text without a conversion comes back unchanged.
    static const QRegularExpression conversion(QStringLiteral("%l?[di]"));
    const QRegularExpressionMatch match = conversion.match(text);
    if (match.hasMatch())
        text.replace(match.capturedStart(), match.capturedLength(), QString::number(count));
    return text;
}

// The observer is the controller passed as this in startDeviceSelection. It has to be unregistered
// before it is destroyed, or this cast would yield a dangling pointer.
void DeviceDataSourceDidAddDevice(CFNotificationCenterRef, void* observer, CFStringRef, const void*, CFDictionaryRef)
{
    static_cast<KLDApplicationController*>(observer)->deviceDataSourceDidAddDevice();
}

// Rebuilds the device from the record in the notification's user info. Without user info, without
// a dictionary under the key, or with a record that makes no device, the notification is ignored.
void QueueIsDeletedForDevice(CFNotificationCenterRef, void* observer, CFStringRef, const void*,
                             CFDictionaryRef userInfo)
{
    const void* record =
        userInfo ? CFDictionaryGetValue(userInfo, CFText(std::string(kKLDDeviceUserInfoKey))) : nullptr;
    if (!record || CFGetTypeID(record) != CFDictionaryGetTypeID())
        return;
    if (const std::optional<KLDDeviceInfo> device =
            KLDDeviceInfo::deviceInfoWithDictionary(RecordOf(static_cast<CFDictionaryRef>(record))))
        static_cast<KLDApplicationController*>(observer)->queueIsDeletedForDevice(*device);
}

}  // namespace

KLDDeviceSelectionHooks KLDSystemDeviceSelection(CFDictionaryRef configurations)
{
    // The hooks are copied and outlive the caller's reference, so the dictionary is retained here
    // and shared by the lambdas that capture it; the last copy to go releases it. A null
    // configuration is held as null.
    auto held = std::make_shared<TRVCFOwner<CFDictionaryRef>>(
        configurations ? static_cast<CFDictionaryRef>(CFRetain(configurations)) : nullptr);
    KLDDeviceSelectionHooks hooks;
    hooks.makeTransport = [](const KLDDeviceInfo& device) { return KLDTransport::transportWithDeviceInfo(device); };
    hooks.copyModelConfiguration = [held](const std::string& model) -> CFDictionaryRef {
        return held->get() ? KLDCopyConfigurationForPrinterModel(held->get(), model) : nullptr;
    };
    hooks.queueIDsForSystemURI = [](const std::string& uri) { return QueueIDsForSystemURI(uri); };
    // A device counts as present when a transport can be made for it and that transport returns a
    // device ID; a transport without an ID is not enough.
    hooks.probe = [](const KLDDeviceInfo& device) {
        std::shared_ptr<KLDTransport> transport = KLDTransport::transportWithDeviceInfo(device);
        return transport && transport->deviceIDString().has_value();
    };
    hooks.queueDevices = [held] { return KLDQueueDevicesServed(KLDSystemPrintQueues(), held->get()); };
    hooks.startDiscovery = [](std::function<void(const KLDDeviceInfo&)> found) -> std::shared_ptr<void> {
        // Returned as shared_ptr<void>, the handle still destroys the real type, so the discovery
        // object lives as long as someone holds the handle. Null tells the caller that it did not
        // start.
        auto discovery = std::make_shared<KLDDeviceDiscovery>(std::move(found));
        if (!discovery->start()) {
            KLDLog("The discovery of devices cannot start");
            return nullptr;
        }
        return discovery;
    };
    return hooks;
}

KLDApplicationEnvironment KLDSystemEnvironment()
{
    KLDApplicationEnvironment environment;
    environment.freeSize = [] {
        struct statvfs info {};
        // A failed query counts as no free space, so canLaunchApplication then refuses to launch.
        if (statvfs("/", &info) != 0)
            return 0LL;
        // f_bavail counts the blocks open to ordinary users, in units of f_frsize. With 4096-byte
        // units, 1220 blocks give 4,997,120 bytes and fall short of the minimum, while 1221 give
        // 5,001,216 and pass. The casts widen before multiplying.
        return static_cast<long long>(info.f_bavail) * static_cast<long long>(info.f_frsize);
    };
    // The program is Name.app/Contents/MacOS/program; outside a bundle its
    // own folder stands for the bundle's.
    QDir folder(QCoreApplication::applicationDirPath());
    // Three steps up lead to the folder that contains the bundle: /Apps/Name.app/Contents/MacOS
    // becomes Contents, then Name.app, then /Apps. The plug-in folder is looked for there, beside
    // the application.
    if (folder.path().endsWith(QStringLiteral(".app/Contents/MacOS"))) {
        folder.cdUp();
        folder.cdUp();
        folder.cdUp();
    }
    environment.applicationFolder = folder.path();
    // The title arrives already localized, because it may carry a count; the message and the
    // buttons arrive as keys and are looked up here. An empty key stays an empty text and is not
    // looked up.
    environment.runCriticalAlert = [](const KLDAlertTexts& texts) {
        auto text = [](const QString& key) {
            return key.isEmpty() ? QString() : appkit::LocalizedString(key, QStringLiteral("Localizable"));
        };
        appkit::NSAlert alert(texts.title, text(texts.message), text(texts.defaultButton), text(texts.alternateButton),
                              text(texts.otherButton));
        alert.setAlertStyle(appkit::NSCriticalAlertStyle);
        return alert.runModal();
    };
    // Unlike the critical alert, this one takes title and message as finished texts and shows them
    // as they are.
    environment.runAlertPanel = [](const KLDAlertTexts& texts) {
        appkit::NSAlert alert(texts.title, texts.message, {}, {});
        return alert.runModal();
    };
    environment.localizedString = [](const QString& key) {
        return appkit::LocalizedString(key, QStringLiteral("Localizable"));
    };
    environment.terminate = [] { appkit::NSApplication::sharedApplication().terminate(); };
    environment.replyToApplicationShouldTerminate = [](bool quit) {
        appkit::NSApplication::sharedApplication().replyToApplicationShouldTerminate(quit);
    };
    environment.defaults = &appkit::NSUserDefaults::standardUserDefaults();
    // The temporary owner releases its reference at the end of this statement; by then the hooks
    // have retained the dictionary themselves.
    environment.deviceSelection =
        KLDSystemDeviceSelection(TRVCFOwner<CFDictionaryRef>(KLDCopyModelConfigurations(nullptr)).get());
    environment.companions = KLDAppManagerWindowController::configFromBundle();
    return environment;
}

namespace {

// Lets the device selection use the controller's defaults unless its hooks bring their own.
KLDDeviceSelectionHooks SelectionHooks(const KLDApplicationEnvironment& environment)
{
    KLDDeviceSelectionHooks hooks = environment.deviceSelection;
    if (!hooks.defaults)
        hooks.defaults = environment.defaults;
    return hooks;
}

}  // namespace

// The preferences and the selection are built from environment_, so it must stay declared before
// them in the class. environment_.defaults must not be null, as it is dereferenced here.
KLDApplicationController::KLDApplicationController(KLDApplicationEnvironment environment)
    : environment_(std::move(environment)),
      preferences_(std::make_unique<KLDPreferencesController>(*environment_.defaults)),
      selection_(std::make_unique<KLDDeviceSelection>(SelectionHooks(environment_)))
{
    // Without a lookup function the keys themselves serve as texts, so later calls need no check
    // for an empty function.
    if (!environment_.localizedString)
        environment_.localizedString = [](const QString& key) { return key; };
    KLDDeviceListApplication::setShared(this);
}

// The order matters. Observers and timer go first so that no callback reaches a half-destroyed
// controller. The windows go while the selection still exists, and the smart groups manager goes
// before the source it points to, which in turn goes before the selection whose data source it was
// built on.
KLDApplicationController::~KLDApplicationController()
{
    CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), this);
    launchTimer_.invalidate();
    lastWindow_ = nullptr;
    windows_.clear();
    retiredWindows_.clear();
    appManager_.reset();
    // Another controller may have become the shared one since; its registration is left in place.
    if (KLDDeviceListApplication::shared() == this)
        KLDDeviceListApplication::setShared(nullptr);
    smartGroupsManager_.reset();
    smartGroupsSource_.reset();
    selection_.reset();
}

// Made on first use and kept until the controller is destroyed; the caller gets a borrowed
// pointer. The manager receives a bare pointer to its source, so the source has to outlive it.
KLDSmartGroupsManager* KLDApplicationController::smartGroupsManager()
{
    if (!smartGroupsManager_) {
        smartGroupsSource_ = std::make_unique<KLDDeviceListSmartGroupsSource>(selection_->dataSource());
        smartGroupsManager_ = std::make_unique<KLDSmartGroupsManager>(environment_.smartGroupsDomain);
        smartGroupsManager_->setDataSource(smartGroupsSource_.get());
    }
    return smartGroupsManager_.get();
}

// The argument is compared by address and not dereferenced, so a pointer to a window already gone
// just gives false.
bool KLDApplicationController::utilityWindowHasDevice(const void* windowController) const
{
    for (const auto& window : windows_)
        if (window.get() == windowController)
            return window->windowDevice().has_value();
    return false;
}

// Asks the connection of the window used last; with no such window, or none connected, there is no
// answer.
std::optional<std::string> KLDApplicationController::debugReportDeviceID() const
{
    if (!lastWindow_ || !lastWindow_->printerConnection())
        return std::nullopt;
    return lastWindow_->printerConnection()->deviceIDString();
}

// Checks the free space first, then the two plug-in folders. The first failure shows its alert and
// ends the check, so the user sees one alert at most.
bool KLDApplicationController::canLaunchApplication()
{
    const QString ok = QStringLiteral("DeviceOKButtonTitle");
    if (environment_.freeSize() < kMinimumFreeSize) {
        environment_.runCriticalAlert(
            {environment_.localizedString("NotEnoughSpaceTitle"), "NotEnoughSpaceMsg", ok, {}, {}});
        return false;
    }
    const QDir plugins(QDir(environment_.applicationFolder).filePath(QStringLiteral("TRVPU Plugins")));
    // Each package must be a directory; a plain file of that name counts as missing.
    for (const char* package : {"DMF.transport", "DMF.discovery"}) {
        if (!QFileInfo(plugins.filePath(QString::fromLatin1(package))).isDir()) {
            environment_.runCriticalAlert(
                {environment_.localizedString("NoComponentsTitle"), "NoUtilityMessage", ok, {}, {}});
            return false;
        }
    }
    return true;
}

void KLDApplicationController::applicationWillFinishLaunching()
{
    if (!canLaunchApplication()) {
        // Nothing of this run is saved over the last one's.
        launchFailed_ = true;
        // launchFailed_ must be set before this call, because applicationShouldTerminate reads it
        // to quit at once without storing windows.
        environment_.terminate();
        return;
    }
    if (environment_.startEventListener)
        environment_.startEventListener();
    startDeviceSelection();
}

void KLDApplicationController::startDeviceSelection()
{
    // A second run would register the observers again, and each notification would then be handled
    // twice.
    if (selection_->isStarted())
        return;
    CFNotificationCenterRef center = CFNotificationCenterGetLocalCenter();
    // Null as the object accepts this notification from any sender, while the one below is limited
    // to this selection's data source. Both are registered before the selection starts, so devices
    // added during the start are reported too.
    CFNotificationCenterAddObserver(center, this, QueueIsDeletedForDevice,
                                    CFText(std::string(kKLDQueueIsDeletedForDeviceNotification)), nullptr,
                                    CFNotificationSuspensionBehaviorDeliverImmediately);
    CFNotificationCenterAddObserver(center, this, DeviceDataSourceDidAddDevice,
                                    CFText(std::string(kKLDDeviceDataSourceDidAddDeviceNotification)),
                                    &selection_->dataSource(), CFNotificationSuspensionBehaviorDeliverImmediately);
    selection_->startSelectionWithParameters();
}

void KLDApplicationController::deviceDataSourceDidAddDevice()
{
    if (lastWindow_)
        lastWindow_->activateWindow();
}

// A device still shown in a window stays in the list even though its queue is gone; otherwise it
// is removed.
void KLDApplicationController::queueIsDeletedForDevice(const KLDDeviceInfo& device)
{
    for (const auto& window : windows_)
        if (window->windowDevice() && window->windowDevice()->isEqual(device))
            return;
    selection_->dataSource().removeDevices({device});
}

void KLDApplicationController::applicationDidFinishLaunching()
{
    if (launchFailed_)
        return;
    if (environment_.startDebugListener)
        environment_.startDebugListener();
    // A request to open a device may have made a window already. Then the last session is not
    // restored.
    if (!windows_.empty())
        return;
    // The delay leaves time for such a request to arrive; queryToLaunchUtility cancels the timer,
    // so the saved windows do not open as well.
    launchTimer_.schedule(environment_.restoreDelay, false, [this] { launchTimerCallback(); });
}

// Reopens the saved windows when the preference asks for the last session. In the other cases, or
// when no window could be reopened, it opens one window with the last used settings and selects
// the device if there is exactly one.
void KLDApplicationController::launchTimerCallback()
{
    launchTimer_.invalidate();
    appkit::NSUserDefaults& defaults = *environment_.defaults;
    TRVCFOwner<CFPropertyListRef> action(defaults.copyObjectForKey(CFSTR("postLaunchAction")));
    const bool lastSession =
        action && CFGetTypeID(action) == CFStringGetTypeID() && CFEqual(action, CFSTR("openLastSession"));
    if (lastSession) {
        TRVCFOwner<CFPropertyListRef> saved(defaults.copyObjectForKey(CFSTR("openedWindows4")));
        // Stays the number of saved entries, not of reopened windows. With 40 saved, the loop
        // tries the first 32 and the log names both numbers.
        CFIndex count = 0;
        if (saved && CFGetTypeID(saved) == CFArrayGetTypeID()) {
            auto entries = static_cast<CFArrayRef>(saved.get());
            count = CFArrayGetCount(entries);
            if (count > kMaxRestoredWindows)
                KLDLog("Only the first %ld of %ld saved windows are reopened", static_cast<long>(kMaxRestoredWindows),
                       static_cast<long>(count));
            for (CFIndex i = 0; i < std::min(count, kMaxRestoredWindows); ++i) {
                const void* entry = CFArrayGetValueAtIndex(entries, i);
                // The saved list comes from the preferences and may hold anything, so each level
                // is checked for its type before it is cast.
                const void* record = entry && CFGetTypeID(entry) == CFDictionaryGetTypeID()
                    ? SavedValueOf(static_cast<CFDictionaryRef>(entry), CFSTR("windowDevice"), CFDictionaryGetTypeID())
                    : nullptr;
                const std::optional<KLDDeviceInfo> device = record
                    ? KLDDeviceInfo::deviceInfoWithDictionary(RecordOf(static_cast<CFDictionaryRef>(record)))
                    : std::nullopt;
                if (!device) {
                    KLDLog("A saved window without a device is not reopened");
                    continue;
                }
                // A saved device that the selection does not list now gets no window, even though
                // its record is readable.
                if (!deviceSelectionDevice(*device)) {
                    KLDLog("Device not found in the device selection: %s", device->uri().c_str());
                    continue;
                }
                auto dictionary = static_cast<CFDictionaryRef>(entry);
                // Both values are borrowed from the saved list, which its owner keeps alive until
                // the end of this block. Either may be null: missing settings fall back to the
                // last window's, and a missing group becomes an empty name.
                auto settings = static_cast<CFDictionaryRef>(
                    SavedValueOf(dictionary, CFSTR("windowSettings"), CFDictionaryGetTypeID()));
                auto group = static_cast<CFStringRef>(
                    SavedValueOf(dictionary, CFSTR("windowDeviceSmartGroup"), CFStringGetTypeID()));
                KLDUtilityWindowController* window = runUtilityWindowWithSettings(settings);
                window->startSelectingDevice(*device, {}, group ? appkit::ToQString(group).toStdString() : "");
            }
        } else if (saved) {
            KLDLog("The saved windows (openedWindows4) are no list; none reopened");
        }
        // One reopened window is enough: with three saved and two devices missing, no extra window
        // appears. If all three are missing, the code goes on to open a new one.
        if (count > 0 && !windows_.empty())
            return;
    }
    runUtilityWindowWithSettings(nullptr);
    selectDeviceInActiveUtilityWindowIfNeeded();
}

// Brings a window to the front or makes one, then selects the device in it, adding the device to
// the list if it is not there yet. An AppleTalk device is refused after the window is shown, so
// the user still sees the utility.
void KLDApplicationController::queryToLaunchUtility(const KLDDeviceInfo& device, const KLDLaunchOptions& options)
{
    launchTimer_.invalidate();
    if (!windows_.empty() && lastWindow_)
        lastWindow_->activateWindow();
    else if (!windows_.empty())
        windows_.back()->activateWindow();
    else
        runUtilityWindowWithSettings(nullptr);
    if (device.connectionType() == KLDDeviceInfo::kAppleTalk) {
        KLDLog("Can't launch AppleTalk device: %s", device.uri().c_str());
        return;
    }
    std::optional<KLDDeviceInfo> found = deviceSelectionDevice(device);
    if (!found) {
        // The list may be sorted: the added device is found by its URI.
        selection_->dataSource().addDevices({device});
        found = deviceSelectionDevice(device);
    }
    // Each branch above leaves at least one window in the list, so back() is valid here.
    KLDUtilityWindowController* window = lastWindow_ ? lastWindow_ : windows_.back().get();
    if (found && window)
        window->startSelectingDevice(*KLDDeviceInfo::deviceInfoWithDictionary(found->infoDictionary()), options);
}

// Activates the last used window or else the newest one. With no window and the launch timer still
// pending nothing is opened, because the timer will open one itself; a second window would appear
// otherwise.
void KLDApplicationController::queryToReopenApplication()
{
    KLDUtilityWindowController* window = lastWindow_;
    if (!window && !windows_.empty())
        window = windows_.back().get();
    if (window)
        window->activateWindow();
    else if (!launchTimer_.isValid())
        runUtilityWindowWithSettings(nullptr);
}

KLDUtilityWindowController* KLDApplicationController::createUtilityWindowWithSettings(CFDictionaryRef settings)
{
    // Declared outside the block because settings may point into it; it has to live until
    // applySettings has run. If nothing usable is stored, settings stays null.
    TRVCFOwner<CFPropertyListRef> last;
    if (!settings) {
        last = TRVCFOwner<CFPropertyListRef>(environment_.defaults->copyObjectForKey(CFSTR("lastWindowSettings")));
        if (last && CFGetTypeID(last) == CFDictionaryGetTypeID())
            settings = static_cast<CFDictionaryRef>(last.get());
    }
    KLDUtilityWindowController* window = KLDUtilityWindowController::create(this, environment_.controllersSchema);
    window->settings().applySettings(settings);
    // The first window looks for the companion applications; each window
    // then offers their palette.
    if (!appManagerLooked_) {
        // Set before the search and whatever its result, so an absent companion is not searched
        // for again with each window.
        appManagerLooked_ = true;
        if (environment_.companions)
            appManager_ = KLDAppManagerWindowController::make(
                *environment_.companions, [this] { environment_.terminate(); }, environment_.companionAlert);
    }
    if (appManager_ && window->toolbar())
        window->toolbar()->insertItem(QStringLiteral("AppManager"), environment_.localizedString("AppManager"), {},
                                      [this] { appManager_->showAppManagerPalette(); });
    // From here windows_ owns the window; the returned pointer is borrowed.
    windows_.emplace_back(window);
    return window;
}

KLDUtilityWindowController* KLDApplicationController::runUtilityWindowWithSettings(CFDictionaryRef settings)
{
    KLDUtilityWindowController* window = createUtilityWindowWithSettings(settings);
    window->activateWindow();
    lastWindow_ = window;
    return window;
}

// Stores the closing window's settings as the start values of the next new window, then takes it
// off the list without destroying it yet.
void KLDApplicationController::deleteUtilityWindow(KLDUtilityWindowController* window)
{
    TRVCFOwner<CFDictionaryRef> settings(window->settings().copySettingDictionary());
    environment_.defaults->setObject(settings, CFSTR("lastWindowSettings"));
    if (lastWindow_ == window)
        lastWindow_ = nullptr;
    // The window's controller, its controllers and tasks go once the
    // current call is over: the close may come from inside a task's own
    // call (its settings applied for the quit).
    const auto listed =
        std::find_if(windows_.begin(), windows_.end(), [&](const auto& entry) { return entry.get() == window; });
    // A window already retired is no longer listed, so a second call for it stops here.
    if (listed == windows_.end())
        return;
    // The ownership has to move out before the erase, which would destroy the window on the spot.
    retiredWindows_.push_back(std::move(*listed));
    windows_.erase(listed);
    // One queued call clears the whole list, so only the first retired window posts it: if A and B
    // close within the same call, A posts, B finds two entries, and both are freed together. Qt
    // drops the call if the retirement_ object is destroyed first.
    if (retiredWindows_.size() == 1)
        QMetaObject::invokeMethod(
            retirement_.get(), [this] { retiredWindows_.clear(); }, Qt::QueuedConnection);
}

// Answers with a copy of the list's own entry for the device, or nothing when the list has none.
std::optional<KLDDeviceInfo> KLDApplicationController::deviceSelectionDevice(const KLDDeviceInfo& device) const
{
    const std::optional<std::size_t> index = selection_->dataSource().indexOfDevice(device);
    if (!index)
        return std::nullopt;
    return selection_->dataSource().deviceAtIndex(*index);
}

// With no device there is nothing to select, and with two or more the choice is the user's.
void KLDApplicationController::selectDeviceInActiveUtilityWindowIfNeeded()
{
    if (selection_->dataSource().deviceCount() != 1 || !lastWindow_)
        return;
    lastWindow_->startSelectingDevice(
        *KLDDeviceInfo::deviceInfoWithDictionary(selection_->dataSource().deviceAtIndex(0).infoDictionary()));
}

// Falls back to the critical alert when no plain panel is set. The button texts are left empty.
void KLDApplicationController::runAlertPanel(const QString& title, const QString& message)
{
    const KLDAlertTexts texts{title, message, {}, {}, {}};
    if (environment_.runAlertPanel)
        environment_.runAlertPanel(texts);
    else if (environment_.runCriticalAlert)
        environment_.runCriticalAlert(texts);
}

// The window object is still valid when this returns, as its deletion waits for the event loop.
void KLDApplicationController::utilityWindowWillClose(KLDUtilityWindowController* window)
{
    if (lastWindow_ == window)
        lastWindow_ = nullptr;
    deleteUtilityWindow(window);
}

void KLDApplicationController::utilityWindowDidBecomeKey(KLDUtilityWindowController* window)
{
    if (!windows_.empty())
        lastWindow_ = window;
}

// Writes the entries that launchTimerCallback reads, under the same keys. A window without a
// device is left out, and with none to save an empty list replaces the earlier one, so old windows
// do not come back.
void KLDApplicationController::saveOpenedWindows()
{
    TRVCFOwner<CFMutableArrayRef> opened(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    for (const auto& window : windows_) {
        if (!window->windowDevice())
            continue;
        TRVCFOwner<CFMutableDictionaryRef> entry(
            CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        TRVCFOwner<CFDictionaryRef> settings(window->settings().copySettingDictionary());
        TRVCFOwner<CFDictionaryRef> device(CreateDictionaryOf(window->windowDevice()->infoDictionary()));
        CFDictionarySetValue(entry, CFSTR("windowSettings"), settings);
        CFDictionarySetValue(entry, CFSTR("windowDevice"), device);
        if (!window->smartGroupName().empty())
            CFDictionarySetValue(entry, CFSTR("windowDeviceSmartGroup"), CFText(window->smartGroupName()));
        // The array retains the entry, so the owner may release its reference at the end of the
        // pass.
        CFArrayAppendValue(opened, entry);
    }
    environment_.defaults->setObject(opened, CFSTR("openedWindows4"));
}

// Quits at once when no task has changes, cancels when a companion change is pending or a task is
// busy, and otherwise answers later, once the windows have been closed one by one.
appkit::NSApplicationTerminateReply KLDApplicationController::applicationShouldTerminate()
{
    if (launchFailed_)
        return appkit::NSTerminateNow;
    // Pending companion changes are asked about first; the answer quits
    // again or stays.
    if (appManager_ && !appManager_->isTerminationAllowed())
        return appkit::NSTerminateCancel;
    // Stored while all windows are still listed; the closing below empties the list, and saving
    // afterwards would lose them.
    saveOpenedWindows();
    if (!windows_.empty()) {
        TRVCFOwner<CFDictionaryRef> settings(windows_.back()->settings().copySettingDictionary());
        environment_.defaults->setObject(settings, CFSTR("lastWindowSettings"));
    }
    long changed = 0;
    for (const auto& window : windows_) {
        KLDTaskController* task = window->currentTask();
        // One busy task in any window stops the quit before the user is asked about changes.
        if (task && task->isBusy())
            return appkit::NSTerminateCancel;
        if (task && task->isChanged())
            ++changed;
    }
    if (changed == 0)
        return appkit::NSTerminateNow;
    // A single changed window skips this question and goes straight to the closing. With more, the
    // alternate button quits without closing them one by one, the other button cancels, and the
    // default goes on below.
    if (changed > 1) {
        const QString title = WithCount(environment_.localizedString("MultipleAskSaveChangesAlertTitle"), changed);
        const int answer = environment_.runCriticalAlert(
            {title, "MultipleAskSaveChangesAlertMsg", "MultipleAskSaveChangesReviewButtonTitle",
             "MultipleAskSaveChangesDiscardButtonTitle", "kCheckChangesAlertCancelButtonTitleKey"});
        if (answer == appkit::NSAlertAlternateReturn)
            return appkit::NSTerminateNow;
        if (answer == appkit::NSAlertOtherReturn)
            return appkit::NSTerminateCancel;
    }
    // Queued so that this method returns NSTerminateLater first; the reply would otherwise come
    // before the application is waiting for it.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [this] { reviewChangedDocumentsAndClose(); }, Qt::QueuedConnection);
    return appkit::NSTerminateLater;
}

// Smart groups are stored only if their manager was ever made. The observers go before the
// selection stops, and the defaults are synchronized last to include what was written before.
void KLDApplicationController::applicationWillTerminate()
{
    if (smartGroupsManager_ && !smartGroupsManager_->serializeSmartGroups())
        KLDLog("The smart groups could not be stored");
    CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), this);
    selection_->stopSelection();
    environment_.defaults->synchronize();
}

// Closes the newest window and waits for its answer in replyToPerformTerminate, which calls back
// here for the next one. Unchanged windows are closed as well. A closed window must have left
// windows_ before it answers, or it would be asked again.
void KLDApplicationController::reviewChangedDocumentsAndClose()
{
    if (windows_.empty()) {
        environment_.replyToApplicationShouldTerminate(true);
        return;
    }
    windows_.back()->performCloseAndTerminate();
}

// A refusal ends the round and abandons the quit; the windows closed until then stay closed.
void KLDApplicationController::replyToPerformTerminate(bool closed)
{
    if (closed)
        reviewChangedDocumentsAndClose();
    else
        environment_.replyToApplicationShouldTerminate(false);
}

}  // namespace kld::utility

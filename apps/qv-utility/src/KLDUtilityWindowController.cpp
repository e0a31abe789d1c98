/*
 * Runs one utility window: it selects a device, holds the connection to it and tells the panes
 * through local notifications. A selection from startSelectingDevice waits in a queue for its
 * postponed action, then goes to the launcher, which calls back to connect the device and to
 * report the result. A lost connection leads to a sheet and, if the user wants it, to a reconnect
 * on a worker that reports through mainThread_. The device, transport, connection and model
 * configuration are set together in selectDevice; reset clears the first three and leaves the
 * configuration.
 */
#include "KLDUtilityWindowController.h"

#include <AppKit/BundleResources.h>
#include <AppKit/CFQtString.h>
#include <AppKit/DelayedPerform.h>
#include <AppKit/Geometry.h>
#include <AppKit/Menu.h>
#include <AppKit/NSAlert.h>
#include <AppKit/NSWorkspace.h>
#include <AppKit/Sheet.h>
#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFString.h>

#include <KLDCommonLib/KLDConstants.h>
#include <KLDCommonLib/KLDFunctions.h>
#include <objcruntime/Invocation.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMenuBar>
#include <QPixmap>
#include <QShowEvent>
#include <QTimer>

#include <CFOwner.h>
#include <algorithm>

#include "KLDConnectWindowController.h"
#include "KLDDeviceSelectionViewObserver.h"
#include "KLDConnectionNumber.h"
#include "KLDControllerTree.h"
#include "KLDDeviceSelection.h"
#include "KLDMainHostController.h"
#include "KLDMainThreadInbox.h"
#include "KLDTaskController.h"
#include "KLDWebLinks.h"
#include "KLDWindowPlacement.h"

// A modifier pressed or let go changes the flags; it is no key typed.
static bool IsModifierKey(int key)
{
    return key == Qt::Key_Alt || key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta ||
        key == Qt::Key_AltGr;
}

// The window tells its controller when it closes or becomes key.
class KLDUtilityWindow : public QMainWindow {
public:
    explicit KLDUtilityWindow(KLDUtilityWindowController* controller) : controller_(controller)
    {
        // The window object stays after it closes; the controller's destructor deletes it.
        setAttribute(Qt::WA_DeleteOnClose, false);
    }

protected:
    // The user's close quits the application once the window's controllers
    // allow it; the window closes itself when the quit reviews it.
    void closeEvent(QCloseEvent* event) override
    {
        // closeAndTerminate sets closing_ just before it calls close(). Until then a close is
        // refused here and turned into a postponed request to quit.
        if (!controller_->closing_) {
            event->ignore();
            controller_->windowShouldClose();
            return;
        }
        QMainWindow::closeEvent(event);
        // The owner hears of the close only once it has been accepted.
        if (event->isAccepted() && controller_->owner_)
            controller_->owner_->utilityWindowWillClose(controller_);
    }
    void changeEvent(QEvent* event) override
    {
        QMainWindow::changeEvent(event);
        // This event comes both when the window gains and when it loses activation; isActiveWindow
        // picks out the gain.
        if (event->type() == QEvent::ActivationChange && isActiveWindow() && controller_->owner_)
            controller_->owner_->utilityWindowDidBecomeKey(controller_);
    }
    // A frame placed before the window manager decorated the window is
    // placed again once the decoration is known (the window manager tells
    // it some time after the window shows).
    void showEvent(QShowEvent* event) override
    {
        QMainWindow::showEvent(event);
        // How long the window manager takes is not known, so there are four tries. The timers are
        // tied to this window and do not fire after it is deleted. Once the position has been
        // applied, later tries just keep the window on screen.
        for (int ms : {50, 200, 500, 1000})
            QTimer::singleShot(ms, this, [this] { placeAgain(); });
    }
    void placeAgain()
    {
        // The two geometries differ once the decoration is known; until then the position is kept
        // for a later try. It is cleared before the move, so it is applied once and does not undo
        // a move the user makes afterwards.
        if (controller_->pendingTopLeft_ && isVisible() && frameGeometry() != geometry()) {
            const appkit::Point topLeft = *controller_->pendingTopLeft_;
            controller_->pendingTopLeft_.reset();
            appkit::SetFrameTopLeftPoint(this, topLeft);
        }
        if (isVisible())
            KLDKeepWindowOnScreen(this);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (IsModifierKey(event->key())) {
            controller_->flagsChanged(event->modifiers());
        } else {
            // For keys from space to tilde the text is replaced by the key code in lower case, so
            // Alt+U gives "u" even where the layout composes another character. Other keys keep
            // the event's text.
            QString characters = event->text();
            // The key's own character, not what a modifier made of it.
            if (event->key() >= Qt::Key_Space && event->key() <= Qt::Key_AsciiTilde)
                characters = QChar(event->key()).toLower();
            // Qt counts the timestamp in milliseconds and keyDown compares seconds, so 2500
            // becomes 2.5.
            controller_->keyDown({event->modifiers(), characters, static_cast<double>(event->timestamp()) / 1000.0});
        }
        QMainWindow::keyPressEvent(event);
    }
    void keyReleaseEvent(QKeyEvent* event) override
    {
        if (IsModifierKey(event->key()))
            controller_->flagsChanged(event->modifiers());
        QMainWindow::keyReleaseEvent(event);
    }

private:
    KLDUtilityWindowController* controller_;
};

namespace {

// The postponed actions name these methods by selector. A name changed here must also change where
// performPostponedAction is called and where couldNotPerformPostponedAction compares it.
OBJC_REGISTER_CLASS(
    gKLDUtilityWindowController,
    {"KLDUtilityWindowController",
     nullptr,
     []() -> objc::Object* { return new KLDUtilityWindowController; },
     {},
     {objc::Method<&KLDUtilityWindowController::closeAndTerminate>("closeAndTerminate:"),
      objc::Method<&KLDUtilityWindowController::performSelectTaskNotification>("performSelectTaskNotification:"),
      objc::Method<&KLDUtilityWindowController::performCloseWindow>("performCloseWindow:"),
      objc::Method<&KLDUtilityWindowController::performSelectDeviceWithParameters>(
          "performSelectDeviceWithParameters:")}});

constexpr int kInitialContentWidth = 241 + 1 + 554;
constexpr int kInitialContentHeight = 480;

// A sheet ended by the window itself, not by a button.
constexpr int kSheetEndedByWindow = -1000;
// Measured from the first key of a sequence, not from the one before; see keyDown.
constexpr double kUnhideSequenceSeconds = 3.0;

QString Localized(const char* key)
{
    return appkit::LocalizedString(QString::fromLatin1(key), QStringLiteral("Localizable"));
}

// The format's object conversion replaced by `value`; the format comes
// from a string table and is never handed to printf.
QString WithObject(const QString& format, const QString& value)
{
    QString text = format;
    // Just the first "%@" is replaced, and a format without one comes back unchanged. "Connect to
    // %@" with "Lab" gives "Connect to Lab".
    const qsizetype at = text.indexOf(QStringLiteral("%@"));
    if (at >= 0)
        text.replace(at, 2, value);
    return text;
}

QString BundleName()
{
    return appkit::ApplicationName();
}

// A device without a name is shown by its address.
QString DeviceName(const KLDDeviceInfo& device)
{
    return QString::fromStdString(device.name().empty() ? device.uri() : device.name());
}

// The returned owner holds the only reference made here. A temporary lives to the end of the full
// expression, which is long enough for a CF container with the standard callbacks to retain the
// string.
__CFOwner<CFStringRef> CFText(std::string_view text)
{
    return __CFOwner<CFStringRef>(
        appkit::CreateCFString(QString::fromUtf8(text.data(), static_cast<int>(text.size()))));
}

__CFOwner<CFDictionaryRef> DictionaryOf(const KLDDeviceRecord& record)
{
    __CFOwner<CFMutableDictionaryRef> dictionary(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    for (const auto& [key, value] : record)
        CFDictionarySetValue(dictionary, CFText(key), CFText(value));
    // The mutable owner releases its reference on return, so the extra retain gives the returned
    // owner one of its own.
    return __CFOwner<CFDictionaryRef>(static_cast<CFDictionaryRef>(CFRetain(dictionary.get())));
}

// The launch options as the tasks pane reads them: the action and its
// arguments, each only when given.
__CFOwner<CFDictionaryRef> LaunchOptionsDictionary(const KLDLaunchOptions& options)
{
    __CFOwner<CFMutableDictionaryRef> dictionary(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    if (options.action)
        CFDictionarySetValue(dictionary, CFText(kKLDLaunchOptionActionKey), CFText(*options.action));
    // An argument list that was given but is empty is stored as an empty array; one that was not
    // given leaves the key out.
    if (options.actionArguments) {
        __CFOwner<CFMutableArrayRef> arguments(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
        for (const std::string& argument : *options.actionArguments)
            CFArrayAppendValue(arguments, CFText(argument));
        CFDictionarySetValue(dictionary, CFText(kKLDLaunchOptionActionArgumentsKey), arguments);
    }
    return __CFOwner<CFDictionaryRef>(static_cast<CFDictionaryRef>(CFRetain(dictionary.get())));
}

// This and the callbacks below get back the pointer that setUp registered as observer. It went in
// as a KLDUtilityWindowController pointer, so it must be cast back to that same type.
void DeviceIsUnreachable(CFNotificationCenterRef, void* observer, CFStringRef, const void*, CFDictionaryRef)
{
    static_cast<KLDUtilityWindowController*>(observer)->printerDidBecomeUnavailable();
}

// A device record of a notification's user info, or none.
std::optional<KLDDeviceInfo> DeviceOfUserInfo(CFDictionaryRef userInfo)
{
    const void* record = userInfo ? CFDictionaryGetValue(userInfo, CFText(kKLDDeviceUserInfoKey)) : nullptr;
    if (!record || CFGetTypeID(record) != CFDictionaryGetTypeID())
        return std::nullopt;
    auto dictionary = static_cast<CFDictionaryRef>(record);
    KLDDeviceRecord values;
    const CFIndex count = CFDictionaryGetCount(dictionary);
    // The arrays must have room for the whole dictionary, as CFDictionaryGetKeysAndValues writes
    // every entry.
    std::vector<const void*> keys(static_cast<std::size_t>(count)), objects(static_cast<std::size_t>(count));
    CFDictionaryGetKeysAndValues(dictionary, keys.data(), objects.data());
    // At most 64 entries are read, and an entry whose key or value is not a string is skipped.
    for (CFIndex i = 0; i < std::min<CFIndex>(count, 64); ++i)
        if (CFGetTypeID(keys[i]) == CFStringGetTypeID() && CFGetTypeID(objects[i]) == CFStringGetTypeID())
            values[appkit::ToQString(static_cast<CFStringRef>(keys[i])).toStdString()] =
                appkit::ToQString(static_cast<CFStringRef>(objects[i])).toStdString();
    return KLDDeviceInfo::deviceInfoWithDictionary(values);
}

void DeviceUriChanged(CFNotificationCenterRef, void* observer, CFStringRef, const void*, CFDictionaryRef userInfo)
{
    const void* uri = userInfo ? CFDictionaryGetValue(userInfo, CFText(kKLDNewUriKey)) : nullptr;
    // A missing or non-string address is passed on as none rather than dropped, because
    // deviceUriChanged cancels the waiting alert even then.
    static_cast<KLDUtilityWindowController*>(observer)->deviceUriChanged(
        uri && CFGetTypeID(uri) == CFStringGetTypeID()
            ? std::optional<std::string>(appkit::ToQString(static_cast<CFStringRef>(uri)).toStdString())
            : std::nullopt);
}

void QueueIsCreatedForDevice(CFNotificationCenterRef, void* observer, CFStringRef, const void*,
                             CFDictionaryRef userInfo)
{
    if (const std::optional<KLDDeviceInfo> device = DeviceOfUserInfo(userInfo))
        static_cast<KLDUtilityWindowController*>(observer)->queueIsCreatedForDevice(*device);
}

void IncompatibleTasksFound(CFNotificationCenterRef, void* observer, CFStringRef, const void* object, CFDictionaryRef)
{
    static_cast<KLDUtilityWindowController*>(observer)->incompatibleTasksFound(object);
}

const CFStringRef kInvocationSelectorKey = CFSTR("kInvocationSelectorKey");
const CFStringRef kInvocationArgumentsKey = CFSTR("kInvocationArgumentsKey");

// An "actionsMap" invocation: its selector, its arguments, then the
// event's. More arguments than any call takes are not kept (the call is
// refused when it is made).
std::shared_ptr<objc::Invocation> MakeInvocation(CFDictionaryRef description, const std::vector<std::string>& extra)
{
    const void* selector = CFDictionaryGetValue(description, kInvocationSelectorKey);
    if (!selector || CFGetTypeID(selector) != CFStringGetTypeID()) {
        KLDLog("An actionsMap invocation without a selector is left out");
        return nullptr;
    }
    auto invocation = std::make_shared<objc::Invocation>(
        objc::sel_registerName(appkit::ToQString(static_cast<CFStringRef>(selector)).toUtf8().constData()));
    // One argument past the limit is kept on purpose. Cutting the list at the limit itself would
    // make a call with too many arguments look like a valid one.
    const std::size_t most = objc::Invocation::kMaxArguments + 1;
    const void* arguments = CFDictionaryGetValue(description, kInvocationArgumentsKey);
    if (arguments && CFGetTypeID(arguments) == CFArrayGetTypeID()) {
        auto list = static_cast<CFArrayRef>(arguments);
        for (CFIndex i = 0; i < CFArrayGetCount(list) && invocation->argumentCount() < most; ++i)
            invocation->addValue(CFArrayGetValueAtIndex(list, i));
    }
    // The event's arguments follow those of the map: "a" in the map and "b" from the event give a,
    // b.
    for (const std::string& argument : extra) {
        if (invocation->argumentCount() >= most)
            break;
        __CFOwner<CFStringRef> value(appkit::CreateCFString(QString::fromStdString(argument)));
        invocation->addValue(value);
    }
    return invocation;
}

__CFOwner<CFStringRef> WindowSettingsKey(const std::string& text)
{
    return __CFOwner<CFStringRef>(appkit::CreateCFString(QString::fromStdString(text)));
}

}  // namespace

// The registered factory takes no arguments, so the owner and the schema come in through setUp. It
// has to run before the other methods, which use the window_ and toolbar_ it creates.
KLDUtilityWindowController* KLDUtilityWindowController::create(KLDUtilityWindowOwner* owner, CFDictionaryRef schema)
{
    auto* controller =
        static_cast<KLDUtilityWindowController*>(objc::class_createInstance(gKLDUtilityWindowController));
    controller->setUp(owner, schema);
    return controller;
}

void KLDUtilityWindowController::setUp(KLDUtilityWindowOwner* owner, CFDictionaryRef schema)
{
    owner_ = owner;
    window_ = new KLDUtilityWindow(this);
    toolbar_ = new appkit::NSToolbar("UtilityWindowToolbar", window_);
    window_->addToolBar(toolbar_);
    auto* content = new QWidget(window_);
    window_->setCentralWidget(content);
    // The window as built: the devices pane beside a tasks pane of the
    // narrowest list of tasks.
    window_->resize(kInitialContentWidth, kInitialContentHeight);
    window_->setWindowTitle(BundleName());
    if (schema) {
        // KLDInstallRootController takes an array of descriptions, so the single schema is wrapped
        // in one. Without a schema root_ stays empty, which is why its uses check it first.
        const void* element = schema;
        __CFOwner<CFArrayRef> descriptions(CFArrayCreate(nullptr, &element, 1, &kCFTypeArrayCallBacks));
        root_.reset(KLDInstallRootController(descriptions, content, this));
    }
    if (root_)
        root_->toolbarItemForItemIdentifier(QStringLiteral("Devices"), toolbar_, 0);
    // The application's Devices and View menus, filled as they show.
    devicesMenu_ = window_->menuBar()->addMenu(Localized("DevicesMenuTitle"));
    viewMenu_ = window_->menuBar()->addMenu(Localized("ViewMenuTitle"));
    QObject::connect(devicesMenu_, &QMenu::aboutToShow, devicesMenu_, [this] {
        if (owner_)
            owner_->setupItemsInDevicesMenu(devicesMenu_);
    });
    QObject::connect(viewMenu_, &QMenu::aboutToShow, viewMenu_, [this] {
        if (owner_)
            owner_->setupItemsInViewMenu(viewMenu_);
    });
    if (owner_)
        owner_->installApplicationMenus(window_->menuBar());
    supportLinks_ = KLDSupportLinksManager(owner ? owner->supportLinks() : nullptr);
    // Reads supportLinks_, set just above, and places its items before a search item already in
    // the toolbar, so it comes after the root's toolbar call.
    createLinkItems();
    actions_ = std::make_unique<KLDPostponedActionManager>(this, this);
    // Tells the launcher whether a model has a configuration. The copy is made just to see that it
    // exists and is released when the lambda returns; without an owner or a device selection the
    // answer is false.
    launcher_ = KLDUtilityLauncher([this](const std::string& model) {
        KLDDeviceSelection* selection = owner_ ? owner_->deviceSelection() : nullptr;
        __CFOwner<CFDictionaryRef> configuration(selection ? selection->copyConfigurationForPrinterModel(model)
                                                           : nullptr);
        return configuration.get() != nullptr;
    });
    launcher_.setDelegate(this);
    mainThread_ = std::make_unique<KLDMainThreadInbox>();
    // The first two observers name this as the sender, so they hear notices posted for this window
    // alone. The other two accept a notice from any sender, and their handlers compare the device
    // or the connection with the window's own.
    CFNotificationCenterRef center = CFNotificationCenterGetLocalCenter();
    CFNotificationCenterAddObserver(center, this, DeviceIsUnreachable, CFText(kKLDDeviceIsUnreachableNotification),
                                    this, CFNotificationSuspensionBehaviorDeliverImmediately);
    CFNotificationCenterAddObserver(center, this, DeviceUriChanged, CFText(kKLDUriChangedNotification), this,
                                    CFNotificationSuspensionBehaviorDeliverImmediately);
    CFNotificationCenterAddObserver(center, this, QueueIsCreatedForDevice,
                                    CFText(kKLDQueueIsCreatedForDeviceNotification), nullptr,
                                    CFNotificationSuspensionBehaviorDeliverImmediately);
    CFNotificationCenterAddObserver(center, this, IncompatibleTasksFound, CFText(kIncompatiblePluginsFoundNotification),
                                    nullptr, CFNotificationSuspensionBehaviorDeliverImmediately);
    KLDObserveDeviceSelectionView(this);
}

// The order matters. Notices, launcher callbacks and delayed calls are cut off first, so that none
// arrives halfway through. The reconnect worker was given mainThread_ and must be joined before
// that goes. The root is told of its removal and released while the window that holds its views
// still exists.
KLDUtilityWindowController::~KLDUtilityWindowController()
{
    CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), this);
    launcher_.setDelegate(nullptr);
    appkit::CancelPreviousPerformRequests(this);
    // The transport is told to stop before the join, so the destructor need not wait out the
    // reconnect timeout.
    if (transport_ && reconnecting_)
        transport_->stopReconnect();
    joinReconnect();
    mainThread_.reset();
    connectWindow_.reset();
    reachabilityTimer_.invalidate();
    actions_.reset();
    setModelConfiguration(nullptr);
    if (root_)
        root_->willUninstall();
    root_.reset();
    owner_ = nullptr;
    delete window_.data();
}

void KLDUtilityWindowController::startSelectingDevice(const KLDDeviceInfo& device, const KLDLaunchOptions& options,
                                                      const std::string& smartGroup)
{
    // A request made during a launch or under an open sheet is dropped, not queued.
    if (launcher_.isLaunchingInProgressForWindow(this) || appkit::AttachedSheet(window_))
        return;
    // The action carries no arguments, so the request waits in the queue. It is pushed before the
    // action is asked for, in case the action is performed at once.
    pendingDevices_.push_back({device, options, smartGroup});
    actions_->performPostponedAction(objc::sel_registerName("performSelectDeviceWithParameters:"), nullptr, nullptr);
}

void KLDUtilityWindowController::performSelectDeviceWithParameters(objc::Object*)
{
    if (pendingDevices_.empty())
        return;
    // The request leaves the queue before the selection starts, so a request made or refused
    // meanwhile does not meet it at the front.
    DeviceRequest request = std::move(pendingDevices_.front());
    pendingDevices_.pop_front();
    performSelectDevice(request.device, request.options, request.smartGroup);
}

void KLDUtilityWindowController::performSelectDevice(const KLDDeviceInfo& device, const KLDLaunchOptions& options,
                                                     const std::string& smartGroup)
{
    // An open sheet is ended so that the window is free for an alert about this launch.
    endSheet();
    post("ShouldStopMonitor");
    // The launcher's callbacks do not carry the group. It is kept here and put back into the
    // request when they arrive, so it must be set before the launch.
    launchGroup_ = smartGroup;
    launcher_.launchUtilityWithDevice(device, options, this);
}

int KLDUtilityWindowController::utilityLauncherRequestsToLaunchDevice(KLDUtilityLauncher*, const KLDDeviceInfo& device,
                                                                      const KLDLaunchOptions& options)
{
    return requestsToLaunchDevice({device, options, launchGroup_});
}

void KLDUtilityWindowController::utilityLauncherFinishedLaunchingForDevice(KLDUtilityLauncher*,
                                                                           const KLDDeviceInfo& device,
                                                                           const KLDLaunchOptions& options, int result)
{
    finishedLaunchingForDevice({device, options, launchGroup_}, result);
}

// Connects the window to the requested device and returns 0, or 5 when that fails.
// finishedLaunchingForDevice treats 5 as an unreachable device.
int KLDUtilityWindowController::requestsToLaunchDevice(const DeviceRequest& request)
{
    // Copied first, because a successful selectDevice replaces device_.
    const std::optional<KLDDeviceInfo> previous = device_;
    // Reachability checks are for devices no window is connected to, so they stop before the
    // connection is made. A failed launch starts them again in finishedLaunchingForDevice.
    stopCheckingDevice(request.device);
    if (!selectDevice(request.device, request.options, request.smartGroup))
        return 5;
    activateWindow();
    // The device left behind goes back to being checked. Going from A to B starts checks of A;
    // selecting A again starts none, since the window is still connected to it.
    if (previous && !previous->isEqual(request.device))
        startCheckingDevice(*previous);
    setAvailability(request.device, true);
    return 0;
}

void KLDUtilityWindowController::finishedLaunchingForDevice(const DeviceRequest& request, int result)
{
    // Results 1 to 6 are failures: the panes are told which device failed and its checks resume.
    // The alert depends on the number: 1, 2 and 5 say the device is unreachable, 3 names the
    // missing utility, and 4 and 6 show none.
    if (result >= 1 && result <= 6) {
        __CFOwner<CFDictionaryRef> device(DictionaryOf(request.device.infoDictionary()));
        // CFDictionaryCreate needs the address of a plain pointer, so the key is taken out of its
        // owner and released by hand once the dictionary has retained it.
        const void* key = CFText(kKLDDeviceUserInfoKey).release();
        const void* value = device.get();
        __CFOwner<CFDictionaryRef> userInfo(CFDictionaryCreate(nullptr, &key, &value, 1, &kCFTypeDictionaryKeyCallBacks,
                                                               &kCFTypeDictionaryValueCallBacks));
        CFRelease(key);
        post(kKLDUtilityWindowControllerFailedToSelectDeviceNotification.data(), userInfo);
        // Answers the "ShouldStopMonitor" that performSelectDevice posted before the launch.
        post("ShouldStartMonitor");
        startCheckingDevice(request.device);
    }
    // Success alone is not enough: the launcher must also say that its delegate, this window,
    // launched the device, or the action would run in a window that does not show it.
    if (result == 0 && launcher_.hasDelegateLaunchedDevice(request.device))
        applyLaunchOptions(request.options);
    else if (result == 1 || result == 2 || result == 5)
        showSheetAlert(Localized("RecentUnreachableTitle"),
                       WithObject(Localized("RecentUnreachableMsg"), DeviceName(request.device)), {}, {}, {});
    else if (result == 3)
        showSheetAlert(WithObject(Localized("NoUtilityTitle"),
                                  QString::fromStdString(launcher_.utilityNameWithDevice(request.device))),
                       Localized("NoUtilityMessage"), {}, {}, {});
}

bool KLDUtilityWindowController::selectDevice(const KLDDeviceInfo& device, const KLDLaunchOptions& options,
                                              const std::string& smartGroup)
{
    // Everything that can refuse the device comes before reset(). A selection that fails therefore
    // leaves the window with the device, transport and connection it had.
    KLDDeviceSelection* selection = owner_ ? owner_->deviceSelection() : nullptr;
    std::shared_ptr<KLDTransport> transport = selection ? selection->transportWithDeviceInfo(device) : nullptr;
    if (!transport) {
        KLDLog("Can't create transport for device: %s", device.uri().c_str());
        return false;
    }
    // A device without a queue of its own takes the last one found for its address: of queues A
    // and B it gets B. With none found the transport's queue is left as it is.
    if (device.queueID().empty()) {
        const std::vector<std::string> queues = selection->queueIDsForSystemURI(device.uri());
        if (!queues.empty())
            transport->setPrintQueueID(queues.back());
    }
    const std::string model = transport->modelName();
    __CFOwner<CFDictionaryRef> configuration(selection->copyConfigurationForPrinterModel(model));
    if (!configuration) {
        KLDLog("Can't find model description for device: %s model: %s", device.uri().c_str(), model.c_str());
        return false;
    }
    const void* settings = CFDictionaryGetValue(configuration, CFSTR("DeviceConfigConnectionSettingsKey"));
    // Settings of a wrong type are treated like missing ones, and the transport is given null.
    transport->setConnectionSettings(settings && CFGetTypeID(settings) == CFDictionaryGetTypeID()
                                         ? static_cast<CFDictionaryRef>(settings)
                                         : nullptr);
    reset();
    const KLDDeviceDataSource& listed = selection->dataSource();
    // An equal device in the list is preferred to the one passed in, so the title and the
    // notification use the list's own record.
    const std::optional<std::size_t> index = listed.indexOfDevice(device);
    device_ = index ? listed.deviceAtIndex(*index) : device;
    transport_ = std::move(transport);
    // Built from the member, since the local transport was moved from on the line above.
    connection_.reset(KLDTransportConnection::connectionWithTransport(transport_));
    options_ = options;
    smartGroup_ = smartGroup;
    setModelConfiguration(configuration);
    window_->setWindowTitle(DeviceName(*device_));
    // Comes last, because the notification is put together from the members set above and
    // observers run before it returns.
    performDidSelectDeviceNotification();
    return true;
}

void KLDUtilityWindowController::performDidSelectDeviceNotification()
{
    __CFOwner<CFMutableDictionaryRef> userInfo(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    if (configuration_)
        CFDictionarySetValue(userInfo, CFText(kKLDModelDescriptionUserInfoKey), configuration_.get());
    if (device_)
        CFDictionarySetValue(userInfo, CFText(kKLDDeviceUserInfoKey), DictionaryOf(device_->infoDictionary()));
    if (connection_)
        CFDictionarySetValue(userInfo, CFText(kKLDPrinterConnectionUserInfoKey),
                             __CFOwner<CFNumberRef>(KLDCreateConnectionNumber(connection_.get())));
    // The options are included even when they are empty, so observers find the key in every
    // selection that has a device.
    CFDictionarySetValue(userInfo, CFSTR("LaunchOptions"), LaunchOptionsDictionary(options_));
    // Without a device the notice goes out with no user info, the same form performDeselectDevice
    // uses for an empty selection.
    post(kKLDUtilityWindowControllerDidSelectDeviceNotification.data(), device_ ? userInfo.get() : nullptr);
}

void KLDUtilityWindowController::deviceSelectionViewDidSelectDevice(const std::optional<KLDDeviceInfo>& device,
                                                                    const std::string& smartGroup)
{
    KLDDeviceSelection* selection = owner_ ? owner_->deviceSelection() : nullptr;
    // An available device is launched. One that is not, or no device at all, takes the deselect
    // path, which still shows the chosen device and waits for it.
    if (device && selection && selection->dataSource().isAvailable(*device)) {
        KLDLaunchOptions none;
        performSelectDevice(*device, none, smartGroup);
        return;
    }
    performDeselectDevice(device, smartGroup);
}

void KLDUtilityWindowController::performDeselectDevice(const std::optional<KLDDeviceInfo>& device,
                                                       const std::string& smartGroup)
{
    // Has to come before reset(), which forgets device_.
    if (device_)
        startCheckingDevice(*device_);
    reset();
    // The device is shown as selected but not connected: the notice carries its record and group,
    // and no connection or model description.
    if (device) {
        __CFOwner<CFMutableDictionaryRef> userInfo(
            CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        CFDictionarySetValue(userInfo, CFText(kKLDDeviceUserInfoKey), DictionaryOf(device->infoDictionary()));
        if (!smartGroup.empty())
            CFDictionarySetValue(userInfo, CFSTR("SmartGroupName"), CFText(smartGroup));
        post(kKLDUtilityWindowControllerDidSelectDeviceNotification.data(), userInfo);
    } else {
        post(kKLDUtilityWindowControllerDidSelectDeviceNotification.data());
    }
    KLDDeviceSelection* selection = owner_ ? owner_->deviceSelection() : nullptr;
    // Set up after reset(), which would clear the awaited device and stop the timer. The timer
    // repeats at the owner's interval until the device is available or has left the list. owner_
    // can't be null here, as selection came from it.
    if (device && selection && !selection->dataSource().isAvailable(*device)) {
        awaitedDevice_ = device;
        awaitedGroup_ = smartGroup;
        reachabilityTimer_.schedule(owner_->deviceWaitInterval(), true, [this] { reachabilityTimer(); });
    }
}

void KLDUtilityWindowController::reachabilityTimer()
{
    // The timer keeps running through a launch, so the next tick looks again.
    if (launcher_.isLaunchingInProgressForWindow(this) || !awaitedDevice_)
        return;
    KLDDeviceSelection* selection = owner_ ? owner_->deviceSelection() : nullptr;
    // A device removed from the list is no longer waited for.
    if (!selection || !selection->dataSource().indexOfDevice(*awaitedDevice_)) {
        reachabilityTimer_.invalidate();
        awaitedDevice_.reset();
        return;
    }
    if (!selection->dataSource().isAvailable(*awaitedDevice_))
        return;
    // Copies, because the selection ends in reset(), which clears awaitedDevice_ while the device
    // is still in use. That same reset() stops this timer.
    const KLDDeviceInfo device = *awaitedDevice_;
    const std::string group = awaitedGroup_;
    performSelectDevice(device, {}, group);
}

void KLDUtilityWindowController::printerDidBecomeUnavailable()
{
    if (!device_)
        return;
    // The device is marked unavailable and checked from here on, so the list shows when it comes
    // back even if the user ignores the alert.
    setAvailability(*device_, false);
    startCheckingDevice(*device_);
    const QString title = Localized("kDeviceUnavailabilityAlertTitleKey");
    // The zero delay lets the posting of the notification finish before the alert opens. It also
    // gives deviceUriChanged the chance to cancel it, which it does by this exact name, so the
    // spelling must match in both places.
    appkit::PerformAfterDelay(this, "unavailablityDelayedReaction:", 0,
                              [this, title] { unavailablityDelayedReaction(title); });
}

void KLDUtilityWindowController::unavailablityDelayedReaction(const QString& title)
{
    // An earlier sheet is ended first, so a repeated loss replaces the alert and does not stack a
    // second one.
    endSheet();
    showSheetAlert(title, Localized("kDeviceUnavailabilityAlertMessageKey"),
                   Localized("kDeviceUnavailabilityAlertReconnectButtonTitleKey"),
                   Localized("kDeviceUnavailabilityAlertSelectOtherButtonTitleKey"),
                   [this](int code) { connectionLostSheetDidDismiss(code); });
}

void KLDUtilityWindowController::connectionLostSheetDidDismiss(int returnCode)
{
    // The default button means reconnect. It is ignored when the device has gone in the meantime
    // or a reconnect is already running.
    if (returnCode == appkit::NSAlertDefaultReturn && device_ && transport_ && !reconnecting_) {
        // No checks while the worker tries the device; reconnectSheetDidEndWithResultCode starts
        // them again if it fails.
        stopCheckingDevice(*device_);
        // The thread of an earlier attempt is joined before the worker is used again.
        joinReconnect();
        connectWindow_ = std::make_unique<KLDConnectWindowController>();
        connectWindow_->setAbortAction([this] { reconnectAborted(); });
        connectWindow_->setAbortEnabled(true);
        // The message says how long the window waits at most.
        connectWindow_->setMessage(
            WithObject(Localized("ConnectingMessage"), DeviceName(*device_))
                .replace(QStringLiteral("%d"), QString::number(qRound(transport_->reconnectTimeout()))));
        connectWindow_->beginSheetForWindow(window_);
        // Set before the worker starts, since the result handler clears it and the destructor
        // reads it to decide whether to stop the transport.
        reconnecting_ = true;
        reconnectWorker_.performReconnect(transport_, *mainThread_,
                                          [this](int code) { reconnectSheetDidEndWithResultCode(code); });
    } else if (returnCode == appkit::NSAlertAlternateReturn) {
        // The alternate button gives the device up; performDeselectDevice puts it back under
        // checking.
        performDeselectDevice(std::nullopt);
    }
}

// Just asks the transport to give up. The sheet stays until the worker reports its result, and
// reconnectSheetDidEndWithResultCode closes it then.
void KLDUtilityWindowController::reconnectAborted()
{
    if (transport_)
        transport_->stopReconnect();
}

void KLDUtilityWindowController::reconnectSheetDidEndWithResultCode(int code)
{
    // The worker has delivered its result, so the join is short. The state is cleared before the
    // switch because the alert shown after a failure can start the next attempt.
    joinReconnect();
    reconnecting_ = false;
    if (connectWindow_)
        connectWindow_->endSheet();
    connectWindow_.reset();
    if (!device_)
        return;
    // A failure shows the connection alert again under another title, so the user may retry as
    // often as wanted. Success marks the device available and tells the panes. An abort leaves the
    // device, as the alert's alternate button does.
    switch (code) {
    case KLDTransport::kReconnectFailed:
        startCheckingDevice(*device_);
        unavailablityDelayedReaction(Localized("kDeviceReconnectUnavailabilityAlertTitleKey"));
        break;
    case KLDTransport::kReconnectDone:
        setAvailability(*device_, true);
        post(kKLDDeviceDidReconnectNotification.data());
        break;
    case KLDTransport::kReconnectAborted:
        performDeselectDevice(std::nullopt);
        break;
    default:
        break;
    }
}

void KLDUtilityWindowController::deviceUriChanged(const std::optional<std::string>& uri)
{
    // The waiting connection alert is cancelled before the address is looked at, so a change with
    // a missing or unsupported address silences it too.
    appkit::CancelPreviousPerformRequests(this, "unavailablityDelayedReaction:");
    if (!uri || !KLDTransport::isURISupported(*uri))
        return;
    std::optional<KLDDeviceInfo> device = KLDDeviceInfo::deviceInfoWithURI(*uri);
    KLDDeviceSelection* selection = owner_ ? owner_->deviceSelection() : nullptr;
    if (!device || !selection)
        return;
    KLDDeviceDataSource& listed = selection->dataSource();
    // A new address is added to the list first and then read back, so the selection works with the
    // list's record when there is one.
    if (!listed.indexOfDevice(*device))
        listed.addDevices({*device});
    if (const std::optional<std::size_t> index = listed.indexOfDevice(*device))
        device = listed.deviceAtIndex(*index);
    KLDLaunchOptions options;
    // The task shown is selected again (an action without an "actionsMap"
    // entry selects the task of its name).
    if (currentTask_ && !currentTask_->bundleName().empty())
        options.action = currentTask_->bundleName();
    // Goes straight to performSelectDevice and not through the postponed action, so this selection
    // does not wait in pendingDevices_.
    performSelectDevice(*KLDDeviceInfo::deviceInfoWithDictionary(device->infoDictionary()), options, {});
}

void KLDUtilityWindowController::queueIsCreatedForDevice(const KLDDeviceInfo& device)
{
    // Other windows get this notice as well, so only the one showing the device reacts. The queue
    // goes to the transport; device_ is left unchanged.
    if (device_ && transport_ && device_->isEqual(device))
        transport_->setPrintQueueID(device.queueID());
}

void KLDUtilityWindowController::incompatibleTasksFound(const void* connection)
{
    // The sender is compared by address and never read. The null test matters because a window
    // without a connection holds null too and would match a notice without a sender.
    if (connection && connection == connection_.get() && owner_)
        owner_->runAlertPanel(Localized("IncompatibleTasksTitle"), Localized("IncompatibleTasksMessage"));
}

void KLDUtilityWindowController::createLinkItems()
{
    const struct {
        const char* identifier;
        int tag;
        const char* label;
        const char* tooltip;
        void (KLDUtilityWindowController::*action)();
        const char* key;
    } items[] = {
        {"Support", 1, "SupportItemTitleString", "SupportItemTooltipString",
         &KLDUtilityWindowController::launchQVSupport, kKLDSupportURLKey},
        {"Supplies", 2, "SuppliesItemTitleString", "SuppliesItemTooltipString",
         &KLDUtilityWindowController::launchDorrinSupplies, kKLDOrderURLKey},
        {"Registration", 3, "RegistrationItemTitleString", "RegistrationItemTooltipString",
         &KLDUtilityWindowController::launchQVRegistration, kKLDRegisterURLKey},
        {"Recycling", 4, "RecyclingItemTitleString", "RecyclingItemTooltipString",
         &KLDUtilityWindowController::launchProductRecycling, kKLDRecycleURLKey},
    };
    for (const auto& item : items) {
        // A link the support links do not give gets no toolbar item.
        if (supportLinks_.linkForKey(item.key).isEmpty())
            continue;
        // Before the search field, which stays last.
        const int search = static_cast<int>(toolbar_->itemIdentifiers().indexOf(QStringLiteral("Search")));
        // The method pointer is captured by value, as the table no longer exists when the item is
        // clicked.
        QAction* action = toolbar_->insertItem(
            QString::fromLatin1(item.identifier), Localized(item.label),
            QIcon(QPixmap::fromImage(appkit::BundleImage(QString::fromLatin1(item.identifier)))),
            [this, method = item.action] { (this->*method)(); }, search);
        action->setToolTip(Localized(item.tooltip));
        appkit::SetTag(action, item.tag);
    }
}

void KLDUtilityWindowController::setupItemsInDevicesMenu(QMenu* menu)
{
    if (root_)
        root_->setupItemsInDevicesMenu(menu);
}

// Adds the root's items, then the toolbar item at its place among them. The title depends on
// whether the toolbar is hidden, so it is worked out again each time the menu opens.
void KLDUtilityWindowController::setupItemsInViewMenu(QMenu* menu)
{
    if (root_)
        root_->setupItemsInViewMenu(menu);
    constexpr int kToggleToolbarTag = -105;
    const auto title = [this] {
        return Localized(toolbar_->isHidden() ? "ShowToolbarItemTitle" : "HideToolbarItemTitle");
    };
    QAction* toggle = appkit::AddMenuItem(
        menu, title(), [this] { toggleToolbarShown(); }, {}, 0, kToggleToolbarTag);
    // The new item is taken out before the others are counted, so that it does not shift their
    // positions. It goes back right after the item tagged -104, or to the top when there is none.
    menu->removeAction(toggle);
    const int after = appkit::IndexOfItemWithTag(menu, -104);
    const QList<QAction*> items = menu->actions();
    // With that tag at index 2 the item goes before index 3. Past the end value() gives null, and
    // insertAction then appends.
    QAction* before = after >= 0 ? items.value(after + 1) : items.value(0);
    menu->insertAction(before, toggle);
    QPointer<QAction> item(toggle);
    // The connection belongs to the item and ends when the item is deleted. The item is disabled
    // while a sheet is open, and while the window is neither visible nor minimized.
    QObject::connect(menu, &QMenu::aboutToShow, toggle, [this, item, title] {
        if (!item)
            return;
        item->setText(title());
        item->setEnabled(!appkit::AttachedSheet(window_) && (window_->isVisible() || window_->isMinimized()));
    });
}

void KLDUtilityWindowController::toggleToolbarShown()
{
    toolbar_->setHidden(!toolbar_->isHidden());
    updateKeyViewLoop();
}

void KLDUtilityWindowController::openLink(const char* key)
{
    // reset() leaves configuration_ in place, so device_ decides whether the model's links apply.
    // Without the test a window with no device would open the last model's page.
    openWebPage(supportLinks_.linkForKey(key, device_ ? configuration_.get() : nullptr));
}

void KLDUtilityWindowController::openWebPage(const QString& link)
{
    // With no transport the device's own web address is empty. A link that gives no URL opens
    // nothing.
    const QUrl url = KLDWebPageURL(link, transport_ ? QString::fromStdString(transport_->baseEwsUrl()) : QString());
    if (!url.isEmpty() && owner_)
        owner_->openURL(url);
}

bool KLDUtilityWindowOwner::openURL(const QUrl& url)
{
    return appkit::OpenURL(url);
}

void KLDUtilityWindowOwner::runAlertPanel(const QString& title, const QString& message)
{
    appkit::NSAlert alert(title, message, {}, {});
    alert.runModal();
}

void KLDUtilityWindowController::joinReconnect()
{
    reconnectWorker_.join();
}

// Forgets the device without telling anyone; the callers post the notification. It leaves
// configuration_, options_ and awaitedGroup_ as they were, so code that reads them must check
// device_ or awaitedDevice_ first. Clearing the timer here is what ends the wait for a device once
// another is selected.
void KLDUtilityWindowController::reset()
{
    window_->setWindowTitle(BundleName());
    transport_.reset();
    connection_.reset();
    device_.reset();
    currentTask_ = nullptr;
    reachabilityTimer_.invalidate();
    awaitedDevice_.reset();
    smartGroup_.clear();
}

void KLDUtilityWindowController::startCheckingDevice(const KLDDeviceInfo& device)
{
    if (KLDDeviceSelection* selection = owner_ ? owner_->deviceSelection() : nullptr)
        selection->startCheckingDevice(device);
}

void KLDUtilityWindowController::stopCheckingDevice(const KLDDeviceInfo& device)
{
    // The stop is asynchronous for every connection type but Bluetooth: there the flag is false.
    if (KLDDeviceSelection* selection = owner_ ? owner_->deviceSelection() : nullptr)
        selection->stopCheckingDevice(device, device.connectionType() != KLDDeviceInfo::kBluetooth);
}

void KLDUtilityWindowController::setAvailability(const KLDDeviceInfo& device, bool available)
{
    if (KLDDeviceSelection* selection = owner_ ? owner_->deviceSelection() : nullptr)
        selection->setAvailability(device, available);
}

// The window is the notice's sender, which lets observers listen to one window. The local center
// calls them before this returns, so members they may read have to be set before the call.
void KLDUtilityWindowController::post(const char* name, CFDictionaryRef userInfo)
{
    __CFOwner<CFStringRef> text(appkit::CreateCFString(QString::fromLatin1(name)));
    CFNotificationCenterPostNotification(CFNotificationCenterGetLocalCenter(), text, this, userInfo, true);
}

void KLDUtilityWindowController::showSheetAlert(const QString& title, const QString& message,
                                                const QString& defaultButton, const QString& alternateButton,
                                                std::function<void(int)> didEnd)
{
    appkit::NSAlert alert(title, message, defaultButton, alternateButton);
    alert.setAlertStyle(appkit::NSCriticalAlertStyle);
    alert.beginSheetModalForWindow(window_, std::move(didEnd));
}

// The alert's handler gets a code that stands for neither button, so connectionLostSheetDidDismiss
// neither reconnects nor deselects when the window replaces its own sheet.
void KLDUtilityWindowController::endSheet()
{
    if (QWidget* sheet = appkit::AttachedSheet(window_)) {
        appkit::EndSheet(sheet, kSheetEndedByWindow);
        // Deleted later, because this can run from one of the sheet's own events.
        sheet->deleteLater();
    }
}

void KLDUtilityWindowController::keyDown(const KLDKeyEvent& event)
{
    // Other flags, such as the keypad's, are masked out so that they do not spoil the comparison
    // with Alt.
    const Qt::KeyboardModifiers held =
        event.modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Alt must be the one modifier held. A key typed with none, or with Alt and Shift, ends the
    // sequence.
    if (held != Qt::AltModifier) {
        unhideSequence_.clear();
        return;
    }
    // The time runs from the first key. Keys at 10.0, 11.0 and 12.9 seconds make one sequence of
    // three; a key at 13.0 is three seconds after the first and begins a new one.
    if (unhideSequence_.isEmpty() || event.timestamp - unhideSequenceBegin_ >= kUnhideSequenceSeconds) {
        unhideSequence_.clear();
        unhideSequenceBegin_ = event.timestamp;
    }
    unhideSequence_ += event.characters;
    const void* key = CFSTR("UnhideSequence");
    __CFOwner<CFStringRef> sequence(appkit::CreateCFString(unhideSequence_));
    const void* value = sequence.get();
    __CFOwner<CFDictionaryRef> userInfo(
        CFDictionaryCreate(nullptr, &key, &value, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    // The whole sequence so far is posted after each key: "a", then "ab", then "abc". An observer
    // can compare it with its own and need not collect keys.
    post("UnhideTask", userInfo);
}

void KLDUtilityWindowController::flagsChanged(Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers held =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Letting go of Alt, or adding another modifier, ends the sequence.
    if (held != Qt::AltModifier)
        unhideSequence_.clear();
}

// The caller owns the returned dictionary and must release it. applySettings reads the same keys
// back, so the two have to change together.
CFDictionaryRef KLDUtilityWindowController::copySettingDictionary() const
{
    CFMutableDictionaryRef settings =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    const appkit::Rect frame = appkit::Frame(window_);
    // The frame's origin is its lower left corner with y growing upwards, so the top is y plus the
    // height: an origin at y 100 and a height of 480 give 580.
    const appkit::Point topLeft{frame.origin.x, frame.origin.y + frame.size.height};
    __CFOwner<CFStringRef> point(appkit::CreateCFString(appkit::StringFromPoint(topLeft)));
    CFDictionarySetValue(settings, CFSTR("frameTopLeftPoint"), point);
    CFDictionarySetValue(settings, CFSTR("isToolbarVisible"), toolbar_->isHidden() ? kCFBooleanFalse : kCFBooleanTrue);
    if (root_ && !root_->persistenceIdentifier().empty()) {
        __CFOwner<CFMutableDictionaryRef> state(
            CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        root_->storeStateTo(state);
        // An empty state is left out; applySettings then restores the root with null.
        if (CFDictionaryGetCount(state) > 0)
            CFDictionarySetValue(settings, WindowSettingsKey(root_->persistenceIdentifier()), state);
    }
    return settings;
}

void KLDUtilityWindowController::applySettings(CFDictionaryRef settings)
{
    // Stored settings can hold a value of any type, so the dictionary and each value in it are
    // checked before the cast. A wrong one counts as missing.
    if (settings && CFGetTypeID(settings) != CFDictionaryGetTypeID())
        settings = nullptr;
    const void* point = settings ? CFDictionaryGetValue(settings, CFSTR("frameTopLeftPoint")) : nullptr;
    if (point && CFGetTypeID(point) == CFStringGetTypeID()) {
        // The platform window made first: its frame's decoration is known.
        window_->winId();
        const appkit::Point topLeft = appkit::PointFromString(appkit::ToQString(static_cast<CFStringRef>(point)));
        appkit::SetFrameTopLeftPoint(window_, topLeft);
        // A window not shown yet may still lack its decoration. The position is kept so that
        // placeAgain can apply it once more after the window shows.
        if (!window_->isVisible())
            pendingTopLeft_ = topLeft;
    }
    const void* toolbar = settings ? CFDictionaryGetValue(settings, CFSTR("isToolbarVisible")) : nullptr;
    if (toolbar && CFGetTypeID(toolbar) == CFBooleanGetTypeID()) {
        toolbar_->setHidden(!CFBooleanGetValue(static_cast<CFBooleanRef>(toolbar)));
        updateKeyViewLoop();
    }
    if (!root_)
        return;
    const void* state = settings && !root_->persistenceIdentifier().empty()
        ? CFDictionaryGetValue(settings, WindowSettingsKey(root_->persistenceIdentifier()))
        : nullptr;
    if (state && CFGetTypeID(state) != CFDictionaryGetTypeID())
        state = nullptr;
    // The main host also gets the number of devices, or -1 when there is no owner to ask. The
    // restore is called even when state is null.
    if (auto* main = dynamic_cast<KLDMainHostController*>(root_.get()))
        main->restoreStateFrom(static_cast<CFDictionaryRef>(state), owner_ ? owner_->deviceCount() : -1);
    else
        root_->restoreStateFrom(static_cast<CFDictionaryRef>(state));
}

void KLDUtilityWindowController::setModelConfiguration(CFDictionaryRef configuration)
{
    // Keeps a reference of its own, since selectDevice releases its copy on return. Null drops the
    // held configuration.
    configuration_ = __CFOwner<CFDictionaryRef>::Retained(configuration);
}

void KLDUtilityWindowController::applyLaunchOptions(const KLDLaunchOptions& options)
{
    if (options.action)
        performAction(*options.action, options.actionArguments.value_or(std::vector<std::string>{}));
}

// Turns an action into a task to select and, if the model's "actionsMap" describes one, a call for
// it. An entry with a "plugin" names the task and passes the event's arguments on; one without
// keeps the action as the task name and uses the map's arguments alone. With no entry the action
// is itself the task name and there is no call.
void KLDUtilityWindowController::performAction(const std::string& action, const std::vector<std::string>& arguments)
{
    if (action.empty())
        return;
    const void* map = configuration_ && CFGetTypeID(configuration_) == CFDictionaryGetTypeID()
        ? CFDictionaryGetValue(configuration_.get(), CFSTR("actionsMap"))
        : nullptr;
    const void* entry = nullptr;
    if (map && CFGetTypeID(map) == CFDictionaryGetTypeID()) {
        __CFOwner<CFStringRef> name(appkit::CreateCFString(QString::fromStdString(action)));
        entry = CFDictionaryGetValue(static_cast<CFDictionaryRef>(map), name);
        if (entry && CFGetTypeID(entry) != CFDictionaryGetTypeID())
            entry = nullptr;
    }
    std::string bundleName = action;
    std::shared_ptr<objc::Invocation> invocation;
    if (entry) {
        auto dictionary = static_cast<CFDictionaryRef>(entry);
        const void* plugin = CFDictionaryGetValue(dictionary, CFSTR("plugin"));
        const void* description = CFDictionaryGetValue(dictionary, CFSTR("invocation"));
        if (description && CFGetTypeID(description) != CFDictionaryGetTypeID())
            description = nullptr;
        if (plugin && CFGetTypeID(plugin) == CFStringGetTypeID()) {
            bundleName = appkit::ToQString(static_cast<CFStringRef>(plugin)).toStdString();
            if (description)
                invocation = MakeInvocation(static_cast<CFDictionaryRef>(description), arguments);
        } else if (description) {
            invocation = MakeInvocation(static_cast<CFDictionaryRef>(description), {});
        }
    }
    selectTaskWithBundleName(bundleName, std::move(invocation));
}

bool KLDUtilityWindowController::selectTaskWithBundleName(const std::string& name,
                                                          std::shared_ptr<objc::Invocation> invocation)
{
    if (name.empty())
        return false;
    // One entry goes in for each postponed action asked for. performSelectTaskNotification or
    // couldNotPerformPostponedAction takes it out again.
    pendingTasks_.push_back({name, std::move(invocation)});
    actions_->performPostponedAction(objc::sel_registerName("performSelectTaskNotification:"), nullptr, nullptr);
    return true;
}

void KLDUtilityWindowController::performSelectTaskNotification(objc::Object*)
{
    if (pendingTasks_.empty())
        return;
    // Set before the notice is posted, because the notice itself does not say which task is meant.
    selectedTask_ = std::move(pendingTasks_.front());
    pendingTasks_.pop_front();
    CFNotificationCenterPostNotification(CFNotificationCenterGetLocalCenter(), CFSTR("SelectTask"), this, nullptr,
                                         true);
}

void KLDUtilityWindowController::activateWindow()
{
    window_->show();
    window_->raise();
    window_->activateWindow();
}

// Begins this window's part in quitting the application. The owner gets its answer later: true
// from closeAndTerminate, or false from couldNotPerformPostponedAction when the action is refused.
// The window comes to the front first, so the user sees which one is concerned.
void KLDUtilityWindowController::performCloseAndTerminate()
{
    activateWindow();
    actions_->performPostponedAction(objc::sel_registerName("closeAndTerminate:"), nullptr, nullptr);
}

void KLDUtilityWindowController::windowShouldClose()
{
    actions_->performPostponedAction(objc::sel_registerName("performCloseWindow:"), nullptr, nullptr);
}

void KLDUtilityWindowController::performCloseWindow(objc::Object*)
{
    // The window is not closed here. The owner is asked to quit, and the window closes when
    // closeAndTerminate runs.
    if (owner_)
        owner_->terminateApplication();
}

void KLDUtilityWindowController::closeAndTerminate(objc::Object*)
{
    // Closing calls the owner's utilityWindowWillClose, which may let go of this controller. The
    // extra reference keeps it alive to the end of the method, and the owner is copied so that the
    // reply does not depend on owner_.
    KLDObjectOwner<KLDUtilityWindowController> keep(static_cast<KLDUtilityWindowController*>(retain()));
    KLDUtilityWindowOwner* owner = owner_;
    // Lets closeEvent accept the close that follows; without it the close would turn into another
    // request to quit.
    closing_ = true;
    window_->close();
    if (owner)
        owner->replyToPerformTerminate(true);
}

void KLDUtilityWindowController::updateKeyViewLoop() {}

void KLDUtilityWindowController::childControllerWillChangeViewSizeTo(KLDBaseViewController*, appkit::Size size)
{
    // The content laid out first: before the window shows, it has no size
    // of its own yet.
    if (window_->layout())
        window_->layout()->activate();
    // Whatever surrounds the content keeps its size and the content takes the wanted one. A window
    // 800 wide with content of 796 that is asked for 900 becomes 904.
    if (QWidget* content = window_->centralWidget())
        window_->resize(window_->width() - content->width() + static_cast<int>(size.width),
                        window_->height() - content->height() + static_cast<int>(size.height));
    KLDKeepWindowOnScreen(window_);
}

void KLDUtilityWindowController::adjustWindowSize()
{
    if (root_)
        childControllerWillChangeViewSizeTo(root_.get(), root_->wantedViewSize());
}

int KLDUtilityWindowController::shouldAllowChangesFor(const void*, CFTypeRef parameters)
{
    // The root answers for the panes below it; a window without a root allows the change.
    return root_ ? root_->shouldAllowChangesFor(root_.get(), parameters) : kKLDAllowChanges;
}

void KLDUtilityWindowController::couldNotPerformPostponedAction(objc::SEL action, objc::Object*)
{
    // A refused action takes its request out of the queue. If request A stayed after its refusal,
    // the action asked for B would find A at the front and perform that.
    if (action == objc::sel_registerName("performSelectTaskNotification:") && !pendingTasks_.empty())
        pendingTasks_.pop_front();
    if (action == objc::sel_registerName("performSelectDeviceWithParameters:") && !pendingDevices_.empty())
        pendingDevices_.pop_front();
    // The owner waits for an answer to the quit, so a refusal has to be reported as well.
    if (action == objc::sel_registerName("closeAndTerminate:") && owner_)
        owner_->replyToPerformTerminate(false);
}

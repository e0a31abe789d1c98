/*
 * Owns a device window together with its tree of view controllers and the helpers that launch
 * devices, follow links and wait for a connection. Closing the window and selecting a device or
 * task end in methods registered by name, and closing goes through the postponed action manager,
 * which may refuse it. A user's close only asks the owner to quit; closeAndTerminate is what
 * really closes the window and answers the owner. The helpers hold a reference to this object, so
 * the destructor stops them and the notifications in a set order.
 */
#include "KLDUtilityWindowController.h"

#include <AppKit/BundleResources.h>
#include <AppKit/CFQtString.h>
#include <AppKit/DelayedPerform.h>
#include <AppKit/NSAlert.h>
#include <AppKit/NSWorkspace.h>
#include <AppKit/Sheet.h>
#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/CFString.h>
#include <KLDTasks/KLDTaskController.h>

#include <QLayout>
#include <QMenuBar>

#include "KLDControllerTree.h"
#include "KLDDeviceLaunching.h"
#include "KLDDeviceReachability.h"
#include "KLDDeviceSelectionViewObserver.h"
#include "KLDLaunchActions.h"
#include "KLDLocalizedText.h"
#include "KLDUnhideKeys.h"
#include "KLDUtilityWindow.h"
#include "KLDWindowLinks.h"
#include "KLDWindowPlacement.h"
#include "KLDWindowSettings.h"

namespace kld::utility {

namespace {

// Actions are found by these names, so a string given to performPostponedAction must match one
// here exactly, with its colon.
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

}  // namespace

// The registered factory takes no arguments, so owner and schema are given in setUp, which must
// run before any other use.
KLDUtilityWindowController* KLDUtilityWindowController::create(KLDUtilityWindowOwner* owner, CFDictionaryRef schema)
{
    auto* controller =
        static_cast<KLDUtilityWindowController*>(objc::class_createInstance(gKLDUtilityWindowController));
    controller->setUp(owner, schema);
    return controller;
}

// The controller tree is installed before the helpers exist. Code that runs during that
// installation must therefore not start a postponed action or a device selection, since these use
// actions_ and launching_ unchecked.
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
    window_->setWindowTitle(appkit::ApplicationName());
    if (schema) {
        const void* element = schema;
        // The installer takes an array of descriptions, so the single schema is wrapped in one.
        // Without a schema there is no root and the content stays empty.
        TRVCFOwner<CFArrayRef> descriptions(CFArrayCreate(nullptr, &element, 1, &kCFTypeArrayCallBacks));
        root_.reset(KLDInstallRootController(descriptions, content, this));
    }
    if (root_)
        root_->toolbarItemForItemIdentifier(QStringLiteral("Devices"), toolbar_, 0);
    // The application's Devices and View menus, filled as they show.
    devicesMenu_ = window_->menuBar()->addMenu(KLDLocalized("DevicesMenuTitle"));
    viewMenu_ = window_->menuBar()->addMenu(KLDLocalized("ViewMenuTitle"));
    // The menu is the connection's context, so the connection ends with the menu. The owner is
    // checked when the menu opens, not now, because the destructor clears it.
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
    links_ = std::make_unique<KLDWindowLinks>(*this);
    actions_ = std::make_unique<KLDPostponedActionManager>(this, this);
    launching_ = std::make_unique<KLDDeviceLaunching>(*this);
    launchActions_ = std::make_unique<KLDLaunchActions>(*this);
    reachability_ = std::make_unique<KLDDeviceReachability>(*this);
    keys_ = std::make_unique<KLDUnhideKeys>(*this);
    settings_ = std::make_unique<KLDWindowSettings>(*this);
    KLDObserveDeviceSelectionView(this);
}

KLDUtilityWindowController::~KLDUtilityWindowController()
{
    // Nothing the window hears or waits for any more: the reconnect ends
    // before the controllers go.
    CFNotificationCenterRef center = CFNotificationCenterGetLocalCenter();
    CFNotificationCenterRemoveEveryObserver(center, this);
    // The helpers observe under their own addresses, so each is removed separately and while it
    // still exists.
    CFNotificationCenterRemoveEveryObserver(center, launching_.get());
    CFNotificationCenterRemoveEveryObserver(center, launchActions_.get());
    appkit::CancelPreviousPerformRequests(this);
    reachability_.reset();
    actions_.reset();
    setModelConfiguration(nullptr);
    // The tree is told and released while the window that contains its views is still there.
    if (root_)
        root_->willUninstall();
    root_.reset();
    // Cleared before the window is deleted, as the window's event handlers and the menus report to
    // the owner whenever it is set.
    owner_ = nullptr;
    launching_.reset();
    launchActions_.reset();
    delete window_.data();
}

// The selection belongs to the owner, so callers must be ready for null.
KLDDeviceSelection* KLDUtilityWindowController::deviceSelection() const
{
    return owner_ ? owner_->deviceSelection() : nullptr;
}

void KLDUtilityWindowController::setModelConfiguration(CFDictionaryRef configuration)
{
    // Takes a reference of its own and drops the one to the earlier configuration; null just drops
    // it.
    configuration_ = TRVCFOwner<CFDictionaryRef>::Retained(configuration);
}

void KLDUtilityWindowController::showDevice(const KLDDeviceInfo& device, std::shared_ptr<KLDTransport> transport,
                                            const KLDLaunchOptions& options, const std::string& smartGroup,
                                            CFDictionaryRef configuration)
{
    device_ = device;
    transport_ = std::move(transport);
    // Made from the member, because the parameter was emptied by the move above.
    connection_.reset(KLDTransportConnection::connectionWithTransport(transport_));
    options_ = options;
    smartGroup_ = smartGroup;
    setModelConfiguration(configuration);
    window_->setWindowTitle(KLDDeviceTitle(*device_));
}

void KLDUtilityWindowController::reset()
{
    window_->setWindowTitle(appkit::ApplicationName());
    transport_.reset();
    connection_.reset();
    device_.reset();
    currentTask_ = nullptr;
    // The helper is missing until the end of setUp, so a reset during the installation of the tree
    // finds none.
    if (reachability_)
        reachability_->stopWaiting();
    smartGroup_.clear();
}

void KLDUtilityWindowController::startSelectingDevice(const KLDDeviceInfo& device, const KLDLaunchOptions& options,
                                                      const std::string& smartGroup)
{
    launching_->startSelectingDevice({device, options, smartGroup});
}

// A refusal comes back through couldNotPerformPostponedAction with the same selector.
bool KLDUtilityWindowController::performPostponedAction(const char* action, objc::Object* object)
{
    return actions_->performPostponedAction(objc::sel_registerName(action), object, nullptr);
}

void KLDUtilityWindowController::performSelectDeviceWithParameters(objc::Object* request)
{
    launching_->performSelectDeviceWithParameters(request);
}

void KLDUtilityWindowController::performSelectTaskNotification(objc::Object* request)
{
    launchActions_->performSelectTask(request);
}

// This window is the notification's object, which lets observers tell one window from another. The
// local center delivers before the call returns, so callers may release userInfo right after it.
void KLDUtilityWindowController::post(const char* name, CFDictionaryRef userInfo)
{
    TRVCFOwner<CFStringRef> text(appkit::CreateCFString(QString::fromLatin1(name)));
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

void KLDUtilityWindowController::endSheet()
{
    if (QWidget* sheet = appkit::AttachedSheet(window_)) {
        // The special code tells the sheet's end handler that no button was pressed.
        appkit::EndSheet(sheet, kSheetEndedByWindow);
        // Deleted later, since this may be called from within one of the sheet's own handlers.
        sheet->deleteLater();
    }
}

void KLDUtilityWindowController::activateWindow()
{
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void KLDUtilityWindowController::performCloseAndTerminate()
{
    // The window is brought to the front first, so that a sheet shown by the action is in view.
    activateWindow();
    performPostponedAction("closeAndTerminate:", nullptr);
}

// Called for a close by the user. The window stays open: if the action is performed,
// performCloseWindow asks the owner to quit, and the window closes only when closeAndTerminate
// runs.
void KLDUtilityWindowController::windowShouldClose()
{
    performPostponedAction("performCloseWindow:", nullptr);
}

void KLDUtilityWindowController::performCloseWindow(objc::Object*)
{
    if (owner_)
        owner_->terminateApplication();
}

void KLDUtilityWindowController::closeAndTerminate(objc::Object*)
{
    // Closing tells the owner, which may release this controller. The extra reference keeps it
    // alive to the end of the method, and the owner is copied so the reply does not depend on the
    // member.
    ObjectOwner<KLDUtilityWindowController> keep(static_cast<KLDUtilityWindowController*>(retain()));
    KLDUtilityWindowOwner* owner = owner_;
    // Must be set before close(), because closeEvent otherwise ignores the event and starts
    // another close request.
    closing_ = true;
    window_->close();
    if (owner)
        owner->replyToPerformTerminate(true);
}

// Hands the point out once and clears it, so the window's later placement tries do not undo a move
// made by the user.
std::optional<appkit::Point> KLDUtilityWindowController::takePendingTopLeft()
{
    return std::exchange(pendingTopLeft_, std::nullopt);
}

void KLDUtilityWindowController::updateKeyViewLoop() {}

// The size is meant for the content, so what the window has around it is added. With a window 540
// high, a content of 480 and a wanted height of 600, the window becomes 540 - 480 + 600 = 660
// high. Fractions are cut off, and the result is then kept on the screen.
void KLDUtilityWindowController::childControllerWillChangeViewSizeTo(KLDBaseViewController*, appkit::Size size)
{
    // The content laid out first: before the window shows, it has no size
    // of its own yet.
    if (window_->layout())
        window_->layout()->activate();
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
    // The root is named as its own asker, so a split view controller there skips neither of its
    // children. Without a root nothing can object.
    return root_ ? root_->shouldAllowChangesFor(root_.get(), parameters) : kKLDAllowChanges;
}

// The counterpart of the reply in closeAndTerminate: a quit that asked this window gets true there
// once it has closed, or false here.
void KLDUtilityWindowController::couldNotPerformPostponedAction(objc::SEL action, objc::Object*)
{
    // A refused selection of a device or task is given up with the request
    // it carried; a refused close is said to the application.
    if (action == objc::sel_registerName("closeAndTerminate:") && owner_)
        owner_->replyToPerformTerminate(false);
}

bool KLDUtilityWindowOwner::openURL(const QUrl& url)
{
    return appkit::OpenURL(url);
}

// Blocks until the user answers, unlike showSheetAlert, which reports through its didEnd function.
void KLDUtilityWindowOwner::runAlertPanel(const QString& title, const QString& message)
{
    appkit::NSAlert alert(title, message, {}, {});
    alert.runModal();
}

}  // namespace kld::utility

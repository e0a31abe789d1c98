#include "KLDUtilityWindowController.h"

#include <AppKit/CFQtString.h>
#include <AppKit/Geometry.h>
#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFString.h>

#include <KLDCommonLib/KLDFunctions.h>
#include <objcruntime/Invocation.h>

#include <QCloseEvent>
#include <QEvent>

#include <CFOwner.h>

#include "KLDControllerTree.h"
#include "KLDMainHostController.h"

// The window tells its controller when it closes or becomes key.
class KLDUtilityWindow : public QMainWindow {
public:
    explicit KLDUtilityWindow(KLDUtilityWindowController* controller) : controller_(controller)
    {
        setAttribute(Qt::WA_DeleteOnClose, false);
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        QMainWindow::closeEvent(event);
        if (event->isAccepted() && controller_->owner_)
            controller_->owner_->utilityWindowWillClose(controller_);
    }
    void changeEvent(QEvent* event) override
    {
        QMainWindow::changeEvent(event);
        if (event->type() == QEvent::ActivationChange && isActiveWindow() && controller_->owner_)
            controller_->owner_->utilityWindowDidBecomeKey(controller_);
    }

private:
    KLDUtilityWindowController* controller_;
};

namespace {

OBJC_REGISTER_CLASS(
    gKLDUtilityWindowController,
    {"KLDUtilityWindowController",
     nullptr,
     []() -> objc::Object* { return new KLDUtilityWindowController; },
     {},
     {objc::Method<&KLDUtilityWindowController::closeAndTerminate>("closeAndTerminate:"),
      objc::Method<&KLDUtilityWindowController::performSelectTaskNotification>("performSelectTaskNotification:")}});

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
    const std::size_t most = objc::Invocation::kMaxArguments + 1;
    const void* arguments = CFDictionaryGetValue(description, kInvocationArgumentsKey);
    if (arguments && CFGetTypeID(arguments) == CFArrayGetTypeID()) {
        auto list = static_cast<CFArrayRef>(arguments);
        for (CFIndex i = 0; i < CFArrayGetCount(list) && invocation->argumentCount() < most; ++i)
            invocation->addValue(CFArrayGetValueAtIndex(list, i));
    }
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
    if (schema) {
        const void* element = schema;
        __CFOwner<CFArrayRef> descriptions(CFArrayCreate(nullptr, &element, 1, &kCFTypeArrayCallBacks));
        root_.reset(KLDInstallRootController(descriptions, content, this));
    }
    actions_ = std::make_unique<KLDPostponedActionManager>(this, this);
}

KLDUtilityWindowController::~KLDUtilityWindowController()
{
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
    device_ = device;
    options_ = options;
    smartGroup_ = smartGroup;
    window_->setWindowTitle(QString::fromStdString(device.name().empty() ? device.uri() : device.name()));
    applyLaunchOptions(options);
}

CFDictionaryRef KLDUtilityWindowController::copySettingDictionary() const
{
    CFMutableDictionaryRef settings =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    const appkit::Rect frame = appkit::Frame(window_);
    const appkit::Point topLeft{frame.origin.x, frame.origin.y + frame.size.height};
    __CFOwner<CFStringRef> point(appkit::CreateCFString(appkit::StringFromPoint(topLeft)));
    CFDictionarySetValue(settings, CFSTR("frameTopLeftPoint"), point);
    CFDictionarySetValue(settings, CFSTR("isToolbarVisible"), toolbar_->isHidden() ? kCFBooleanFalse : kCFBooleanTrue);
    if (root_ && !root_->persistenceIdentifier().empty()) {
        __CFOwner<CFMutableDictionaryRef> state(
            CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        root_->storeStateTo(state);
        if (CFDictionaryGetCount(state) > 0)
            CFDictionarySetValue(settings, WindowSettingsKey(root_->persistenceIdentifier()), state);
    }
    return settings;
}

void KLDUtilityWindowController::applySettings(CFDictionaryRef settings)
{
    if (settings && CFGetTypeID(settings) != CFDictionaryGetTypeID())
        settings = nullptr;
    const void* point = settings ? CFDictionaryGetValue(settings, CFSTR("frameTopLeftPoint")) : nullptr;
    if (point && CFGetTypeID(point) == CFStringGetTypeID()) {
        // The platform window made first: its frame's decoration is known.
        window_->winId();
        appkit::SetFrameTopLeftPoint(window_,
                                     appkit::PointFromString(appkit::ToQString(static_cast<CFStringRef>(point))));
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
    if (auto* main = dynamic_cast<KLDMainHostController*>(root_.get()))
        main->restoreStateFrom(static_cast<CFDictionaryRef>(state), owner_ ? owner_->deviceCount() : -1);
    else
        root_->restoreStateFrom(static_cast<CFDictionaryRef>(state));
}

void KLDUtilityWindowController::setModelConfiguration(CFDictionaryRef configuration)
{
    if (configuration)
        CFRetain(configuration);
    if (configuration_)
        CFRelease(configuration_);
    configuration_ = configuration;
}

void KLDUtilityWindowController::applyLaunchOptions(const KLDLaunchOptions& options)
{
    if (options.action)
        performAction(*options.action, options.actionArguments.value_or(std::vector<std::string>{}));
}

void KLDUtilityWindowController::performAction(const std::string& action, const std::vector<std::string>& arguments)
{
    if (action.empty())
        return;
    const void* map = configuration_ && CFGetTypeID(configuration_) == CFDictionaryGetTypeID()
        ? CFDictionaryGetValue(configuration_, CFSTR("actionsMap"))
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
    pendingTasks_.push_back({name, std::move(invocation)});
    actions_->performPostponedAction(objc::sel_registerName("performSelectTaskNotification:"), nullptr, nullptr);
    return true;
}

void KLDUtilityWindowController::performSelectTaskNotification(objc::Object*)
{
    if (pendingTasks_.empty())
        return;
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

void KLDUtilityWindowController::performCloseAndTerminate()
{
    activateWindow();
    actions_->performPostponedAction(objc::sel_registerName("closeAndTerminate:"), nullptr, nullptr);
}

void KLDUtilityWindowController::closeAndTerminate(objc::Object*)
{
    KLDObjectOwner<KLDUtilityWindowController> keep(static_cast<KLDUtilityWindowController*>(retain()));
    KLDUtilityWindowOwner* owner = owner_;
    window_->close();
    if (owner)
        owner->replyToPerformTerminate(true);
}

void KLDUtilityWindowController::updateKeyViewLoop() {}

void KLDUtilityWindowController::childControllerWillChangeViewSizeTo(KLDBaseViewController*, appkit::Size size)
{
    if (QWidget* content = window_->centralWidget())
        window_->resize(window_->width() - content->width() + static_cast<int>(size.width),
                        window_->height() - content->height() + static_cast<int>(size.height));
}

void KLDUtilityWindowController::adjustWindowSize()
{
    if (root_)
        childControllerWillChangeViewSizeTo(root_.get(), root_->wantedViewSize());
}

int KLDUtilityWindowController::shouldAllowChangesFor(const void*, CFTypeRef parameters)
{
    return root_ ? root_->shouldAllowChangesFor(root_.get(), parameters) : kKLDAllowChanges;
}

void KLDUtilityWindowController::couldNotPerformPostponedAction(objc::SEL action, objc::Object*)
{
    if (action == objc::sel_registerName("performSelectTaskNotification:") && !pendingTasks_.empty())
        pendingTasks_.pop_front();
    if (action == objc::sel_registerName("closeAndTerminate:") && owner_)
        owner_->replyToPerformTerminate(false);
}

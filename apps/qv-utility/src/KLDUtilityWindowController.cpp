#include "KLDUtilityWindowController.h"

#include <AppKit/CFQtString.h>
#include <AppKit/Geometry.h>
#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFString.h>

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

OBJC_REGISTER_CLASS(gKLDUtilityWindowController,
                    {"KLDUtilityWindowController",
                     nullptr,
                     []() -> objc::Object* { return new KLDUtilityWindowController; },
                     {},
                     {objc::Method<&KLDUtilityWindowController::closeAndTerminate>("closeAndTerminate:")}});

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
    if (action == objc::sel_registerName("closeAndTerminate:") && owner_)
        owner_->replyToPerformTerminate(false);
}

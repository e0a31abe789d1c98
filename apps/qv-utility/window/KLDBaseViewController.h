// The base of the view controllers a utility window is built from: made by
// class name from a controller description, with its parameters, its view,
// its place in the controller tree and its answer to the change guard.
#ifndef TRV_QVUTILITY_KLDBASEVIEWCONTROLLER_H
#define TRV_QVUTILITY_KLDBASEVIEWCONTROLLER_H

#include <AppKit/Geometry.h>
#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDictionary.h>
#include <KLDCommonLib/KLDPostponedActionManager.h>
#include <objcruntime/Runtime.h>

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

class QAction;
class QMenu;
namespace appkit {
class NSToolbar;
}

namespace kld::utility {

class KLDBaseViewController;

// A controller that hosts others (a two-pane controller, the window's
// controller): key-view loops and size changes of its children go up to it.
class KLDMultiHostController {
public:
    virtual ~KLDMultiHostController() = default;
    virtual void updateKeyViewLoop() = 0;
    virtual void childControllerWillChangeViewSizeTo(KLDBaseViewController* child, appkit::Size size) = 0;
};

// What the window's controller offers its root controller beyond that.
class KLDControllerWindowHost : public KLDMultiHostController {
public:
    // Sizes the window to its root controller's wanted size.
    virtual void adjustWindowSize() = 0;
    // The object the decision notifications of this window are posted for.
    virtual const void* utilityWindowController() = 0;
};

class KLDBaseViewController : public objc::Object, public KLDPostponedActionHost {
public:
    KLDBaseViewController();
    ~KLDBaseViewController() override;

    // Keeps the parameters and makes the view; false when the controller
    // cannot work with them (it is then released unused).
    virtual bool initWithParameters(CFDictionaryRef parameters);

    QWidget* view() const { return view_; }
    CFDictionaryRef parameters() const { return parameters_; }
    KLDBaseViewController* parent() const { return parent_; }
    void setParent(KLDBaseViewController* parent) { parent_ = parent; }
    // Set on the root controller only.
    KLDControllerWindowHost* windowHost() const { return windowHost_; }
    void setWindowHost(KLDControllerWindowHost* host) { windowHost_ = host; }

    // Makes the children of the descriptions (`depth` is this controller's
    // depth in the tree); a leaf has none.
    virtual void installSubControllers(CFArrayRef descriptions, int depth);
    virtual void didInstall() {}
    virtual void willUninstall() {}

    // The key under which its state is kept; empty when it keeps none.
    virtual std::string persistenceIdentifier() const { return {}; }
    virtual void storeStateTo(CFMutableDictionaryRef state) {}
    virtual void restoreStateFrom(CFDictionaryRef state) {}

    virtual QWidget* firstKeyView() { return view_; }
    virtual QWidget* lastKeyView() { return view_; }
    virtual appkit::Size wantedViewSize();
    // Appends its items to the application's Devices menu, and to its View
    // menu.
    virtual void setupItemsInDevicesMenu(QMenu* menu) {}
    virtual void setupItemsInViewMenu(QMenu* menu) {}
    // Inserts the window toolbar's item of the identifier before `index`
    // when this controller makes it; null when it does not.
    virtual QAction* toolbarItemForItemIdentifier(const QString& identifier, appkit::NSToolbar* toolbar, int index)
    {
        return nullptr;
    }

    // The change guard: 0 allow, 1 refuse, 2 ask. A leaf asks its parent
    // unless the parent is the asker.
    int shouldAllowChangesFor(const void* asker, CFTypeRef parameters) override;
    // Runs the action on this controller now, later or never, as the guard
    // decides (see KLDPostponedActionManager).
    bool performPostponedAction(objc::SEL action, objc::Object* object, CFTypeRef parameters);
    void couldNotPerformPostponedAction(objc::SEL action, objc::Object* object) override {}
    const void* utilityWindowController() override;

    // Passes the key-view loop and size changes up: to the parent when it
    // hosts controllers, else to the window.
    virtual void updateKeyViewLoop();
    void notifyParentAboutChangingSize(appkit::Size size);

protected:
    // The view; a plain one unless a subclass builds its own.
    virtual QWidget* loadView();
    KLDMultiHostController* multiHost() const;

private:
    QPointer<QWidget> view_;
    CFDictionaryRef parameters_ = nullptr;
    KLDBaseViewController* parent_ = nullptr;
    KLDControllerWindowHost* windowHost_ = nullptr;
    std::unique_ptr<KLDPostponedActionManager> actions_;
};

}  // namespace kld::utility

#endif

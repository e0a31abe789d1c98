/*
 * Gives view controllers their default behaviour as nodes of a tree linked by raw parent pointers.
 * Requests such as the change guard, size changes and key-view updates travel upwards, and the
 * root alone reaches the window through its window host. The view comes from initWithParameters,
 * not the constructor, so it is null until then.
 */
#include "KLDBaseViewController.h"

namespace kld::utility {

KLDBaseViewController::KLDBaseViewController() = default;

KLDBaseViewController::~KLDBaseViewController()
{
    // The action manager holds pointers to this controller, so it goes before the view and the
    // parameters.
    actions_.reset();
    // The guarded pointer is null if Qt already deleted the view with its parent widget, and the
    // delete then does nothing.
    delete view_.data();
    if (parameters_)
        CFRelease(parameters_);
}

bool KLDBaseViewController::initWithParameters(CFDictionaryRef parameters)
{
    if (parameters)
        parameters_ = static_cast<CFDictionaryRef>(CFRetain(parameters));
    // Called here because a virtual call in the constructor would not reach a subclass's loadView.
    view_ = loadView();
    return view_ != nullptr;
}

QWidget* KLDBaseViewController::loadView()
{
    return new QWidget;
}

void KLDBaseViewController::installSubControllers(CFArrayRef, int) {}

appkit::Size KLDBaseViewController::wantedViewSize()
{
    if (!view_)
        return {};
    return {static_cast<double>(view_->width()), static_cast<double>(view_->height())};
}

int KLDBaseViewController::shouldAllowChangesFor(const void* asker, CFTypeRef parameters)
{
    // Each step passes itself as the asker, so a parent that is asking its child is not asked
    // back, which would recurse. A root, having no parent, allows.
    if (parent_ && parent_ != asker)
        return parent_->shouldAllowChangesFor(this, parameters);
    return kKLDAllowChanges;
}

bool KLDBaseViewController::performPostponedAction(objc::SEL action, objc::Object* object, CFTypeRef parameters)
{
    if (!actions_)
        actions_ = std::make_unique<KLDPostponedActionManager>(this, this);
    return actions_->performPostponedAction(action, object, parameters);
}

const void* KLDBaseViewController::utilityWindowController()
{
    KLDBaseViewController* root = this;
    while (root->parent_)
        root = root->parent_;
    return root->windowHost_ ? root->windowHost_->utilityWindowController() : nullptr;
}

KLDMultiHostController* KLDBaseViewController::multiHost() const
{
    // The window host serves only a controller without a parent. The callers do nothing on null.
    if (parent_)
        return dynamic_cast<KLDMultiHostController*>(parent_);
    return windowHost_;
}

void KLDBaseViewController::updateKeyViewLoop()
{
    if (KLDMultiHostController* host = multiHost())
        host->updateKeyViewLoop();
}

void KLDBaseViewController::notifyParentAboutChangingSize(appkit::Size size)
{
    if (KLDMultiHostController* host = multiHost())
        host->childControllerWillChangeViewSizeTo(this, size);
}

namespace {

OBJC_REGISTER_CLASS(
    gKLDBaseViewController,
    {"KLDBaseViewController", nullptr, []() -> objc::Object* { return new KLDBaseViewController; }, {}, {}});

}  // namespace

}  // namespace kld::utility

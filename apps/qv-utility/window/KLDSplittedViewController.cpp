/*
 * Builds a split view, keeps one retained controller for each pane and puts that controller's view
 * into the pane's layout while the pane is open. Which controller a holder has and which view it
 * shows are kept apart: collapsing a pane takes only the view out, and the slot still holds the
 * controller for a later restore. The split view reports size changes back to this object as its
 * delegate, and an emptied pane that has space again is then refilled. Menus, key views, stored
 * state and questions about changes are passed on to the two children.
 */
#include "KLDSplittedViewController.h"

#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <QVBoxLayout>

#include <algorithm>

#include "KLDControllerTree.h"

namespace kld::utility {

namespace {

// Creates the layout on first use and returns the same one afterwards, so callers need not know
// whether the pane was prepared. Zero margins and spacing let the installed view fill the whole
// pane.
QLayout* HolderLayout(QWidget* holder)
{
    if (!holder->layout()) {
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    return holder->layout();
}

void EmptyHolder(QWidget* holder)
{
    QLayout* layout = HolderLayout(holder);
    // Each takeAt(0) moves the remaining items down, so index 0 is taken until the layout returns
    // null.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* view = item->widget()) {
            view->hide();
            // The view is detached and not deleted, because its controller may have it installed
            // again later. Deleting the layout item below does not delete the widget.
            view->setParent(nullptr);
        }
        delete item;
    }
}

// The returned owner holds the created string. Used as a temporary argument, it lives until the
// end of the whole call, which is long enough for a dictionary with the CFType callbacks to retain
// the key.
TRVCFOwner<CFStringRef> KeyOf(const std::string& text)
{
    return TRVCFOwner<CFStringRef>(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                                           static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8,
                                                           false));
}

OBJC_REGISTER_CLASS(gKLDSplittedViewController,
                    {"KLDSplittedViewController",
                     "KLDBaseViewController",
                     []() -> objc::Object* { return new KLDSplittedViewController; },
                     {},
                     {}});

}  // namespace

QWidget* KLDSplittedViewController::loadView()
{
    auto* view = new QWidget;
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    splitter_ = new KLDSplitView(view);
    layout->addWidget(splitter_);
    HolderLayout(splitter_->firstSubview());
    HolderLayout(splitter_->lastSubview());
    if (CFDictionaryRef params = parameters()) {
        const void* vertical = CFDictionaryGetValue(params, CFSTR("SplitIsVertical"));
        // A value of another type is ignored, which leaves the split view at its default, side by
        // side.
        if (vertical && CFGetTypeID(vertical) == CFBooleanGetTypeID())
            splitter_->setVertical(CFBooleanGetValue(static_cast<CFBooleanRef>(vertical)));
    }
    // Set after the orientation, so the resize notices of the setup do not reach this controller.
    splitter_->setDelegate(this);
    return view;
}

KLDSplittedViewController::~KLDSplittedViewController()
{
    // The splitter keeps a plain pointer to its delegate, so it is cleared before this object
    // goes; a later resize would otherwise call into a destroyed controller.
    if (splitter_)
        splitter_->setDelegate(nullptr);
    // Both children are told before either is released, so each hears of it while the other still
    // exists.
    if (firstController_)
        firstController_->willUninstall();
    if (lastController_)
        lastController_->willUninstall();
    firstController_.reset();
    lastController_.reset();
}

// The pane follows from the index in the array, not from how many controllers were made: if
// description 0 yields no controller, description 1 still goes to the last pane and the first
// stays empty. The view must be loaded before, since without a splitter holder() is null and no
// view is placed.
void KLDSplittedViewController::installSubControllers(CFArrayRef descriptions, int depth)
{
    const CFIndex count = std::min<CFIndex>(CFArrayGetCount(descriptions), allowedNumberOfControllers);
    for (CFIndex i = 0; i < count; ++i) {
        const void* description = CFArrayGetValueAtIndex(descriptions, i);
        ObjectOwner<KLDBaseViewController> controller(KLDMakeController(description, depth + 1));
        if (!controller)
            continue;
        const int holder = i == 0 ? kHolder1 : kHolder2;
        controller->setParent(this);
        // The slot takes its own reference here, so the child survives when the local owner ends
        // with this pass of the loop.
        setControllerForHolder(controller.get(), holder);
        installControllerViewIntoHolder(controller->view(), holder);
        KLDFinishInstalling(controller.get(), description, depth + 1);
    }
}

QWidget* KLDSplittedViewController::holder(int holder) const
{
    if (!splitter_)
        return nullptr;
    return holder == kHolder1 ? splitter_->firstSubview() : holder == kHolder2 ? splitter_->lastSubview() : nullptr;
}

QWidget* KLDSplittedViewController::shownView(int which) const
{
    QWidget* pane = holder(which);
    if (!pane || !pane->layout() || pane->layout()->count() == 0)
        return nullptr;
    return pane->layout()->itemAt(0)->widget();
}

// An unknown holder has no slot and stores nothing. Giving a holder the controller it already has
// leaves the slot alone, but the key view loop is still updated.
void KLDSplittedViewController::setControllerForHolder(KLDBaseViewController* controller, int holder)
{
    ObjectOwner<KLDBaseViewController>* slot = holder == kHolder1 ? &firstController_
        : holder == kHolder2                                      ? &lastController_
                                                                  : nullptr;
    if (slot && slot->get() != controller) {
        // The slot takes over a reference when reset, so one is added for it first.
        if (controller)
            controller->retain();
        slot->reset(controller);
    }
    updateKeyViewLoop();
}

KLDBaseViewController* KLDSplittedViewController::controllerForHolder(int holder) const
{
    return holder == kHolder1 ? firstController_.get() : holder == kHolder2 ? lastController_.get() : nullptr;
}

void KLDSplittedViewController::replaceController(KLDBaseViewController* old, KLDBaseViewController* replacement,
                                                  int holder)
{
    // Setting the slot may drop the last other reference to the old controller while its view is
    // still in the pane. This reference keeps it alive until the view has been taken out.
    ObjectOwner<KLDBaseViewController> keep(old ? static_cast<KLDBaseViewController*>(old->retain()) : nullptr);
    if (old)
        old->willUninstall();
    if (replacement)
        replacement->setParent(this);
    setControllerForHolder(replacement, holder);
    installControllerViewIntoHolder(replacement ? replacement->view() : nullptr, holder);
    // Told last, when the replacement has its parent, its slot and its place in the pane.
    if (replacement)
        replacement->didInstall();
}

void KLDSplittedViewController::installControllerViewIntoHolder(QWidget* view, int which)
{
    QWidget* pane = holder(which);
    if (!pane)
        return;
    EmptyHolder(pane);
    const double percentage = splitter_->splitterPercentage();
    // The percentage is the last pane's share: at 0.0 the last holder gets no view but the first
    // does, and at 1.0 it is the other way round. A view left out here stays with its controller
    // until restoreCollapsedHolderIfNeeded.
    const bool shown = which == kHolder2 ? percentage != 0.0 : percentage != 1.0;
    if (view && shown) {
        HolderLayout(pane)->addWidget(view);
        view->show();
    }
    pane->update();
}

// Takes the view out before the pane is resized. If the share still ends up between 0 and 1, the
// resize notice brings the view back through restoreCollapsedHolderIfNeeded.
void KLDSplittedViewController::collapseHolder(int which)
{
    QWidget* pane = holder(which);
    if (!pane)
        return;
    EmptyHolder(pane);
    splitter_->resizeSubviewsToPercentage(which == kHolder1 ? 1.0 : 0.0);
}

// Runs on each resize notice from the splitter. With a share of exactly 0 or 1 a pane is still
// collapsed and nothing changes; at 0.3, say, both have space and an empty one can be refilled.
// One call refills at most one pane, looking at the first pane first.
void KLDSplittedViewController::restoreCollapsedHolderIfNeeded()
{
    const double percentage = splitter_->splitterPercentage();
    if (percentage == 0.0 || percentage == 1.0)
        return;
    if (!shownView(kHolder1)) {
        if (firstController_)
            installControllerViewIntoHolder(firstController_->view(), kHolder1);
    } else if (!shownView(kHolder2)) {
        if (lastController_)
            installControllerViewIntoHolder(lastController_->view(), kHolder2);
    }
}

void KLDSplittedViewController::setupItemsInDevicesMenu(QMenu* menu)
{
    if (firstController_)
        firstController_->setupItemsInDevicesMenu(menu);
    if (lastController_)
        lastController_->setupItemsInDevicesMenu(menu);
}

void KLDSplittedViewController::setupItemsInViewMenu(QMenu* menu)
{
    if (firstController_)
        firstController_->setupItemsInViewMenu(menu);
    if (lastController_)
        lastController_->setupItemsInViewMenu(menu);
}

QAction* KLDSplittedViewController::toolbarItemForItemIdentifier(const QString& identifier, appkit::NSToolbar* toolbar,
                                                                 int index)
{
    QAction* item =
        firstController_ ? firstController_->toolbarItemForItemIdentifier(identifier, toolbar, index) : nullptr;
    if (!item && lastController_)
        item = lastController_->toolbarItemForItemIdentifier(identifier, toolbar, index);
    return item;
}

// A pane without a view is passed over, so focus does not go into a collapsed one. If the first
// controller has no key view, the last one is asked; lastKeyView does the same in the opposite
// order.
QWidget* KLDSplittedViewController::firstKeyView()
{
    if (shownView(kHolder1) && firstController_)
        if (QWidget* key = firstController_->firstKeyView())
            return key;
    if (shownView(kHolder2) && lastController_)
        return lastController_->firstKeyView();
    return nullptr;
}

QWidget* KLDSplittedViewController::lastKeyView()
{
    if (shownView(kHolder2) && lastController_)
        if (QWidget* key = lastController_->lastKeyView())
            return key;
    if (shownView(kHolder1) && firstController_)
        return firstController_->lastKeyView();
    return nullptr;
}

// Each child writes into a dictionary of its own, stored under its persistence identifier, and an
// empty one is left out. The two identifiers must differ, since an equal one would replace the
// first child's entry.
void KLDSplittedViewController::storeStateTo(CFMutableDictionaryRef state)
{
    for (KLDBaseViewController* child : {firstController_.get(), lastController_.get()}) {
        if (!child || child->persistenceIdentifier().empty())
            continue;
        TRVCFOwner<CFMutableDictionaryRef> childState(
            CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        child->storeStateTo(childState);
        if (CFDictionaryGetCount(childState) > 0)
            CFDictionarySetValue(state, KeyOf(child->persistenceIdentifier()), childState);
    }
}

void KLDSplittedViewController::restoreStateFrom(CFDictionaryRef state)
{
    for (KLDBaseViewController* child : {firstController_.get(), lastController_.get()}) {
        if (!child || child->persistenceIdentifier().empty())
            continue;
        const void* childState = CFDictionaryGetValue(state, KeyOf(child->persistenceIdentifier()));
        // A missing entry or one that is no dictionary leaves the child as it is.
        if (childState && CFGetTypeID(childState) == CFDictionaryGetTypeID())
            child->restoreStateFrom(static_cast<CFDictionaryRef>(childState));
    }
}

// Asks the parent and then the children, and the first nonzero answer ends the search. The asker
// is skipped and this controller names itself as the new asker, so the question does not go
// straight back where it came from.
int KLDSplittedViewController::shouldAllowChangesFor(const void* asker, CFTypeRef parameters)
{
    if (parent() && parent() != asker)
        if (int answer = parent()->shouldAllowChangesFor(this, parameters))
            return answer;
    for (KLDBaseViewController* child : {firstController_.get(), lastController_.get()})
        if (child && child != asker)
            if (int answer = child->shouldAllowChangesFor(this, parameters))
                return answer;
    return kKLDAllowChanges;
}

void KLDSplittedViewController::updateKeyViewLoop()
{
    // The two panes are joined only when both show a view: Tab then leads from the last key view
    // of the first pane to the first key view of the last pane.
    if (shownView(kHolder1) && shownView(kHolder2) && firstController_ && lastController_) {
        QWidget* next = lastController_->firstKeyView();
        QWidget* previous = firstController_->lastKeyView();
        if (next && previous && next != previous)
            QWidget::setTabOrder(previous, next);
    }
    KLDBaseViewController::updateKeyViewLoop();
}

void KLDSplittedViewController::childControllerWillChangeViewSizeTo(KLDBaseViewController*, appkit::Size size)
{
    notifyParentAboutChangingSize(size);
}

}  // namespace kld::utility

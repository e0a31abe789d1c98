/*
 * Puts a message view into the controller tree and fills it from the "Message" entry of its
 * parameters.
 */
#include "KLDMessageViewController.h"

#include <AppKit/CFQtString.h>
#include <CoreFoundation/CFString.h>

namespace kld::utility {

namespace {

OBJC_REGISTER_CLASS(gKLDMessageViewController,
                    {"KLDMessageViewController",
                     "KLDBaseViewController",
                     []() -> objc::Object* { return new KLDMessageViewController; },
                     {},
                     {}});

}  // namespace

// messageView() casts the view without a check, so this must return a KLDMessageView.
QWidget* KLDMessageViewController::loadView()
{
    auto* view = new KLDMessageView;
    view->resize(100, 100);
    return view;
}

bool KLDMessageViewController::initWithParameters(CFDictionaryRef parameters)
{
    if (!KLDBaseViewController::initWithParameters(parameters))
        return false;
    CFTypeRef text = parameters ? CFDictionaryGetValue(parameters, CFSTR("Message")) : nullptr;
    // Dictionary values are untyped, so the type is checked before the cast. A missing or
    // non-string message is no failure and leaves the view's present text.
    if (text && CFGetTypeID(text) == CFStringGetTypeID())
        setStatusText(appkit::ToQString(static_cast<CFStringRef>(text)));
    return true;
}

void KLDMessageViewController::setStatusText(const QString& text)
{
    messageView()->setStatusText(text);
}

}  // namespace kld::utility

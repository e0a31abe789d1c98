/*
 * Turns nested property-list descriptions into a tree of live controllers.
 * KLDInstallRootController makes the root from a description, puts its view into the window's
 * content and hands over to KLDFinishInstalling, which has the controller install its children
 * before didInstall is called. KLDMakeController checks the description's own values before it
 * creates an instance, and each rejection yields null.
 */
#include "KLDControllerTree.h"

#include <AppKit/BundleResources.h>
#include <CFStringText.h>
#include <CoreFoundation/CFString.h>
#include <KLDCommonLib/KLDFunctions.h>
#include <objcruntime/Runtime.h>

#include <QVBoxLayout>

#include <string>

#include "KLDBaseViewController.h"
#include "KLDDictionaryFile.h"

namespace kld::utility {

namespace {

// A missing key gives null and leaves `wrong` alone; only a present value of another type sets it.
// The flag is never cleared here, so one flag can gather the outcome of several calls.
const void* ValueOfType(CFDictionaryRef dictionary, CFStringRef key, CFTypeID type, bool* wrong)
{
    const void* value = CFDictionaryGetValue(dictionary, key);
    if (value && CFGetTypeID(value) != type) {
        *wrong = true;
        return nullptr;
    }
    return value;
}

}  // namespace

KLDBaseViewController* KLDMakeController(CFTypeRef description, int depth)
{
    // The limit itself is still allowed: with a limit of 8, depths 0 to 8 pass and depth 9 is
    // refused.
    if (depth > kMaxControllerDepth) {
        KLDLog("Controllers: a controller deeper than %d levels is left out", kMaxControllerDepth);
        return nullptr;
    }
    if (!description || CFGetTypeID(description) != CFDictionaryGetTypeID()) {
        KLDLog("Controllers: a controller description is no dictionary; left out");
        return nullptr;
    }
    auto dictionary = static_cast<CFDictionaryRef>(description);
    bool wrong = false;
    auto name =
        static_cast<CFStringRef>(ValueOfType(dictionary, CFSTR("ControllerClass"), CFStringGetTypeID(), &wrong));
    auto parameters = static_cast<CFDictionaryRef>(
        ValueOfType(dictionary, CFSTR("ControllerParameters"), CFDictionaryGetTypeID(), &wrong));
    // The result is dropped because only the type check matters: a "SubControllers" that is no
    // array rejects the controller here, while KLDSubControllerDescriptions would merely treat it
    // as having no children.
    ValueOfType(dictionary, CFSTR("SubControllers"), CFArrayGetTypeID(), &wrong);
    if (wrong || !name) {
        KLDLog("Controllers: a controller description without a class name or with a value of the wrong type; "
               "left out");
        return nullptr;
    }
    const std::string className = cftext::CString(name);
    objc::Class cls = objc::objc_getClass(className.c_str());
    if (!cls || !objc::class_isSubclassOf(cls, objc::objc_getClass("KLDBaseViewController"))) {
        KLDLog("Controllers: no controller class %s; left out with its subcontrollers", className.c_str());
        return nullptr;
    }
    objc::Object* object = objc::class_createInstance(cls);
    auto* controller = dynamic_cast<KLDBaseViewController*>(object);
    // The cast gives null both for a failed creation and for an object of another type, so only
    // the second case has something to release.
    if (!controller) {
        if (object)
            object->release();
        KLDLog("Controllers: class %s makes no controller; left out with its subcontrollers", className.c_str());
        return nullptr;
    }
    // `parameters` is null when the description has none, so initWithParameters must cope with
    // that.
    if (!controller->initWithParameters(parameters)) {
        controller->release();
        KLDLog("Controllers: %s refused its parameters; left out with its subcontrollers", className.c_str());
        return nullptr;
    }
    return controller;
}

CFArrayRef KLDSubControllerDescriptions(CFTypeRef description)
{
    if (!description || CFGetTypeID(description) != CFDictionaryGetTypeID())
        return nullptr;
    const void* children = CFDictionaryGetValue(static_cast<CFDictionaryRef>(description), CFSTR("SubControllers"));
    // An empty array counts as none, so callers need only test for null. The array returned is
    // borrowed from the description and must not be released.
    if (!children || CFGetTypeID(children) != CFArrayGetTypeID() ||
        CFArrayGetCount(static_cast<CFArrayRef>(children)) == 0)
        return nullptr;
    return static_cast<CFArrayRef>(children);
}

void KLDFinishInstalling(KLDBaseViewController* controller, CFTypeRef description, int depth)
{
    // Children are installed first, so didInstall finds the subtree in place. The depth passed on
    // is this controller's own, not its children's.
    if (CFArrayRef children = KLDSubControllerDescriptions(description)) {
        controller->installSubControllers(children, depth);
        controller->updateKeyViewLoop();
    }
    controller->didInstall();
}

CFDictionaryRef KLDCopyControllersSchemaAtPath(const QString& path)
{
    return KLDCopyDictionaryFile(path.toStdString(),
                                 {"Controllers", "no ControllersSchema", "holds no controller description"});
}

CFDictionaryRef KLDCopyControllersSchema(CFBundleRef bundle)
{
    return KLDCopyControllersSchemaAtPath(appkit::PathForResource("ControllersSchema", "plist", bundle));
}

KLDBaseViewController* KLDInstallRootController(CFArrayRef descriptions, QWidget* content,
                                                KLDControllerWindowHost* host)
{
    if (!descriptions || CFArrayGetCount(descriptions) == 0)
        return nullptr;
    const void* description = CFArrayGetValueAtIndex(descriptions, 0);
    KLDBaseViewController* root = KLDMakeController(description, 0);
    if (!root)
        return nullptr;
    root->setWindowHost(host);
    // The view follows the content's size.
    if (!content->layout()) {
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // takeAt(0) moves the later items up, so the loop ends when the layout is empty. Deleting an
    // item does not delete its widget; the old widget is only hidden and detached.
    while (QLayoutItem* item = content->layout()->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->setParent(nullptr);
        }
        delete item;
    }
    content->layout()->addWidget(root->view());
    root->view()->show();
    KLDFinishInstalling(root, description, 0);
    return root;
}

}  // namespace kld::utility

// The task bundle "DiscPrintingSettingsTask": the disc printing settings
// page as a task of a device window. Its principal class takes the window's
// transport connection, reads its entry of the model configuration, and
// answers the window's list and change guard for the page. Its texts
// ("Localizable") and its icon ("DiscPrintingSettingsTask.png") are
// resources of its own bundle.
#include <AppKit/BundleResources.h>
#include <CoreFoundation/CFDictionary.h>
#include <KLDCommonLib/KLDTransportConnection.h>
#include <KLDTasks/KLDTaskController.h>
#include <objcruntime/Runtime.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <memory>
#include <string>

#include "DiscTask/KLDDiscPrintingSettingsTaskController.h"
#include "DiscTask/KLDPrinterConnection.h"
#include "DiscTask/KLDTaskConfiguration.h"
#include "DiscTask/KLDTransportPrinterConnection.h"

namespace disctask {

namespace {

// Adapts the disc settings page to the window's task interface. The window first hands over a
// connection and then the configuration entry; the page is built from both when a name, view or
// key view is first asked for, or on activation. After that, calls are passed on to the page, and
// those that only make sense for an existing page do nothing or answer false without one. The
// printer object is owned here and lent to the page, so it has to outlive it.
class KLDDiscPrintingSettingsTask : public kld::KLDTaskController {
public:
    // The page holds a raw pointer to the printer, so it is deleted here, before the members go.
    // If a parent widget has already deleted it, the guarded pointer is null and the delete does
    // nothing.
    ~KLDDiscPrintingSettingsTask() override { delete page_.data(); }

    bool initWithPrinterConnection(objc::Object* connection) override
    {
        auto* transport = dynamic_cast<kld::KLDTransportConnection*>(connection);
        // The cast gives null for a null connection or one of another class, and the base class is
        // then not initialised.
        if (!transport || !KLDTaskController::initWithPrinterConnection(connection))
            return false;
        printer_ = std::make_unique<disctask::KLDTransportPrinterConnection>(transport->transport());
        return true;
    }
    bool checkApplicability(CFDictionaryRef description) override
    {
        if (!KLDTaskController::checkApplicability(description))
            return false;
        // The page gets its copy of this map when it is built, so a description that arrives later
        // does not reach an existing page.
        description_ = disctask::VariantFromPropertyList(description).toMap();
        return true;
    }

    // Builds the page if need be; before a connection is set there is none, and the base class's
    // name is used.
    QString taskName() override { return page() ? page()->taskName() : KLDTaskController::taskName(); }
    QIcon taskIcon() override
    {
        const QImage image =
            appkit::BundleImage(QStringLiteral("DiscPrintingSettingsTask.png"), objc::objc_bundleForClass(getClass()));
        return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
    }
    int taskGroup() override { return disctask::KLDDiscPrintingSettingsTaskController::taskGroup(); }
    QWidget* taskView() override { return page(); }
    QWidget* firstKeyView() override { return page() ? page()->firstKeyView() : nullptr; }
    QWidget* lastKeyView() override { return page() ? page()->lastKeyView() : nullptr; }
    void taskDidBecameActive() override
    {
        if (page()) {
            // Set on each activation, before the page is told, because the page uses this
            // controller as the object of the notifications it posts and observes.
            page_->setWindowController(utilityWindowController());
            page_->taskDidBecameActive();
        }
    }
    void taskWillResignActive() override
    {
        // Tests the pointer instead of calling page(), so that leaving a task never opened does
        // not build one.
        if (page_)
            page_->taskWillResignActive();
    }
    void validateControls() override
    {
        if (page_)
            page_->validateControls();
    }
    bool isBusy() override { return page_ && page_->isTransferring(); }
    bool isChanged() override { return page_ && page_->isChanged(); }
    void apply(objc::Object*, kld::KLDTaskApplyDelegate* delegate, objc::Object* userInfo) override
    {
        // With no page there is nothing to store, so success is reported at once and the caller is
        // not left waiting.
        if (!page_) {
            if (delegate)
                delegate->taskControllerDidApplySettings(this, true, nullptr, userInfo);
            return;
        }
        // The answer may come after this call has returned, when the transfer ends, so the object
        // is retained until the delegate has been told.
        objc::Object* kept = userInfo ? userInfo->retain() : nullptr;
        // Guarded, so a page deleted before the answer gives a null window instead of a dangling
        // pointer.
        QPointer<QWidget> page = page_.data();
        page_->applyWithCompletion([this, delegate, kept, page](bool applied) {
            if (delegate)
                delegate->taskControllerDidApplySettings(this, applied, page ? page->window() : nullptr, kept);
            if (kept)
                kept->release();
        });
    }

private:
    // The page, made when first asked for.
    disctask::KLDDiscPrintingSettingsTaskController* page()
    {
        // Also true after the page was deleted from outside, in which case the next request builds
        // a new one.
        if (!page_ && printer_) {
            CFBundleRef bundle = objc::objc_bundleForClass(getClass());
            // Texts are looked up in this class's own bundle; without a localizer the page would
            // use the main bundle's.
            page_ = new disctask::KLDDiscPrintingSettingsTaskController(
                printer_.get(), description_, nullptr, [bundle](const QString& key) {
                    return appkit::LocalizedString(key, QStringLiteral("Localizable"), bundle);
                });
            page_->setWindowController(utilityWindowController());
        }
        return page_.data();
    }

    std::unique_ptr<disctask::KLDTransportPrinterConnection> printer_;
    QVariantMap description_;
    // Not an owner: it turns null when the widget is deleted elsewhere.
    QPointer<disctask::KLDDiscPrintingSettingsTaskController> page_;
};

// The factory takes no arguments, which is why the connection arrives through
// initWithPrinterConnection.
OBJC_REGISTER_CLASS(gKLDDiscPrintingSettingsTask,
                    {"KLDDiscPrintingSettingsTask",
                     "KLDTaskController",
                     []() -> objc::Object* { return new KLDDiscPrintingSettingsTask; },
                     {},
                     {}});

}  // namespace

}  // namespace disctask

/*
 * Runs a search dialog, free-standing or as a sheet, and a toolbar search field that follows the
 * device selection. The dialog is built on first need, and its outcome reaches the delegate as a
 * return code. Closing by code goes through closeWindowWithReturnCode() and closing by the system
 * through windowWillClose(); both clear sheetOn_ before telling the delegate. The toolbar item
 * works apart from the dialog and learns of devices by notification.
 */
#include "KLDSearchWindowController.h"

#include <AppKit/BundleResources.h>
#include <AppKit/Sheet.h>
#include <KLDCommonLib/KLDConstants.h>

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "KLDNotifications.h"

namespace kld::utility {

namespace {

// The search window tells its controller when the system closes it.
class SearchWindow : public QDialog {
public:
    explicit SearchWindow(KLDSearchWindowController* controller) : controller_(controller) {}

protected:
    void closeEvent(QCloseEvent* event) override
    {
        QWidget::closeEvent(event);  // not the dialog's, which would cancel
        if (event->isAccepted())
            controller_->windowWillClose();
    }
    // Sends the dialog's own rejection, such as the Escape key, through the controller, so that
    // the window is not hidden without the controller knowing.
    void reject() override { controller_->cancel(); }

private:
    KLDSearchWindowController* controller_;
};

// A null dictionary counts as lacking the key.
bool HasKey(CFDictionaryRef info, std::string_view key)
{
    return info && CFDictionaryGetValue(info, KLDNotificationName(key)) != nullptr;
}

}  // namespace

KLDSearchWindowController::KLDSearchWindowController() = default;

KLDSearchWindowController::~KLDSearchWindowController()
{
    // Cleared first so that nothing set off by ending the sheet or deleting the window calls the
    // delegate during destruction.
    delegate_ = nullptr;
    if (window_ && sheetOn_)
        appkit::EndSheet(window_, kClosed);
    delete window_.data();
}

// Builds the window once; later calls return at once, so the accessors can call it freely.
void KLDSearchWindowController::load()
{
    if (window_)
        return;
    auto* window = new SearchWindow(this);
    window->setWindowTitle(appkit::LocalizedString(QStringLiteral("SearchItemTitleString")));
    auto* layout = new QVBoxLayout(window);
    auto* field = new QLineEdit(window);
    field->setObjectName(QStringLiteral("searchField"));
    layout->addWidget(field);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(appkit::LocalizedString(QStringLiteral("Cancel")), window);
    auto* search = new QPushButton(appkit::LocalizedString(QStringLiteral("Search")), window);
    search->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(search);
    layout->addLayout(buttons);
    // The window is the context object of these connections, so they end with it.
    QObject::connect(cancel, &QPushButton::clicked, window, [this] { this->cancel(); });
    QObject::connect(search, &QPushButton::clicked, window, [this] { this->search(); });
    QObject::connect(field, &QLineEdit::returnPressed, window, [this] { this->search(); });
    window_ = window;
    field_ = field;
}

QWidget* KLDSearchWindowController::window()
{
    load();
    return window_;
}

QLineEdit* KLDSearchWindowController::searchField()
{
    load();
    return field_;
}

void KLDSearchWindowController::showWindow()
{
    load();
    window_->show();
}

void KLDSearchWindowController::showWindowModalForWindow(QWidget* window)
{
    load();
    // Does nothing when the window is already showing, when there is no window to attach to, or
    // when that window already carries a sheet.
    if (window_->isVisible() || sheetOn_ || !window || appkit::AttachedSheet(window))
        return;
    // Recorded because closeWindowWithReturnCode() and the destructor end a sheet only when this
    // is set.
    sheetOn_ = window;
    appkit::BeginSheet(window_, window);
}

void KLDSearchWindowController::closeWindowWithReturnCode(int code)
{
    if (window_ && sheetOn_) {
        // Reset before EndSheet(), so code that runs from there already sees the sheet as
        // finished.
        sheetOn_ = nullptr;
        appkit::EndSheet(window_, code);
    }
    // Hiding sends no close event, so windowWillClose() does not run as well and the delegate
    // hears of this closing once.
    if (window_)
        window_->hide();
    if (delegate_)
        delegate_->searchWindowControllerDidEndWithCode(this, code);
}

void KLDSearchWindowController::windowWillClose()
{
    sheetOn_ = nullptr;
    if (delegate_)
        delegate_->searchWindowControllerDidEndWithCode(this, kClosed);
}

QString KLDSearchWindowController::searchString()
{
    // Reading does not build the window: before load() the search string is simply empty.
    // setSearchString() does build it, as it needs a field to write to.
    return field_ ? field_->text() : QString();
}

void KLDSearchWindowController::setSearchString(const QString& text)
{
    load();
    field_->setText(text);
}

KLDSearchToolbarItem::KLDSearchToolbarItem()
{
    // A null object means that selections in any window are heard, not those of one controller.
    KLDObserve<KLDSearchToolbarItem, &KLDSearchToolbarItem::utilityWindowControllerDidSelectDevice>(
        this, kKLDUtilityWindowControllerDidSelectDeviceNotification, nullptr);
}

KLDSearchToolbarItem::~KLDSearchToolbarItem()
{
    // The center keeps a bare pointer to this item, so it must be removed before the item goes.
    CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), this);
    delete field_.data();
}

void KLDSearchToolbarItem::utilityWindowControllerDidSelectDevice(CFDictionaryRef info)
{
    // Searching needs both a model description and a connection; with one of them absent, or no
    // info, the field is disabled. The result is kept in enabled_ because the field may not exist
    // yet, and view() applies it on creation.
    enabled_ = HasKey(info, kKLDModelDescriptionUserInfoKey) && HasKey(info, kKLDPrinterConnectionUserInfoKey);
    validate();
}

void KLDSearchToolbarItem::validate()
{
    if (field_)
        field_->setEnabled(enabled_);
}

QLineEdit* KLDSearchToolbarItem::view()
{
    if (!field_) {
        // Created without a parent on the first call; the destructor deletes it.
        field_ = new QLineEdit;
        field_->setPlaceholderText(appkit::LocalizedString(QStringLiteral("SearchItemTitleString")));
        field_->setFixedHeight(22);
        field_->setMinimumWidth(100);
        field_->setMaximumWidth(200);
        field_->setEnabled(enabled_);
    }
    return field_;
}

}  // namespace kld::utility

// The search of tasks: a small window with a text field, shown as a sheet
// on a utility window, whose end (closed 1, cancelled 2, search 3) goes to
// its delegate once; and the toolbar item that opens it, enabled while the
// last device selection of any utility window named a model and a
// connection.
#ifndef TRV_QVUTILITY_TASKS_KLDSEARCHWINDOWCONTROLLER_H
#define TRV_QVUTILITY_TASKS_KLDSEARCHWINDOWCONTROLLER_H

#include <CoreFoundation/CFDictionary.h>

#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QString>

namespace kld::utility {

class KLDSearchWindowController;

class KLDSearchWindowDelegate {
public:
    virtual ~KLDSearchWindowDelegate() = default;
    virtual void searchWindowControllerDidEndWithCode(KLDSearchWindowController* controller, int code) = 0;
};

class KLDSearchWindowController {
public:
    enum Code { kClosed = 1, kCancelled = 2, kSearch = 3 };

    KLDSearchWindowController();
    ~KLDSearchWindowController();
    KLDSearchWindowController(const KLDSearchWindowController&) = delete;
    KLDSearchWindowController& operator=(const KLDSearchWindowController&) = delete;

    void setDelegate(KLDSearchWindowDelegate* delegate) { delegate_ = delegate; }
    QWidget* window();
    QLineEdit* searchField();
    bool isSheet() const { return sheetOn_ != nullptr; }

    void showWindow();
    // Nothing when the search window shows already, for no window, or for
    // a window that has a sheet.
    void showWindowModalForWindow(QWidget* window);
    void search() { closeWindowWithReturnCode(kSearch); }
    void cancel() { closeWindowWithReturnCode(kCancelled); }
    void closeWindow() { closeWindowWithReturnCode(kClosed); }
    void closeWindowWithReturnCode(int code);
    // The window closed by the system.
    void windowWillClose();

    QString searchString();
    void setSearchString(const QString& text);

private:
    void load();

    KLDSearchWindowDelegate* delegate_ = nullptr;
    QPointer<QDialog> window_;
    QPointer<QLineEdit> field_;
    QPointer<QWidget> sheetOn_;
};

// The toolbar's search field: enabled exactly while the last device
// selection of any utility window carried a model and a connection.
class KLDSearchToolbarItem {
public:
    KLDSearchToolbarItem();
    ~KLDSearchToolbarItem();
    KLDSearchToolbarItem(const KLDSearchToolbarItem&) = delete;
    KLDSearchToolbarItem& operator=(const KLDSearchToolbarItem&) = delete;

    void utilityWindowControllerDidSelectDevice(CFDictionaryRef info);
    bool isEnabled() const { return enabled_; }
    // Enables the field exactly when the item is.
    void validate();
    QLineEdit* view();

private:
    bool enabled_ = false;
    QPointer<QLineEdit> field_;
};

}  // namespace kld::utility

#endif

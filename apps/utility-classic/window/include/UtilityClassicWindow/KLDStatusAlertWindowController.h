// The window of the printer's critical errors: a table of their titles and
// the explanation of the selected one, with an OK button that puts the
// window away until the errors change; shown, updated and hidden by the
// status monitor. While it shows, the application asks for the user's
// attention (the window's urgency hint).
#ifndef TRV_UTILITYCLASSICWINDOW_KLDSTATUSALERTWINDOWCONTROLLER_H
#define TRV_UTILITYCLASSICWINDOW_KLDSTATUSALERTWINDOWCONTROLLER_H

#include <CoreFoundation/CoreFoundation.h>

#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "AppKit/DataSource.h"

class QTableView;
class QTextEdit;
class QWidget;

namespace kldclassic {

// Requests of the user's attention: each request has an identifier, and
// a request can be cancelled by it.
class KLDAttentionRequests {
public:
    virtual ~KLDAttentionRequests() = default;
    virtual int request(QWidget* window) = 0;
    virtual void cancel(int identifier) = 0;
};

// Token name and localization key, in the configuration's order.
using KLDSubstitutions = std::vector<std::pair<QString, QString>>;

// Replaces the first "$name$" of each token, in order, by the text of its
// key; text inserted by one token is searched by the later ones.
QString ApplySubstitutions(QString text, const KLDSubstitutions& substitutions,
                           const std::function<QString(const QString&)>& localized);

class KLDStatusAlertWindowController : private appkit::NSTableViewDataSource {
public:
    // `criticalErrors` answers the monitor's list; `config` is the monitor
    // configuration ("StatusValues", "Substitutions"); `localized` looks a
    // key up (empty when it has no text). Null `attention` asks Qt.
    KLDStatusAlertWindowController(std::function<std::vector<int>()> criticalErrors, CFDictionaryRef config,
                                   std::function<QString(const QString&)> localized,
                                   std::shared_ptr<KLDAttentionRequests> attention = nullptr);
    ~KLDStatusAlertWindowController() override;
    KLDStatusAlertWindowController(const KLDStatusAlertWindowController&) = delete;
    KLDStatusAlertWindowController& operator=(const KLDStatusAlertWindowController&) = delete;

    void show();
    void update();
    void hide();
    bool isVisible() const;
    // The window's title (the application's name until set), and the text
    // that follows the explanation (the supply lines, which name the
    // cartridge), asked whenever the explanation is shown.
    void setTitle(const QString& title);
    void setDetails(std::function<QString()> details) { details_ = std::move(details); }
    // Shows the selected error's explanation again (its details changed).
    void refreshExplanation();

    // The window (made on first use), its table and explanation.
    QWidget* window();
    QTableView* table();
    QString explanation();
    // The substitutions in use: the configuration's, else the built-in ones.
    const KLDSubstitutions& substitutions() const { return substitutions_; }

private:
    int numberOfRows() const override;
    QVariant objectValue(const QString& column, int row, int role) const override;
    void ensureWindow();
    void selectRowAlone(int row);
    void showExplanation();
    void bringUp();
    QString descriptorText(int code, CFStringRef key) const;

    std::function<std::vector<int>()> criticalErrors_;
    CFDictionaryRef statusValues_ = nullptr;
    KLDSubstitutions substitutions_;
    std::function<QString(const QString&)> localized_;
    std::function<QString()> details_;
    // The errors as the last show or update gave them (a pause of the
    // monitor does not empty the window).
    std::vector<int> shown_;
    QString title_;
    std::shared_ptr<KLDAttentionRequests> attention_;
    int attentionRequest_ = 0;
    QWidget* window_ = nullptr;
    QTableView* table_ = nullptr;
    QTextEdit* text_ = nullptr;
    appkit::TableModel* model_ = nullptr;
};

}  // namespace kldclassic

#endif

// The companion-applications palette: every installed companion of the
// suite with whether it keeps a launcher entry of ours ("Yes"/"No", the
// user's choice), Apply writing and removing the entries, Launch and
// Alias (a symbolic link). A checker thread watches the companion folders
// and the applications folder; the corrections run on the main thread and
// keep the rows the user changed. Closing the palette or quitting with
// changes pending asks first: Apply, Don't Apply (nothing is touched), or
// Cancel (the palette stays and a quit is abandoned).
#ifndef TRV_QVUTILITY_KLDAPPMANAGERWINDOWCONTROLLER_H
#define TRV_QVUTILITY_KLDAPPMANAGERWINDOWCONTROLLER_H

#include <KLDCommonLib/KLDCompanionApps.h>
#include <KLDCommonLib/KLDCompanionChecker.h>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QPushButton;
class QTableWidget;

namespace kld::utility {

class KLDMainThreadInbox;

// The apply alert's texts (string keys, looked up by the runner).
struct KLDAppManagerAlert {
    QString title, message, applyButton, dontApplyButton, cancelButton;
};

class KLDAppManagerWindowController {
public:
    // Answers NSAlert's codes: default Apply, alternate Don't Apply, other
    // Cancel. The default runner shows a sheet on the palette.
    using AlertRunner = std::function<void(QWidget* palette, const KLDAppManagerAlert& alert,
                                           std::function<void(int returnCode)> didEnd)>;

    // Null when no companion is installed.
    static std::unique_ptr<KLDAppManagerWindowController>
    make(KLDCompanionConfig config, std::function<void()> terminate, AlertRunner runAlert = {});
    ~KLDAppManagerWindowController();

    // The resource "qvApp" of the main bundle: "qvAppPathes",
    // "componentsOfInfoPlistsPathes", "qvAppFoldersPathes"; none when absent
    // or unreadable.
    static std::optional<KLDCompanionConfig> configFromBundle();

    QWidget* appManagerPalette() const { return palette_; }
    QTableWidget* table() const { return table_; }
    QPushButton* applyButton() const { return apply_; }
    KLDCompanionApps& companions() { return *companions_; }
    void showAppManagerPalette();

    // True when nothing is pending; else asks (a quit follows Apply and
    // Don't Apply) and answers false.
    bool isTerminationAllowed();
    bool windowShouldClose();

    void relaunchDock();
    void launchApp(int row);
    void setKeep(int row, bool keep);
    // What the checker found (on the main thread).
    void checkerFound(int changes);
    void reloadTable();
    void validateControls();

private:
    KLDAppManagerWindowController(std::unique_ptr<KLDCompanionApps> companions, std::function<void()> terminate,
                                  AlertRunner runAlert);
    void showAlertSheet(bool terminationRequested);
    void createAlias(int row);

    std::unique_ptr<KLDCompanionApps> companions_;
    std::function<void()> terminate_;
    AlertRunner runAlert_;
    QPointer<QWidget> palette_;
    QTableWidget* table_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* launch_ = nullptr;
    QPushButton* alias_ = nullptr;
    bool alertShown_ = false;
    bool reloading_ = false;
    std::unique_ptr<KLDMainThreadInbox> mainThread_;
    // Last: stopped first.
    std::unique_ptr<KLDCompanionChecker> checker_;
};

}  // namespace kld::utility

#endif

/*
 * Shows the companion applications in a tool window where each can be kept or not, started or
 * linked to. The rows and their pending changes live in companions_ and the table mirrors them: a
 * single edit goes through setKeep, while applying, discarding and the checker's corrections end
 * in reloadTable. The checker reports through the inbox, so the model is corrected on the main
 * thread. Closing or quitting with pending changes is refused at first, and an alert then applies,
 * discards or keeps them.
 */
#include "KLDAppManagerWindowController.h"

#include <AppKit/BundleResources.h>
#include <AppKit/CFQtString.h>
#include <AppKit/NSAlert.h>
#include <AppKit/Sheet.h>
#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFPropertyListFile.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <KLDCommonLib/KLDFunctions.h>

#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "KLDMainThreadInbox.h"

namespace kld::utility {

namespace {

// The resource is a short list; a larger file is not read, nor more
// entries than these.
constexpr qint64 kMaxResourceBytes = 64 * 1024;
constexpr CFIndex kMaxEntries = 64;

QString ManagerLocalized(const char* key)
{
    return appkit::LocalizedString(QString::fromLatin1(key), QStringLiteral("Localizable"));
}

// Reads one array of strings from the resource. A missing key or a value of another type gives an
// empty list, and entries that are not strings are skipped.
std::vector<std::string> Paths(CFDictionaryRef resource, CFStringRef key)
{
    std::vector<std::string> paths;
    const void* value = CFDictionaryGetValue(resource, key);
    if (!value || CFGetTypeID(value) != CFArrayGetTypeID())
        return paths;
    const auto array = static_cast<CFArrayRef>(value);
    // The limit counts positions, not accepted strings: of 70 entries the last 6 are not looked
    // at, even if earlier ones were skipped.
    for (CFIndex i = 0; i < std::min(CFArrayGetCount(array), kMaxEntries); ++i) {
        const void* entry = CFArrayGetValueAtIndex(array, i);
        if (entry && CFGetTypeID(entry) == CFStringGetTypeID())
            paths.push_back(appkit::ToQString(static_cast<CFStringRef>(entry)).toStdString());
    }
    return paths;
}

// The palette's close asks the controller first.
class PaletteCloseFilter : public QObject {
public:
    PaletteCloseFilter(KLDAppManagerWindowController* owner, QObject* parent) : QObject(parent), owner_(owner) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Returning false lets the event go on to the palette, so a permitted close proceeds as
        // usual; a refused one is ignored and consumed below.
        if (event->type() != QEvent::Close || owner_->windowShouldClose())
            return false;
        event->ignore();
        return true;
    }

private:
    KLDAppManagerWindowController* owner_;
};

// Only the last suffix goes: "/opt/Tool.v2.app" gives "Tool.v2".
std::string FileNameWithoutExtension(const std::string& path)
{
    return QFileInfo(QString::fromStdString(path)).completeBaseName().toStdString();
}

}  // namespace

// Gives no configuration when the resource is missing or unreadable; a readable one that lacks a
// key still gives a configuration, with that list empty.
std::optional<KLDCompanionConfig> KLDAppManagerWindowController::configFromBundle()
{
    const QString path = appkit::PathForResource(QStringLiteral("qvApp"), QStringLiteral("plist"));
    if (path.isEmpty())
        return std::nullopt;
    TRVCFOwner<CFDictionaryRef> resource(
        CFPropertyListCreateDictionaryWithFile(QFile::encodeName(path).constData(), kMaxResourceBytes, nullptr));
    if (!resource) {
        KLDLog("The companion applications' list (qvApp) is unreadable");
        return std::nullopt;
    }
    const CFDictionaryRef dictionary = resource.get();
    KLDCompanionConfig config;
    config.applicationPaths = Paths(dictionary, CFSTR("qvAppPathes"));
    config.infoPlistSuffixes = Paths(dictionary, CFSTR("componentsOfInfoPlistsPathes"));
    config.watchedFolders = Paths(dictionary, CFSTR("qvAppFoldersPathes"));
    return config;
}

// Returns null when the companions cannot be made from the configuration, so a controller that
// exists has its model.
std::unique_ptr<KLDAppManagerWindowController>
KLDAppManagerWindowController::make(KLDCompanionConfig config, std::function<void()> terminate, AlertRunner runAlert)
{
    std::unique_ptr<KLDCompanionApps> companions = KLDCompanionApps::make(std::move(config));
    if (!companions)
        return nullptr;
    return std::unique_ptr<KLDAppManagerWindowController>(
        new KLDAppManagerWindowController(std::move(companions), std::move(terminate), std::move(runAlert)));
}

KLDAppManagerWindowController::KLDAppManagerWindowController(std::unique_ptr<KLDCompanionApps> companions,
                                                             std::function<void()> terminate, AlertRunner runAlert)
    : companions_(std::move(companions)), terminate_(std::move(terminate)), runAlert_(std::move(runAlert))
{
    // The default runner, used when the caller passes none. The alert's texts arrive as keys and
    // are looked up here, so a runner passed in sees the keys themselves.
    if (!runAlert_)
        runAlert_ = [](QWidget* palette, const KLDAppManagerAlert& texts, std::function<void(int)> didEnd) {
            appkit::NSAlert alert(ManagerLocalized(texts.title.toLatin1().constData()),
                                  ManagerLocalized(texts.message.toLatin1().constData()),
                                  ManagerLocalized(texts.applyButton.toLatin1().constData()),
                                  ManagerLocalized(texts.dontApplyButton.toLatin1().constData()),
                                  ManagerLocalized(texts.cancelButton.toLatin1().constData()));
            alert.setAlertStyle(appkit::NSCriticalAlertStyle);
            alert.beginSheetModalForWindow(palette, std::move(didEnd));
        };
    // The palette has no parent widget, so the destructor deletes it; the filter, the table and
    // the buttons are its children and go with it.
    palette_ = new QWidget(nullptr, Qt::Tool);
    palette_->installEventFilter(new PaletteCloseFilter(this, palette_));
    palette_->setWindowTitle(ManagerLocalized("AppManagerWindowTitle"));
    auto* layout = new QVBoxLayout(palette_);
    table_ = new QTableWidget(0, 2, palette_);
    table_->setHorizontalHeaderLabels(
        {ManagerLocalized("AppManagerKeepColumnTitle"), ManagerLocalized("AppManagerApplicationColumnTitle")});
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->hide();
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(table_);
    auto* buttons = new QHBoxLayout;
    alias_ = new QPushButton(ManagerLocalized("AppManagerAliasButtonTitle"), palette_);
    launch_ = new QPushButton(ManagerLocalized("AppManagerLaunchButtonTitle"), palette_);
    apply_ = new QPushButton(ManagerLocalized("AppManagerApplyButtonTitle"), palette_);
    buttons->addWidget(alias_);
    buttons->addWidget(launch_);
    buttons->addStretch(1);
    buttons->addWidget(apply_);
    layout->addLayout(buttons);
    QObject::connect(apply_, &QPushButton::clicked, palette_, [this] { relaunchDock(); });
    QObject::connect(launch_, &QPushButton::clicked, palette_, [this] { launchApp(table_->currentRow()); });
    QObject::connect(alias_, &QPushButton::clicked, palette_, [this] { createAlias(table_->currentRow()); });
    QObject::connect(table_, &QTableWidget::itemSelectionChanged, palette_, [this] { validateControls(); });
    QObject::connect(table_, &QTableWidget::cellDoubleClicked, palette_, [this](int row, int) { launchApp(row); });
    // The table is filled before the checker starts, so the first finding meets a complete window.
    reloadTable();
    // The checker's findings go to the main thread.
    mainThread_ = std::make_unique<KLDMainThreadInbox>();
    // The checker's callback only posts through this pointer; the model and the widgets are
    // touched later, when the posted work runs on the main thread.
    KLDMainThreadInbox* inbox = mainThread_.get();
    checker_ = std::make_unique<KLDCompanionChecker>(
        companions_->watchedFolders(), companions_->applicationsFolder(),
        [this, inbox](int changes) { inbox->post([this, changes] { checkerFound(changes); }); });
    checker_->start();
}

KLDAppManagerWindowController::~KLDAppManagerWindowController()
{
    // The order matters: the checker goes first because its callback uses the inbox, then the
    // inbox drops findings still queued for this object, and the palette goes last because those
    // findings would reload its table.
    checker_.reset();
    mainThread_.reset();
    delete palette_.data();
}

void KLDAppManagerWindowController::showAppManagerPalette()
{
    palette_->show();
    palette_->raise();
    palette_->activateWindow();
}

void KLDAppManagerWindowController::reloadTable()
{
    // setCurrentIndex below emits currentIndexChanged as a user's choice does. The flag keeps the
    // handler from writing the values being loaded back into the model as edits.
    reloading_ = true;
    const std::vector<KLDCompanionRow>& rows = companions_->rows();
    table_->setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const KLDCompanionRow& entry = rows[static_cast<std::size_t>(row)];
        // A row that already has its combo box keeps it, so the handler is connected once per box
        // and not again at each reload.
        auto* keep = qobject_cast<QComboBox*>(table_->cellWidget(row, 0));
        if (!keep) {
            keep = new QComboBox;
            keep->addItems({ManagerLocalized("Yes"), ManagerLocalized("No")});
            // The handler finds its row by looking for the box in the table instead of remembering
            // a number. Index 0 is "Yes", so it means keep.
            QObject::connect(keep, &QComboBox::currentIndexChanged, palette_, [this, keep](int index) {
                for (int at = 0; at < table_->rowCount(); ++at)
                    if (table_->cellWidget(at, 0) == keep && !reloading_)
                        setKeep(at, index == 0);
            });
            table_->setCellWidget(row, 0, keep);
        }
        keep->setCurrentIndex(entry.keep ? 0 : 1);
        table_->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(FileNameWithoutExtension(entry.path))));
    }
    reloading_ = false;
    validateControls();
}

void KLDAppManagerWindowController::validateControls()
{
    apply_->setEnabled(companions_->isChanged());
    palette_->setWindowModified(companions_->isChanged());
    // Both are asked because the table can have a current row while nothing is selected.
    const bool selected = table_->currentRow() >= 0 && !table_->selectedItems().isEmpty();
    launch_->setEnabled(selected);
    alias_->setEnabled(selected);
}

// Records the choice in the model without writing anything out; relaunchDock does that. A row
// outside the model's range is ignored.
void KLDAppManagerWindowController::setKeep(int row, bool keep)
{
    if (row < 0 || row >= static_cast<int>(companions_->rows().size()))
        return;
    companions_->setKeep(static_cast<std::size_t>(row), keep);
    validateControls();
}

void KLDAppManagerWindowController::relaunchDock()
{
    if (!companions_->apply())
        KLDLog("A companion's launcher entry could not be written or removed");
    // Reloaded after a failure too, so the table and the Apply button show what the model holds
    // now.
    reloadTable();
}

// Takes a set of flags: each one that is set corrects its own part of the model, both may come in
// one call, and the table is then rebuilt once. With 0 nothing happens.
void KLDAppManagerWindowController::checkerFound(int changes)
{
    if (changes & KLDCompanionChecker::kCompanionFolders)
        companions_->presenceCorrection();
    if (changes & KLDCompanionChecker::kEntries)
        companions_->entriesCorrection();
    if (changes)
        reloadTable();
}

// With changes pending the answer is no for now: the alert is shown, and unless it is cancelled,
// its end calls terminate_ to resume the quit.
bool KLDAppManagerWindowController::isTerminationAllowed()
{
    if (!companions_->isChanged())
        return true;
    showAlertSheet(true);
    return false;
}

// Called by the palette's close filter. A refused close leaves the palette open under the alert,
// which hides it later unless it is cancelled.
bool KLDAppManagerWindowController::windowShouldClose()
{
    if (!companions_->isChanged())
        return true;
    showAlertSheet(false);
    return false;
}

void KLDAppManagerWindowController::showAlertSheet(bool terminationRequested)
{
    // One alert at a time: a further close or quit while it is up does not open a second one.
    if (alertShown_)
        return;
    // A sheet already attached to the palette is ended first, so the alert does not meet another
    // one there.
    if (QWidget* sheet = appkit::AttachedSheet(palette_))
        appkit::EndSheet(sheet);
    showAppManagerPalette();
    // Set before the runner is called, since a runner may give its answer before it returns, and
    // the answer clears the flag.
    alertShown_ = true;
    runAlert_(palette_,
              {"AppManagerAskApplyChangesAlertTitle", "AppManagerAskApplyChangesAlertMsg", "AppManagerApplyButtonTitle",
               "AppManagerDontApplyButtonTitle", "AppManagerCancelButtonTitleKey"},
              [this, terminationRequested](int code) {
                  alertShown_ = false;
                  // Cancel, the third button: the changes stay pending, the palette stays open,
                  // and a requested quit does not go on.
                  if (code == appkit::NSAlertOtherReturn) {
                      validateControls();
                      return;
                  }
                  if (code == appkit::NSAlertDefaultReturn) {
                      relaunchDock();
                  } else {
                      // Any code other than the default and the cancel one counts as "don't
                      // apply": the pending choices are dropped and the table shows the model's
                      // values again.
                      companions_->discardChanges();
                      reloadTable();
                  }
                  // Hiding sends no close event, so the close filter does not ask
                  // windowShouldClose again.
                  palette_->hide();
                  validateControls();
                  if (terminationRequested && terminate_)
                      terminate_();
              });
}

// Starts the row's program detached, so it does not depend on this process to go on running. The
// Launch button passes the current row, which is -1 when there is none; such a row is ignored, as
// is a companion without an executable.
void KLDAppManagerWindowController::launchApp(int row)
{
    if (row < 0 || row >= static_cast<int>(companions_->rows().size()))
        return;
    const std::optional<std::string> program =
        KLDCompanionApps::executableOf(companions_->rows()[static_cast<std::size_t>(row)].path);
    if (program && !QProcess::startDetached(QString::fromStdString(*program), {}))
        KLDLog("The companion %s could not be started", program->c_str());
}

void KLDAppManagerWindowController::createAlias(int row)
{
    if (row < 0 || row >= static_cast<int>(companions_->rows().size()))
        return;
    const std::string path = companions_->rows()[static_cast<std::size_t>(row)].path;
    // Without an executable there is nothing to link to, so the file dialog is not opened at all.
    if (!KLDCompanionApps::executableOf(path))
        return;
    const std::vector<std::string> names = companions_->displayNames(path);
    // The first display name is proposed, or the bare file name when there are none.
    const QString proposed = QString::fromStdString(names.empty() ? FileNameWithoutExtension(path) : names.front());
    const QString chosen = QFileDialog::getSaveFileName(palette_, {}, proposed);
    // An empty name means that the dialog was cancelled.
    if (chosen.isEmpty())
        return;
    // Splits the choice into folder and link name: "/home/u/Desktop/Scan" gives "/home/u/Desktop"
    // and "Scan".
    const QFileInfo target(chosen);
    if (!KLDCompanionApps::createLink(target.absolutePath().toStdString(), target.fileName().toStdString(), path)) {
        appkit::NSAlert alert(ManagerLocalized("NoSaveTitle"), ManagerLocalized("DidNotSaveMessage"), {});
        alert.setAlertStyle(appkit::NSCriticalAlertStyle);
        alert.runModal();
    }
}

}  // namespace kld::utility

/*
 * Lists critical printer errors by title in a table and explains the selected one in a text box
 * below. The widgets are built on first need. show() and update() then take a snapshot of the
 * error codes, reload the table from it and settle a selection, from which the explanation is put
 * together. Titles and messages are looked up by code in the configuration's "StatusValues"
 * dictionary and then localized. Table and explanation both read the snapshot rather than the live
 * error source, so they agree with each other between two refreshes.
 */
#include "UtilityClassicWindow/KLDStatusAlertWindowController.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "AppKit/BundleResources.h"
#include "AppKit/CFQtString.h"
#include <CoreFoundation/TRVCFOwner.h>

namespace kldclassic {

namespace {

// The urgency hint of the window; Qt withdraws it when the window is
// activated or closed, so a cancel has nothing more to do.
class QtAttention final : public KLDAttentionRequests {
public:
    int request(QWidget* window) override
    {
        // A duration of 0 keeps the hint up until the window becomes active. Qt does nothing if it
        // is active already.
        QApplication::alert(window, 0);
        return ++last_;
    }
    void cancel(int) override {}

private:
    int last_ = 0;
};

// Reads the token and key pairs from the configuration. A missing or wrongly typed "Substitutions"
// entry gives the two built-in pairs, while an empty dictionary gives no pairs at all. An entry
// whose key or value is not a string is left out.
KLDSubstitutions SubstitutionsOf(CFDictionaryRef config)
{
    const void* value = config ? CFDictionaryGetValue(config, CFSTR("Substitutions")) : nullptr;
    if (!value || CFGetTypeID(value) != CFDictionaryGetTypeID())
        return {{QStringLiteral("FrontPanelAcceptButton"), QStringLiteral("DeviceOKButtonTitle")},
                {QStringLiteral("SupplyInfoTask"), QStringLiteral("TravelInfoTaskTitle")}};
    const auto dictionary = static_cast<CFDictionaryRef>(value);
    const CFIndex count = CFDictionaryGetCount(dictionary);
    std::vector<const void*> keys(static_cast<size_t>(count)), values(static_cast<size_t>(count));
    CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
    KLDSubstitutions substitutions;
    for (CFIndex i = 0; i < count; ++i)
        if (CFGetTypeID(keys[i]) == CFStringGetTypeID() && CFGetTypeID(values[i]) == CFStringGetTypeID())
            substitutions.emplace_back(appkit::ToQString(static_cast<CFStringRef>(keys[i])),
                                       appkit::ToQString(static_cast<CFStringRef>(values[i])));
    return substitutions;
}

}  // namespace

// Replaces the first occurrence of each $token$ with the localized text of its key: with "OK" as
// that text, "Press $FrontPanelAcceptButton$." becomes "Press OK.". The pairs run in turn over the
// text as changed so far, so a replacement that brings in the marker of a later pair is expanded
// too.
QString ApplySubstitutions(QString text, const KLDSubstitutions& substitutions,
                           const std::function<QString(const QString&)>& localized)
{
    for (const auto& [token, key] : substitutions) {
        const QString marked = QLatin1Char('$') + token + QLatin1Char('$');
        const qsizetype at = text.indexOf(marked);
        if (at >= 0)
            text.replace(at, marked.size(), localized(key));
    }
    return text;
}

KLDStatusAlertWindowController::KLDStatusAlertWindowController(std::function<std::vector<int>()> criticalErrors,
                                                               CFDictionaryRef config,
                                                               std::function<QString(const QString&)> localized,
                                                               std::shared_ptr<KLDAttentionRequests> attention)
    : criticalErrors_(std::move(criticalErrors)),
      substitutions_(SubstitutionsOf(config)),
      localized_(std::move(localized)),
      attention_(attention ? std::move(attention) : std::make_shared<QtAttention>())
{
    // CFDictionaryGetValue gives no ownership, so the dictionary is retained here to outlive the
    // caller's configuration, and the destructor releases it.
    const void* values = config ? CFDictionaryGetValue(config, CFSTR("StatusValues")) : nullptr;
    if (values && CFGetTypeID(values) == CFDictionaryGetTypeID())
        statusValues_ = static_cast<CFDictionaryRef>(CFRetain(values));
}

KLDStatusAlertWindowController::~KLDStatusAlertWindowController()
{
    // The window has no parent to delete it. Its child widgets go with it, and so do the
    // connections that use it as their context and capture this object.
    delete window_;
    if (statusValues_)
        CFRelease(statusValues_);
}

QWidget* KLDStatusAlertWindowController::window()
{
    ensureWindow();
    return window_;
}

QTableView* KLDStatusAlertWindowController::table()
{
    ensureWindow();
    return table_;
}

QString KLDStatusAlertWindowController::explanation()
{
    ensureWindow();
    return text_->toPlainText();
}

// The title is remembered even before the window exists, and ensureWindow() applies it later. An
// empty title stands for the application's name.
void KLDStatusAlertWindowController::setTitle(const QString& title)
{
    title_ = title;
    if (window_)
        window_->setWindowTitle(title_.isEmpty() ? appkit::ApplicationName() : title_);
}

bool KLDStatusAlertWindowController::isVisible() const
{
    return window_ && window_->isVisible();
}

// Builds the widgets once. Every method that touches table_, model_ or text_ without a check
// relies on this having run.
void KLDStatusAlertWindowController::ensureWindow()
{
    if (window_)
        return;
    window_ = new QWidget(nullptr, Qt::Window);
    window_->setObjectName(QStringLiteral("StatusAlert"));
    auto* layout = new QVBoxLayout(window_);
    table_ = new QTableView(window_);
    model_ = new appkit::TableModel(this, {{QStringLiteral("title")}, {QString()}}, table_);
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->horizontalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->hide();
    text_ = new QTextEdit(window_);
    text_->setReadOnly(true);
    layout->addWidget(table_);
    layout->addWidget(text_);
    auto* buttons = new QDialogButtonBox(window_);
    // An empty localized text means there is no translation, and the button falls back to "OK".
    QString ok = localized_(QStringLiteral("DeviceOKButtonTitle"));
    QPushButton* button = buttons->addButton(ok.isEmpty() ? QStringLiteral("OK") : ok, QDialogButtonBox::AcceptRole);
    button->setDefault(true);
    QObject::connect(button, &QPushButton::clicked, window_, [this] { hide(); });
    layout->addWidget(buttons);
    window_->setWindowTitle(title_.isEmpty() ? appkit::ApplicationName() : title_);
    window_->resize(360, 300);
    // This has to follow setModel(), which gives the table a new selection model; a connection to
    // the earlier one would never fire.
    QObject::connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, window_,
                     [this] { showExplanation(); });
}

int KLDStatusAlertWindowController::numberOfRows() const
{
    return static_cast<int>(shown_.size());
}

// Returns the localized string stored under the given key for one error code. An absent or wrongly
// typed entry at any level gives an empty string, so callers need no checks of their own.
QString KLDStatusAlertWindowController::descriptorText(int code, CFStringRef key) const
{
    if (!statusValues_)
        return {};
    // The dictionary is keyed by decimal strings: code 42 is looked up as "42".
    const TRVCFOwner<CFStringRef> name(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%d"), code));
    const void* descriptor = CFDictionaryGetValue(statusValues_, name.get());
    if (!descriptor || CFGetTypeID(descriptor) != CFDictionaryGetTypeID())
        return {};
    const void* value = CFDictionaryGetValue(static_cast<CFDictionaryRef>(descriptor), key);
    if (!value || CFGetTypeID(value) != CFStringGetTypeID())
        return {};
    return localized_(appkit::ToQString(static_cast<CFStringRef>(value)));
}

// Supplies the table's cells. The column is ignored, as there is just one, and a row outside the
// snapshot gives an invalid value.
QVariant KLDStatusAlertWindowController::objectValue(const QString&, int row, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    const std::vector<int>& errors = shown_;
    if (row < 0 || static_cast<size_t>(row) >= errors.size())
        return {};
    return descriptorText(errors[static_cast<size_t>(row)], CFSTR("alertTitle"));
}

// Selects one row, or none if the table is too short. The explicit showExplanation() covers the
// case where the selection does not change and no signal comes: with an empty table it clears the
// old text.
void KLDStatusAlertWindowController::selectRowAlone(int row)
{
    table_->clearSelection();
    if (row < model_->rowCount())
        table_->selectionModel()->select(model_->index(row, 0),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    showExplanation();
}

void KLDStatusAlertWindowController::showExplanation()
{
    QString text;
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    const std::vector<int>& errors = shown_;
    if (!rows.isEmpty() && static_cast<size_t>(rows.first().row()) < errors.size()) {
        text = descriptorText(errors[static_cast<size_t>(rows.first().row())], CFSTR("alertMsg"));
        text = ApplySubstitutions(text, substitutions_, localized_);
        const QString details = details_ ? details_() : QString();
        // The blank line separates message and details, and is left out when the code has no
        // message, so the text does not begin with empty lines.
        if (!details.isEmpty())
            text += (text.isEmpty() ? QString() : QStringLiteral("\n\n")) + details;
    }
    text_->setPlainText(text);
}

// Needs the window to exist already; show() and update() see to that first.
void KLDStatusAlertWindowController::bringUp()
{
    window_->show();
    window_->raise();
    window_->activateWindow();
    attentionRequest_ = attention_->request(window_);
}

void KLDStatusAlertWindowController::refreshExplanation()
{
    if (window_)
        showExplanation();
}

void KLDStatusAlertWindowController::show()
{
    ensureWindow();
    // The snapshot has to be taken before the reload, because the rows are counted and filled from
    // it.
    shown_ = criticalErrors_();
    model_->reloadData();
    selectRowAlone(0);
    bringUp();
}

void KLDStatusAlertWindowController::update()
{
    ensureWindow();
    shown_ = criticalErrors_();
    // Read before the reload, which drops the selection. The row is remembered by number, not by
    // error code: with row 2 selected and only two errors left, 2 < 2 fails, nothing is selected
    // again, and the first row is taken below.
    const QModelIndexList before = table_->selectionModel()->selectedRows();
    const int selected = before.isEmpty() ? -1 : before.first().row();
    model_->reloadData();
    // The reload forgets the selection: the row keeps it while it still exists.
    if (selected >= 0 && selected < model_->rowCount())
        table_->selectionModel()->select(model_->index(selected, 0),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Even when the row number is kept, it may now stand for a different code, so the explanation
    // is rebuilt in either case.
    if (table_->selectionModel()->selectedRows().isEmpty())
        selectRowAlone(0);
    else
        showExplanation();
    bringUp();
}

void KLDStatusAlertWindowController::hide()
{
    // Closing only hides the window, since it is not set to delete itself, so the next show() uses
    // the same widgets again.
    if (window_)
        window_->close();
    attention_->cancel(attentionRequest_);
}

}  // namespace kldclassic

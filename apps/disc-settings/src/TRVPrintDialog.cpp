/*
 * Builds the print dialog around up to two panels, one for media and quality and one for disc
 * diameters, and turns their state into options for saving or printing. Edits in the panels' views
 * refresh a summary line. Both Save and Print first run commit(), which pushes pending fields and
 * panel values to the host, and only then read options() from the host's PPD. Save hands these to
 * store_, while Print appends the copies and pages and hands everything to send_. Failures show in
 * the status label or keep the dialog open.
 */
#include "DiscSettings/TRVPrintDialog.h"

#include <AppKit/BundleResources.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QRegularExpression>
#include <QSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <string_view>

#include "DiscSettings/DiscConstants.h"
#include "DiscSettings/DiskPrintingPanelView.h"
#include "DiscSettings/TypeAndQualityPanelView.h"

namespace discsettings {

namespace {

constexpr int kMaxCopies = 999;

}  // namespace

TRVPrintDialog::TRVPrintDialog(const QString& queue, std::shared_ptr<printdialog::PDECallback> host, std::string file,
                               Store store, Send send, QWidget* parent)
    : QDialog(parent),
      host_(std::move(host)),
      file_(std::move(file)),
      store_(std::move(store)),
      send_(std::move(send)),
      summary_(new QLabel(this)),
      status_(new QLabel(this)),
      copies_(new QSpinBox(this)),
      pages_(new QLineEdit(this))
{
    setWindowTitle(appkit::LocalizedString(QStringLiteral("Print")) + QStringLiteral(" \u2014 ") + queue);
    // No result means that neither panel could be built. panels_ then stays empty, which is why
    // later code tests each panel before using it.
    auto panels = PDEPanelsForType(QString::fromLatin1(kPrintDialogPanelType), host_);
    if (panels)
        panels_ = std::move(*panels);
    auto* tabs = new QTabWidget(this);
    if (panels_.typeAndQuality) {
        // Values are restored before the view is made, because the view's constructor selects the
        // current choices in its pop-ups.
        panels_.typeAndQuality->restoreValues();
        mediaView_ = new TypeAndQualityPanelView(panels_.typeAndQuality.get(), tabs);
        tabs->addTab(mediaView_, panels_.typeAndQuality->panelName());
        // The view connected its own handler to activated in its constructor. Qt calls slots in
        // the order of connection, so the new choice is already taken or refused when the summary
        // is read.
        for (QComboBox* popUp : mediaView_->findChildren<QComboBox*>())
            connect(popUp, &QComboBox::activated, this, [this] { refreshSummary(); });
    }
    if (panels_.diskPrinting) {
        panels_.diskPrinting->restoreValues();
        discView_ = new DiskPrintingPanelView(panels_.diskPrinting.get(), {}, tabs);
        tabs->addTab(discView_, panels_.diskPrinting->panelName());
        for (QLineEdit* field : {discView_->innerField(), discView_->outerField()})
            connect(field, &QLineEdit::editingFinished, this, [this] { refreshSummary(); });
        tabs->setCurrentWidget(discView_);
        discView_->innerField()->setFocus();
    }
    if (tabs->count() == 0)
        tabs->addTab(new QLabel(appkit::LocalizedString(QStringLiteral("This printer has no disc settings.")), tabs),
                     appkit::LocalizedString(QStringLiteral("Disc Printing")));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    QPushButton* saveButton =
        buttons->addButton(appkit::LocalizedString(QStringLiteral("&Save")), QDialogButtonBox::ApplyRole);
    QPushButton* printButton =
        buttons->addButton(appkit::LocalizedString(QStringLiteral("&Print")), QDialogButtonBox::AcceptRole);
    printButton->setDefault(true);
    // Without a file the dialog can still save options, but there is nothing to print.
    printButton->setEnabled(!file_.empty());
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    // The box's accepted signal is not connected, so Print closes the dialog only when print()
    // reports a job; after a refusal the user can correct the input.
    connect(printButton, &QPushButton::clicked, this, [this] {
        if (print())
            accept();
    });

    // The job's copies and pages, beside the panels' options.
    copies_->setRange(1, kMaxCopies);
    pages_->setPlaceholderText(appkit::LocalizedString(QStringLiteral("All")));
    pages_->setMaxLength(64);
    auto* job = new QFormLayout;
    job->addRow(appkit::LocalizedString(QStringLiteral("Copies:")), copies_);
    job->addRow(appkit::LocalizedString(QStringLiteral("Pages:")), pages_);

    summary_->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(job);
    layout->addWidget(tabs);
    layout->addWidget(summary_);
    layout->addWidget(status_);
    layout->addWidget(buttons);
    refreshSummary();
}

// Left to ~QWidget, the child views would be deleted after the member panels_, although they hold
// raw pointers into it. A deleted child leaves its parent's list, so it is not deleted twice, and
// deleting a null view does nothing.
TRVPrintDialog::~TRVPrintDialog()
{
    // The views go before the panels they show.
    delete discView_;
    delete mediaView_;
}

// Gives one line of text such as "Inner Diameter: 360; Outer Diameter: 1180", with the media
// panel's entries first.
QString TRVPrintDialog::summary() const
{
    QStringList lines;
    if (panels_.typeAndQuality)
        for (const auto& [key, value] : panels_.typeAndQuality->summaryInfo())
            lines << key + QStringLiteral(": ") + value;
    if (panels_.diskPrinting)
        for (const auto& [key, value] : panels_.diskPrinting->summaryInfo())
            lines << key + QStringLiteral(": ") + value;
    return lines.join(QStringLiteral("; "));
}

void TRVPrintDialog::refreshSummary()
{
    summary_->setText(summary());
}

// A missing panel counts as saved. The summary is refreshed even after a refusal, so that it shows
// what the panels hold now.
bool TRVPrintDialog::commit()
{
    // A field the user has not left yet (a mnemonic clicks without taking
    // the focus) is taken first; a refused value stops the job or the save.
    const bool taken = !discView_ || discView_->commitFields();
    refreshSummary();
    if (!taken)
        return false;
    if (panels_.typeAndQuality && !panels_.typeAndQuality->saveValues())
        return false;
    return !panels_.diskPrinting || panels_.diskPrinting->saveValues();
}

// Reads the marked choices in the host's PPD, not the widgets, so save() and print() call it after
// commit(). Keywords without a marked choice are left out.
PrintOptions TRVPrintDialog::options() const
{
    PrintOptions options;
    ppd_file_t* ppd = host_->ppdFile();
    if (!ppd)
        return options;
    QStringList keywords = TRVTypeAndQualityPDE::supportedPPDOptionKeys();
    keywords << QString::fromLatin1(kClippingDiametersName);
    for (const QString& keyword : keywords) {
        const std::string name = keyword.toStdString();
        const ppd_choice_t* marked = ppdFindMarkedChoice(ppd, name.c_str());
        if (!marked)
            continue;
        // A custom choice is recognised by its first six characters, since more text may follow
        // them. The panel's current choice is sent in place of the marked name. A shorter name is
        // harmless, because substr() stops at its end.
        if (name == kClippingDiametersName && panels_.diskPrinting &&
            std::string_view(marked->choice).substr(0, 6) == kCustomChoiceName)
            options.emplace_back(name, panels_.diskPrinting->diametersOption()->currentChoice().toStdString());
        else
            options.emplace_back(name, marked->choice);
    }
    return options;
}

bool TRVPrintDialog::save()
{
    if (!commit())
        return false;
    // A dialog without a store function reports a failed save, and options() is not evaluated
    // then.
    const bool stored = store_ && store_(options());
    status_->setText(appkit::LocalizedString(stored ? QStringLiteral("Saved as your options of this printer.")
                                                    : QStringLiteral("The options could not be saved.")));
    refreshSummary();
    return stored;
}

// An empty list is a valid answer, meaning one copy of the whole file; nullopt means that the
// pages text was refused.
std::optional<PrintOptions> TRVPrintDialog::jobOptions()
{
    PrintOptions options;
    // Takes a number still being typed, which the spin box would otherwise accept only on Return
    // or loss of focus.
    copies_->interpretText();
    if (copies_->value() > 1)
        options.emplace_back("copies", std::to_string(copies_->value()));
    // Blanks are dropped first, so "1-3, 5" is checked and sent as "1-3,5".
    const QString pages = pages_->text().remove(QLatin1Char(' '));
    if (pages.isEmpty())
        return options;
    // "1-3,5": pages and ranges of pages from 1, each range in order.
    static const QRegularExpression kRanges(QStringLiteral("^[0-9]+(-[0-9]+)?(,[0-9]+(-[0-9]+)?)*$"));
    // The pattern checks only the shape. The loop refuses what still passes it: "0-2" starts below
    // 1, "5-3" runs backwards, and a number too large for int fails in toInt(). For a single page
    // such as "7" both ends are the same item.
    bool valid = kRanges.match(pages).hasMatch();
    for (const QString& range : pages.split(QLatin1Char(','))) {
        const QStringList ends = range.split(QLatin1Char('-'));
        bool firstOk = false, lastOk = false;
        const int first = ends.first().toInt(&firstOk), last = ends.last().toInt(&lastOk);
        valid = valid && firstOk && lastOk && first >= 1 && first <= last;
    }
    if (!valid) {
        status_->setText(appkit::LocalizedString(QStringLiteral("The pages \"%1\" are no list of pages such as 1-3,5."))
                             .arg(pages_->text()));
        return std::nullopt;
    }
    options.emplace_back("page-ranges", pages.toStdString());
    return options;
}

bool TRVPrintDialog::print()
{
    if (file_.empty() || !commit())
        return false;
    // The pages are checked before anything is sent, and a refusal has already set the status
    // text.
    const std::optional<PrintOptions> job = jobOptions();
    if (!job)
        return false;
    PrintOptions all = options();
    all.insert(all.end(), job->begin(), job->end());
    // A missing send function is treated like a failed one: no job number, so the dialog stays
    // open.
    const auto sent = send_ ? send_(file_, all) : std::nullopt;
    status_->setText(sent ? appkit::LocalizedString(QStringLiteral("Sent as job %1.")).arg(*sent)
                          : appkit::LocalizedString(QStringLiteral("The file could not be printed.")));
    return sent.has_value();
}

}  // namespace discsettings

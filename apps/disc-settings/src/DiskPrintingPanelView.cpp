/*
 * Ties two text fields, a defaults button and a preview to the panel object that holds the
 * diameters. An edited field is parsed, passed through the panel's validation, which may adjust
 * it, stored in the panel and then rewritten from there, so the panel stays the one source of the
 * values. Each rewrite also updates the preview.
 */
#include "DiscSettings/DiskPrintingPanelView.h"

#include <AppKit/BundleResources.h>
#include <AppKit/NSAlert.h>
#include <AppKit/NSFormatter.h>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "DiscSettings/KLDNumberFormatter.h"
#include "DiscSettings/PPDNumber.h"
#include "DiscSettings/TRVDiskPrintingView.h"

namespace discsettings {

// The panel must outlive this view, since the destructor still calls it. An empty `alert` is
// replaced by a modal critical alert.
DiskPrintingPanelView::DiskPrintingPanelView(TRVDiskPrintingPDE* panel, AlertPresenter alert, QWidget* parent)
    : QWidget(parent),
      panel_(panel),
      alert_(std::move(alert)),
      formatter_(std::make_unique<KLDNumberFormatter>(KLDNumberFormatter::integerNumberFormater())),
      inner_(new QLineEdit(this)),
      outer_(new QLineEdit(this)),
      defaults_(new QPushButton(appkit::LocalizedString(QStringLiteral("Defaults")), this))
{
    if (!alert_) {
        alert_ = [](const QString& message, const QString& information) {
            appkit::NSAlert box(message, information, {});
            box.setAlertStyle(appkit::NSCriticalAlertStyle);
            box.runModal();
        };
    }
    formatter_->setFormatterType(KLDNumberFormatter::kDigits);
    formatter_->setMaximumDigits(4);
    for (QLineEdit* field : {inner_, outer_}) {
        appkit::SetFormatter(field, formatter_.get());
        field->setFixedWidth(70);
        field->setAlignment(Qt::AlignRight);
        connect(field, &QLineEdit::editingFinished, this, [this, field] { commitField(field); });
    }
    connect(defaults_, &QPushButton::clicked, this, [this] {
        panel_->revertToDefaults();
        refresh();
    });

    TRVDiskPrintingView* preview = panel_->preview();
    preview->setFixedSize(140, 140);
    auto* fields = new QFormLayout;
    fields->addRow(appkit::LocalizedString(QStringLiteral("Inner diameter (0.1 mm):")), inner_);
    fields->addRow(appkit::LocalizedString(QStringLiteral("Outer diameter (0.1 mm):")), outer_);
    auto* right = new QVBoxLayout;
    right->addLayout(fields);
    right->addStretch();
    right->addWidget(defaults_, 0, Qt::AlignLeft);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(preview);
    layout->addSpacing(16);
    layout->addLayout(right);
    refresh();
}

// Adding the preview to the layout made it a child of this widget. Without the detaching,
// QWidget's destructor would delete it while the panel's unique_ptr still owns it.
DiskPrintingPanelView::~DiskPrintingPanelView()
{
    // The preview belongs to the panel.
    if (TRVDiskPrintingView* preview = panel_->preview())
        preview->setParent(nullptr);
}

void DiskPrintingPanelView::refresh()
{
    showValue(inner_);
    showValue(outer_);
}

void DiskPrintingPanelView::showValue(QLineEdit* field)
{
    field->setText(NumberText(field == inner_ ? panel_->inner() : panel_->outer()));
    panel_->willShow();
}

bool DiskPrintingPanelView::commitField(QLineEdit* field)
{
    const bool inner = field == inner_;
    // Empty or non-numeric text gives 0, which then goes through the same validation as a typed 0.
    QVariant value(field->text().toInt());
    PPDError error;
    // Validation may change `value` as well as refuse it: with outer at 400, an inner entry of 500
    // within the limits comes back as 399, and that is what gets stored and shown.
    if (!(inner ? panel_->validateInner(&value, &error) : panel_->validateOuter(&value, &error))) {
        // The field returns to the panel's value before the alert opens.
        showValue(field);
        if (!error.localizedDescription.isEmpty())
            alert_(error.localizedDescription, error.localizedRecoverySuggestion);
        return false;
    }
    if (inner)
        panel_->setInner(value);
    else
        panel_->setOuter(value);
    // Only this field: the other one may hold a value not yet taken.
    showValue(field);
    return true;
}

bool DiskPrintingPanelView::commitFields()
{
    // Both fields as typed: an inner value that reaches the outer one in
    // the panel waits for the outer field's new value first.
    const int typedInner = inner_->text().toInt();
    // With 200 and 400 held and 450 and 1000 typed, taking inner first would cut it to 399; taking
    // outer first lets both through. Otherwise inner goes first, which suits lowering both: from
    // 500 and 1000 to 200 and 400, outer would be raised to 501 if it went first.
    const bool outerFirst = typedInner >= NumberIntValue(panel_->outer()) && outer_->text().toInt() > typedInner;
    QLineEdit* order[] = {outerFirst ? outer_ : inner_, outerFirst ? inner_ : outer_};
    bool taken = true;
    for (QLineEdit* field : order)
        taken = commitField(field) && taken;
    return taken;
}

}  // namespace discsettings

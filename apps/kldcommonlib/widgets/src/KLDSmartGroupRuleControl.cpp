/*
 * Builds one row of controls from a rule and writes the user's choices straight back into it. Item
 * data carries the numeric codes, so a selection maps to a rule code whatever its title or
 * position. Picking another property reloads the criteria and decides whether the text field or
 * the value-type pop-up shows. Property and text changes and the two buttons are posted as
 * notifications with the row as object; adding and removing rules is left to the observer.
 */
#include "KLDSmartGroupRuleControl.h"

#include <AppKit/BundleResources.h>
#include <AppKit/Geometry.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <string>
#include <utility>

#include "KLDSmartGroupRuleNotifications.h"

namespace kld {

namespace {

using Choices = std::vector<KLDSmartGroupRule::Choice>;

// One item per code, in ascending order of code, tagged with it.
void LoadItems(const Choices& choices, QComboBox* popUp)
{
    Choices sorted = choices;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.code < b.code; });
    popUp->clear();
    for (const auto& choice : sorted)
        popUp->addItem(appkit::LocalizedString(QString::fromUtf8(choice.titleKey), QStringLiteral("Localizable")),
                       choice.code);
}

// findData gives -1 for a code that has no item, which leaves the pop-up without a selection;
// SelectedTag then reports -1 and the change methods ignore it.
void SelectItemWithTag(QComboBox* popUp, int tag)
{
    popUp->setCurrentIndex(popUp->findData(tag));
}

int SelectedTag(const QComboBox* popUp)
{
    return popUp->currentIndex() < 0 ? -1 : popUp->currentData().toInt();
}

// Frames of the row's controls, y upwards from the row's bottom edge.
void Place(QWidget* control, double x, double y, double width, double height)
{
    // Flips the rectangle into Qt's downward y: the value field, at y 6 and 19 high, lands 30 - 6
    // - 19 = 5 below the row's top.
    control->setGeometry(appkit::ToQtRect(appkit::MakeRect(x, y, width, height), KLDSmartGroupRuleControl::kHeight));
}

}  // namespace

KLDSmartGroupRuleControl::KLDSmartGroupRuleControl(KLDSmartGroupRuleRef rule, QWidget* parent)
    : QWidget(parent),
      rule_(std::move(rule)),
      propertyPopUp_(new QComboBox(this)),
      criterionPopUp_(new QComboBox(this)),
      valueField_(new QLineEdit(this)),
      valueTypePopUp_(new QComboBox(this)),
      removeButton_(new QPushButton(QStringLiteral("-"), this)),
      insertButton_(new QPushButton(QStringLiteral("+"), this))
{
    resize(kWidth, kHeight);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    setFont(small);
    Place(propertyPopUp_, 6, 3, 174, 22);
    Place(criterionPopUp_, 182, 3, 174, 22);
    // The value field and the value-type pop-up share this place (361 to 529 and 358 to 532), so
    // just one of them may show at a time.
    Place(valueField_, 361, 6, 168, 19);
    Place(valueTypePopUp_, 358, 3, 174, 22);
    Place(removeButton_, 531, 0, 32, 31);
    Place(insertButton_, 559, 0, 32, 31);

    LoadItems(KLDSmartGroupRule::properties(), propertyPopUp_);
    SelectItemWithTag(propertyPopUp_, rule_->property());
    LoadItems(KLDSmartGroupRule::criteriaForProperty(rule_->property()), criterionPopUp_);
    SelectItemWithTag(criterionPopUp_, rule_->criterion());
    if (rule_->valueType() == KLDSmartGroupRule::kText) {
        valueTypePopUp_->hide();
        valueField_->setText(QString::fromStdString(rule_->value()));
    } else {
        LoadItems(KLDSmartGroupRule::valueTypesForProperty(rule_->property()), valueTypePopUp_);
        SelectItemWithTag(valueTypePopUp_, rule_->valueType());
        valueField_->hide();
    }
    std::vector<QWidget*> order = keyViews();
    for (std::size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // activated and textEdited are sent for the user's actions, not for setCurrentIndex or
    // setText, so loading controls from code does not write back into the rule through them.
    connect(propertyPopUp_, &QComboBox::activated, this, [this] { changeProperty(); });
    connect(criterionPopUp_, &QComboBox::activated, this, [this] { changeCriterion(); });
    connect(valueTypePopUp_, &QComboBox::activated, this, [this] { changeValueType(); });
    connect(valueField_, &QLineEdit::textEdited, this, [this] { changeValue(); });
    connect(valueField_, &QLineEdit::editingFinished, this, [this] { changeValue(); });
    // The post returns after the observers have run, so this row may already be out of its view,
    // though not yet deleted, when the lambda ends.
    connect(removeButton_, &QPushButton::clicked, this, [this] {
        KLDPostSmartGroupRuleNotification(KLDSmartGroupRuleWillRemoveNotification(), this, rule_.get());
    });
    connect(insertButton_, &QPushButton::clicked, this, [this] {
        KLDPostSmartGroupRuleNotification(KLDSmartGroupRuleWillInsertAfterRuleNotification(), this, rule_.get());
    });
}

QWidget* KLDSmartGroupRuleControl::firstKeyView() const
{
    return propertyPopUp_;
}

QWidget* KLDSmartGroupRuleControl::lastKeyView() const
{
    return insertButton_;
}

std::vector<QWidget*> KLDSmartGroupRuleControl::keyViews() const
{
    // Hidden controls are passed over by Tab: both value controls stand in
    // the order, the one that shows is reached.
    return {propertyPopUp_, criterionPopUp_, valueField_, valueTypePopUp_, removeButton_, insertButton_};
}

void KLDSmartGroupRuleControl::changeProperty()
{
    const int property = SelectedTag(propertyPopUp_);
    // Picking the same property again must not reset the criterion and value type below.
    if (property < 0 || property == rule_->property())
        return;
    rule_->setProperty(property);
    LoadItems(KLDSmartGroupRule::criteriaForProperty(property), criterionPopUp_);
    // The old criterion need not exist for the new property, so the first item, the one with the
    // lowest code, is taken and written to the rule.
    criterionPopUp_->setCurrentIndex(0);
    rule_->setCriterion(SelectedTag(criterionPopUp_));
    const std::vector<KLDSmartGroupRule::Choice> valueTypes = KLDSmartGroupRule::valueTypesForProperty(property);
    if (!valueTypes.empty()) {
        const bool wasEditing = valueField_->hasFocus();
        LoadItems(valueTypes, valueTypePopUp_);
        valueTypePopUp_->setCurrentIndex(0);
        rule_->setValueType(SelectedTag(valueTypePopUp_));
        valueTypePopUp_->show();
        // Focus moves before the field hides; otherwise Qt would pass it on to the next control in
        // the Tab order.
        if (wasEditing)
            valueTypePopUp_->setFocus();
        valueField_->hide();
    } else {
        const bool wasChoosing = valueTypePopUp_->hasFocus();
        // The text the rule held before it tested a connection type.
        valueField_->setText(QString::fromStdString(rule_->value()));
        rule_->setValueType(KLDSmartGroupRule::kText);
        valueField_->show();
        if (wasChoosing)
            valueField_->setFocus();
        valueTypePopUp_->hide();
    }
    KLDPostSmartGroupRuleNotification(KLDSmartGroupRuleValueDidChangeNotification(), this);
}

// Writes the rule only for a real change and posts nothing, so the OK button keeps its state.
void KLDSmartGroupRuleControl::changeCriterion()
{
    const int criterion = SelectedTag(criterionPopUp_);
    if (criterion >= 0 && criterion != rule_->criterion())
        rule_->setCriterion(criterion);
}

void KLDSmartGroupRuleControl::changeValueType()
{
    const int valueType = SelectedTag(valueTypePopUp_);
    if (valueType >= 0 && valueType != rule_->valueType())
        rule_->setValueType(valueType);
}

// Runs on each edit and again when editing ends. An unchanged text is not written twice, but the
// notification is still posted, so the editor validates again.
void KLDSmartGroupRuleControl::changeValue()
{
    std::string value = valueField_->text().toStdString();
    if (value != rule_->value())
        rule_->setValue(std::move(value));
    KLDPostSmartGroupRuleNotification(KLDSmartGroupRuleValueDidChangeNotification(), this);
}

}  // namespace kld

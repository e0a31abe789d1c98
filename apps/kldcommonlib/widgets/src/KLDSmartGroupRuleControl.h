// One row of the smart-group editor: the rule's property, its criterion and
// either a text value or a connection type, then a minus button (remove
// this rule) and a plus button (add a rule below). The row edits its rule
// in place, the object the editor holds; the buttons only tell the editor,
// which decides (KLDSmartGroupRuleNotifications.h).
#ifndef TRV_KLDWIDGETS_KLDSMARTGROUPRULECONTROL_H
#define TRV_KLDWIDGETS_KLDSMARTGROUPRULECONTROL_H

#include <KLDCommonLib/KLDSmartGroupRule.h>

#include <QWidget>

#include <memory>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace kld {

using KLDSmartGroupRuleRef = std::shared_ptr<KLDSmartGroupRule>;

class KLDSmartGroupRuleControl : public QWidget {
public:
    static constexpr int kWidth = 610;
    static constexpr int kHeight = 30;

    KLDSmartGroupRuleControl(KLDSmartGroupRuleRef rule, QWidget* parent);

    const KLDSmartGroupRuleRef& rule() const { return rule_; }
    QComboBox* propertyPopUp() const { return propertyPopUp_; }
    QComboBox* criterionPopUp() const { return criterionPopUp_; }
    QLineEdit* valueField() const { return valueField_; }
    QComboBox* valueTypePopUp() const { return valueTypePopUp_; }
    QPushButton* removeButton() const { return removeButton_; }
    QPushButton* insertButton() const { return insertButton_; }

    // The property pop-up and the plus button: where Tab enters and leaves.
    QWidget* firstKeyView() const;
    QWidget* lastKeyView() const;
    // Tab order inside the row: property, criterion, value field or
    // connection type (whichever shows), minus, plus.
    std::vector<QWidget*> keyViews() const;

    // The controls' actions.
    void changeProperty();
    void changeCriterion();
    void changeValueType();
    void changeValue();

private:
    KLDSmartGroupRuleRef rule_;
    QComboBox* propertyPopUp_;
    QComboBox* criterionPopUp_;
    QLineEdit* valueField_;
    QComboBox* valueTypePopUp_;
    QPushButton* removeButton_;
    QPushButton* insertButton_;
};

}  // namespace kld

#endif

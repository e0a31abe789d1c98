// The rule rows of the smart-group editor, stacked from the top 30 points
// apart (the view is exactly as high as its rows), in one Tab order from the
// first row's property to the last row's plus button. Inside a scroll view
// it is striped in the alternating row colours; standing alone it is also
// framed.
#ifndef TRV_KLDWIDGETS_KLDSMARTGROUPRULESVIEW_H
#define TRV_KLDWIDGETS_KLDSMARTGROUPRULESVIEW_H

#include <QWidget>

#include <cstddef>
#include <vector>

#include "KLDSmartGroupRuleControl.h"

namespace kld {

class KLDSmartGroupRulesView : public QWidget {
public:
    explicit KLDSmartGroupRulesView(QWidget* parent = nullptr);

    const std::vector<KLDSmartGroupRuleRef>& smartGroupRules() const { return rules_; }
    std::size_t numberOfRows() const { return controls_.size(); }
    KLDSmartGroupRuleControl* rowAtIndex(std::size_t index) const { return controls_.at(index); }

    // Adds the rule and its row at the index (past the end: nothing); the
    // rows below move down one place.
    void insertSmartGroupRule(KLDSmartGroupRuleRef rule, std::size_t index);
    // Takes the rule (by identity) and its row away; the rows below move up.
    void removeSmartGroupRule(const KLDSmartGroupRule* rule);
    // No rules, no rows, one row high.
    void reset();

    // Null without rows.
    QWidget* firstKeyView() const;
    QWidget* lastKeyView() const;
    // Every row's Tab order, row after row.
    std::vector<QWidget*> keyViews() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void layoutRows();

    std::vector<KLDSmartGroupRuleRef> rules_;
    std::vector<KLDSmartGroupRuleControl*> controls_;
};

}  // namespace kld

#endif

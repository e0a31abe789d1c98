/*
 * Keeps a list of rules and a list of rows in step: the rule at an index belongs to the row at the
 * same index. Insertion and removal change both, then layoutRows derives the view's height, the
 * row positions and the Tab order from the row list. Rules are shared with the caller; rows are
 * child widgets of the view.
 */
#include "KLDSmartGroupRulesView.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <utility>

namespace kld {

KLDSmartGroupRulesView::KLDSmartGroupRulesView(QWidget* parent) : QWidget(parent)
{
    resize(KLDSmartGroupRuleControl::kWidth, KLDSmartGroupRuleControl::kHeight);
}

void KLDSmartGroupRulesView::insertSmartGroupRule(KLDSmartGroupRuleRef rule, std::size_t index)
{
    // An index equal to the count appends.
    if (!rule || index > rules_.size())
        return;
    rules_.insert(rules_.begin() + static_cast<std::ptrdiff_t>(index), rule);
    auto* row = new KLDSmartGroupRuleControl(std::move(rule), this);
    controls_.insert(controls_.begin() + static_cast<std::ptrdiff_t>(index), row);
    layoutRows();
    // A child added to a parent that is already visible stays hidden until it is shown.
    row->show();
}

void KLDSmartGroupRulesView::removeSmartGroupRule(const KLDSmartGroupRule* rule)
{
    const auto found = std::find_if(rules_.begin(), rules_.end(), [rule](const auto& r) { return r.get() == rule; });
    if (found == rules_.end())
        return;
    const auto index = found - rules_.begin();
    rules_.erase(found);
    KLDSmartGroupRuleControl* row = controls_[static_cast<std::size_t>(index)];
    controls_.erase(controls_.begin() + index);
    // The row's own minus button may be telling: it goes once that is over.
    row->hide();
    row->setParent(nullptr);
    row->deleteLater();
    layoutRows();
}

void KLDSmartGroupRulesView::reset()
{
    // Rows are deleted at once here, unlike in removeSmartGroupRule, so a reset must not come from
    // inside a row's own signal.
    for (KLDSmartGroupRuleControl* row : controls_)
        delete row;
    controls_.clear();
    rules_.clear();
    resize(KLDSmartGroupRuleControl::kWidth, KLDSmartGroupRuleControl::kHeight);
}

void KLDSmartGroupRulesView::layoutRows()
{
    // Three rows make 90 points; an empty view keeps the height of one row.
    resize(KLDSmartGroupRuleControl::kWidth,
           std::max<int>(1, static_cast<int>(controls_.size())) * KLDSmartGroupRuleControl::kHeight);
    for (std::size_t i = 0; i < controls_.size(); ++i)
        controls_[i]->move(0, static_cast<int>(i) * KLDSmartGroupRuleControl::kHeight);
    const std::vector<QWidget*> order = keyViews();
    for (std::size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    update();
}

QWidget* KLDSmartGroupRulesView::firstKeyView() const
{
    return controls_.empty() ? nullptr : controls_.front()->firstKeyView();
}

QWidget* KLDSmartGroupRulesView::lastKeyView() const
{
    return controls_.empty() ? nullptr : controls_.back()->lastKeyView();
}

std::vector<QWidget*> KLDSmartGroupRulesView::keyViews() const
{
    std::vector<QWidget*> order;
    for (const KLDSmartGroupRuleControl* row : controls_) {
        const std::vector<QWidget*> views = row->keyViews();
        order.insert(order.end(), views.begin(), views.end());
    }
    return order;
}

void KLDSmartGroupRulesView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& colours = palette();
    const int step = KLDSmartGroupRuleControl::kHeight;
    for (int y = 0, row = 0; y < height(); y += step, ++row)
        painter.fillRect(0, y, width(), step, row % 2 == 0 ? colours.base() : colours.alternateBase());
    const QWidget* viewport = parentWidget();
    // A scroll area puts its widget inside a viewport, so the area itself is the parent's parent.
    const bool scrolled = viewport && qobject_cast<const QAbstractScrollArea*>(viewport->parentWidget());
    if (!scrolled) {
        painter.setPen(Qt::darkGray);
        // A one-pixel outline reaches one pixel past the rectangle's width and height, so 609 by
        // 29 covers 610 by 30.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

}  // namespace kld

// The task grid as assistive tools see it: a list whose children are its
// icons (buttons named by their items) in band order, then its bands'
// titles (static texts). Icons and bands are no widgets: each is an
// interface of its own, registered with Qt's accessibility cache while the
// grid's interface lives, and answering only while its cell or band is
// still one of the grid's.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstddef>
#include <map>

#include "KLDIconGroupsView.h"
#include "KLDIconGroupsViewAccessibility.h"

class GridAccessible;

namespace kld::utility {

namespace {

// An icon or a band of the grid.
class PartAccessible : public QAccessibleInterface {
public:
    PartAccessible(KLDIconGroupsView* view, const void* part) : view_(view), part_(part) {}

    bool isValid() const override { return cell() || group(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ && view_->window() ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    // The hit test inside an icon or a band answers itself.
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override
    {
        const KLDIconCell* c = cell();
        return c && c->highlighted ? const_cast<PartAccessible*>(this) : nullptr;
    }
    void setText(QAccessible::Text, const QString&) override {}

    QAccessible::Role role() const override { return cell() ? QAccessible::Button : QAccessible::StaticText; }
    QString text(QAccessible::Text t) const override
    {
        if (const KLDIconCell* c = cell()) {
            if (t == QAccessible::Name)
                return c->item->name;
            if (t == QAccessible::Description)
                return QStringLiteral("button");
            return {};
        }
        const KLDIconGroup* g = group();
        return g && t == QAccessible::Name ? g->name : QString();
    }
    QRect rect() const override
    {
        QRectF area;
        if (const KLDIconCell* c = cell())
            area = c->bounds;
        else if (const KLDIconGroup* g = group())
            area = g->headerBounds();
        else
            return {};
        const QRect local = area.toAlignedRect();
        return QRect(view_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        const KLDIconCell* c = cell();
        if (!c)
            return s;
        s.focusable = true;
        s.selectable = true;
        s.selected = c->selected;
        s.pressed = c->highlighted;
        s.focused = c->highlighted;
        return s;
    }

    // The cell or band this interface stands for, while the grid has it.
    const KLDIconCell* cell() const
    {
        if (!view_)
            return nullptr;
        const auto& cells = view_->sortedCells();
        auto found = std::find(cells.begin(), cells.end(), part_);
        return found == cells.end() ? nullptr : *found;
    }
    const KLDIconGroup* group() const
    {
        if (!view_)
            return nullptr;
        for (const auto& g : view_->groups()) {
            if (g.get() == part_)
                return g.get();
        }
        return nullptr;
    }

private:
    QPointer<KLDIconGroupsView> view_;
    const void* part_;
};

class GridAccessible : public QAccessibleWidget {
public:
    explicit GridAccessible(KLDIconGroupsView* view) : QAccessibleWidget(view, QAccessible::List) {}
    ~GridAccessible() override
    {
        for (const auto& [part, id] : parts_)
            QAccessible::deleteAccessibleInterface(id);
    }

    KLDIconGroupsView* grid() const { return static_cast<KLDIconGroupsView*>(widget()); }

    int childCount() const override { return static_cast<int>(grid()->sortedCells().size() + grid()->groups().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const auto& cells = grid()->sortedCells();
        const auto& groups = grid()->groups();
        if (index < 0)
            return nullptr;
        const auto i = static_cast<std::size_t>(index);
        if (i < cells.size())
            return part(cells[i]);
        if (i - cells.size() < groups.size())
            return part(groups[i - cells.size()].get());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (int i = 0, n = childCount(); i < n; ++i) {
            if (this->child(i) == child)
                return i;
        }
        return -1;
    }
    // A band whose title holds the point, else an icon, else the grid.
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPointF point = grid()->mapFromGlobal(QPoint(x, y));
        if (KLDIconGroup* g = grid()->groupWithHeaderAtPoint(point))
            return part(g);
        if (KLDIconCell* c = grid()->cellAtPoint(point))
            return part(c);
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Description)
            return QStringLiteral("Tasks list");
        return QAccessibleWidget::text(t);
    }

private:
    // The interface of a cell or band, made once per part.
    QAccessibleInterface* part(const void* p) const
    {
        auto found = parts_.find(p);
        if (found != parts_.end()) {
            if (QAccessibleInterface* known = QAccessible::accessibleInterface(found->second))
                return known;
        }
        // Parts of items set before are let go.
        for (auto i = parts_.begin(); i != parts_.end();) {
            QAccessibleInterface* known = QAccessible::accessibleInterface(i->second);
            if (known && known->isValid()) {
                ++i;
                continue;
            }
            if (known)
                QAccessible::deleteAccessibleInterface(i->second);
            i = parts_.erase(i);
        }
        const QAccessible::Id id = QAccessible::registerAccessibleInterface(new PartAccessible(grid(), p));
        parts_[p] = id;
        return QAccessible::accessibleInterface(id);
    }

    mutable std::map<const void*, QAccessible::Id> parts_;
};

QAccessibleInterface* GridFactory(const QString&, QObject* object)
{
    if (auto* view = dynamic_cast<KLDIconGroupsView*>(object))
        return new GridAccessible(view);
    return nullptr;
}

}  // namespace

void KLDInstallIconGroupsViewAccessibility()
{
    static const bool installed = (QAccessible::installFactory(&GridFactory), true);
    (void)installed;
}

void KLDIconGroupsViewSelectionChanged(KLDIconGroupsView* view)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(view, QAccessible::SelectionWithin);
    QAccessible::updateAccessibility(&event);
}

}  // namespace kld::utility

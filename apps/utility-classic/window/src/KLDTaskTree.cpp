/*
 * Builds and searches a tree of three levels: a root, groups sorted by code, and tasks in the
 * order they were added. addTask() makes the root with the first task and each group with its
 * first task, so no group is empty. The tree owns its nodes but not the tasks they point to. The
 * lookups return pointers into the tree, or null when nothing fits.
 */
#include "UtilityClassicWindow/KLDTaskTree.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "UtilityClassicWindow/KLDTask.h"

namespace kldclassic {

// The code is the index into the table, so the order of the entries matters. Codes 0 to 6 have
// their own titles; 7 and above share the unknown title, though addTask() still keeps a separate
// group for each such code.
QString TaskGroupTitleKey(unsigned code)
{
    static const char* const keys[] = {
        "kTaskGroupInformationAndSupportTitleKey",
        "kTaskGroupPrinterSettingsTitleKey",
        "kTaskGroupNetworkSettingsTitleKey",
        "kTaskGroupInformationTitleKey",
        "kTaskGroupColorCenterTitleKey",
        "kTaskGroupConfigurationTitleKey",
        "kTaskGroupSupportTitleKey",
    };
    return code < std::size(keys) ? QString::fromLatin1(keys[code]) : QStringLiteral("kTaskGroupUnknownTitleKey");
}

void ReplaceOccurrences(QString& text, const QString& target, const QString& replacement)
{
    // An empty target would match at every position and the loop would never end.
    if (target.isEmpty())
        return;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype at = text.indexOf(target, from, Qt::CaseSensitive);
        if (at < 0)
            break;
        text.replace(at, target.size(), replacement);
        // The search goes on behind the inserted text, so a replacement is not replaced again:
        // with "--" to "-", "a----b" becomes "a--b", not "a-b".
        from = at + replacement.size();
    }
}

KLDTaskTree::KLDTaskTree(std::function<QString(const QString&)> localized, QImage defaultIcon)
    : localized_(std::move(localized)), defaultIcon_(std::move(defaultIcon))
{
}

void KLDTaskTree::addTask(KLDTask* task)
{
    if (!task)
        return;
    if (!root_)
        root_ = std::make_unique<KLDTaskTreeNode>(KLDTaskTreeNode::Kind::root);
    const unsigned code = task->taskGroup();
    auto& groups = root_->subitems_;
    // Finds the group or the place that keeps the codes ascending. With groups 0, 2 and 5, code 3
    // stops at 5 and is inserted before it, while code 2 finds its own group.
    auto place = std::lower_bound(groups.begin(), groups.end(), code,
                                  [](const auto& group, unsigned c) { return group->groupCode_ < c; });
    if (place == groups.end() || (*place)->groupCode_ != code) {
        auto group = std::make_unique<KLDTaskTreeNode>(KLDTaskTreeNode::Kind::group);
        group->groupCode_ = code;
        const QString key = TaskGroupTitleKey(code);
        group->title_ = localized_ ? localized_(key) : key;
        place = groups.insert(place, std::move(group));
    }
    auto node = std::make_unique<KLDTaskTreeNode>(KLDTaskTreeNode::Kind::task);
    node->task_ = task;
    node->title_ = task->taskName();
    ReplaceOccurrences(node->title_, QStringLiteral("--"), QStringLiteral("-"));
    const QImage icon = task->taskIcon();
    node->icon_ = icon.isNull() ? defaultIcon_ : icon;
    (*place)->subitems_.push_back(std::move(node));
}

namespace {

// Looks only at the children of groups, the level where addTask() puts tasks, and returns the
// first match in display order.
KLDTaskTreeNode* FindTaskNode(const KLDTaskTreeNode* root, const std::function<bool(const KLDTask&)>& match)
{
    if (!root)
        return nullptr;
    for (const auto& group : root->subitems())
        for (const auto& node : group->subitems())
            if (node->representedTask() && match(*node->representedTask()))
                return node.get();
    return nullptr;
}

// Compares by address, first among the direct children and then deeper. A task's owner is its
// group and a group's is the root; the root itself, or a node from elsewhere, gives null.
KLDTaskTreeNode* FindOwner(const KLDTaskTreeNode* from, const KLDTaskTreeNode* node)
{
    for (const auto& child : from->subitems())
        if (child.get() == node)
            return const_cast<KLDTaskTreeNode*>(from);
    for (const auto& child : from->subitems())
        if (KLDTaskTreeNode* owner = FindOwner(child.get(), node))
            return owner;
    return nullptr;
}

}  // namespace

KLDTaskTreeNode* KLDTaskTree::nodeForTask(const KLDTask* task) const
{
    return FindTaskNode(root_.get(), [task](const KLDTask& t) { return &t == task; });
}

KLDTaskTreeNode* KLDTaskTree::nodeForTaskWithBundleName(const QString& name) const
{
    return FindTaskNode(root_.get(), [&name](const KLDTask& t) { return t.bundleName() == name; });
}

KLDTaskTreeNode* KLDTaskTree::ownerForNode(const KLDTaskTreeNode* node) const
{
    return root_ && node ? FindOwner(root_.get(), node) : nullptr;
}

// Follows the first child down to a leaf, which is the first task of the group with the lowest
// code. The check of the kind guards against a root without children.
KLDTaskTreeNode* KLDTaskTree::firstTaskNode() const
{
    const KLDTaskTreeNode* node = root_.get();
    while (node && !node->subitems().empty())
        node = node->subitems().front().get();
    return node && node->kind() == KLDTaskTreeNode::Kind::task ? const_cast<KLDTaskTreeNode*>(node) : nullptr;
}

}  // namespace kldclassic

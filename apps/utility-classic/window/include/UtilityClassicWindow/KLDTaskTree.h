// The model of the window's task list: a root, one group per task group
// code that has a listed task (ascending codes, compared unsigned), and the
// tasks of each group in the order they were added. The tree does not own
// the tasks.
#ifndef TRV_UTILITYCLASSICWINDOW_KLDTASKTREE_H
#define TRV_UTILITYCLASSICWINDOW_KLDTASKTREE_H

#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace kldclassic {

class KLDTask;

// The localization key of a group code's title.
QString TaskGroupTitleKey(unsigned code);

// Replaces every occurrence of `target`, left to right; text coming from a
// replacement is not searched again.
void ReplaceOccurrences(QString& text, const QString& target, const QString& replacement);

class KLDTaskTreeNode {
public:
    enum class Kind { root, group, task };
    explicit KLDTaskTreeNode(Kind kind) : kind_(kind) {}
    Kind kind() const { return kind_; }
    const std::vector<std::unique_ptr<KLDTaskTreeNode>>& subitems() const { return subitems_; }
    // Groups: the localized title; tasks: the name with "--" made "-".
    const QString& title() const { return title_; }
    const QImage& icon() const { return icon_; }
    KLDTask* representedTask() const { return task_; }
    unsigned groupCode() const { return groupCode_; }

private:
    friend class KLDTaskTree;
    Kind kind_;
    std::vector<std::unique_ptr<KLDTaskTreeNode>> subitems_;
    QString title_;
    QImage icon_;
    KLDTask* task_ = nullptr;
    unsigned groupCode_ = 0;
};

class KLDTaskTree {
public:
    // `localized` turns a group title key into its text; `defaultIcon` is
    // the icon of a task without one.
    explicit KLDTaskTree(std::function<QString(const QString&)> localized = {}, QImage defaultIcon = {});

    void addTask(KLDTask* task);
    void removeAllTasks() { root_.reset(); }
    // Null before the first task and after removeAllTasks.
    KLDTaskTreeNode* rootNode() const { return root_.get(); }
    KLDTaskTreeNode* nodeForTask(const KLDTask* task) const;
    KLDTaskTreeNode* nodeForTaskWithBundleName(const QString& name) const;
    // The node whose subitems hold `node`; null for none.
    KLDTaskTreeNode* ownerForNode(const KLDTaskTreeNode* node) const;
    // The first task of the first group (null on an empty tree).
    KLDTaskTreeNode* firstTaskNode() const;

private:
    std::function<QString(const QString&)> localized_;
    QImage defaultIcon_;
    std::unique_ptr<KLDTaskTreeNode> root_;
};

}  // namespace kldclassic

#endif

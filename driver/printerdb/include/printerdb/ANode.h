// Generic node of an ordered tree with a by-name index of its children.
#ifndef PRINTERDB_ANODE_H
#define PRINTERDB_ANODE_H

#include <trvutils/AQVString.h>

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

class ANode {
public:
    ANode() = default;
    virtual ~ANode();
    ANode(ANode const&) = delete;
    ANode& operator=(ANode const&) = delete;

    ANode* GetParentNode() const { return parent_; }

    // Takes ownership, sets the child's parent, appends it; answers its index.
    std::size_t AddChild(ANode* child);
    // Records `index` under `name` unless an entry with a lower (or equal)
    // index is already there, so a name finds its first child.
    void IndexChildByName(trvutils::AQVString const& name, std::size_t index);
    // The indexed child of a name, or null.
    ANode* FindIndexedChild(trvutils::AQVString const& name) const;
    // Takes the child at `index` out (the caller owns it; its parent becomes
    // null); the name index keeps its entries.
    ANode* TakeChildAt(std::size_t index);
    void DropNameFromIndex(trvutils::AQVString const& name);
    // The child at `index`, or null when the index is not below the count.
    ANode* GetChildAt(std::size_t index) const { return index < children_.size() ? children_[index] : nullptr; }
    std::size_t GetChildCount() const { return children_.size(); }

private:
    ANode* parent_ = nullptr;
    std::vector<ANode*> children_;
    std::map<trvutils::AQVString, std::pair<ANode*, std::size_t>> index_;
};

#endif

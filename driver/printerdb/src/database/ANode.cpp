/*
 * Keeps an ordered tree whose parents own and delete their children, with a separate name index
 * that has its own calls for filling and clearing.
 */
#include <printerdb/ANode.h>

ANode::~ANode()
{
    for (ANode* child : children_)
        delete child;
}

std::size_t ANode::AddChild(ANode* child)
{
    child->parent_ = this;
    children_.push_back(child);
    return children_.size() - 1;
}

void ANode::IndexChildByName(trvutils::AQVString const& name, std::size_t index)
{
    ANode* child = GetChildAt(index);
    auto found = index_.find(name);
    if (found == index_.end()) {
        // Among children of one name the lowest position wins: after position 5, a call with 2
        // replaces the entry and a call with 7 leaves it.
        index_.emplace(name, std::make_pair(child, index));
    } else if (found->second.second > index) {
        found->second = std::make_pair(child, index);
    }
}

ANode* ANode::FindIndexedChild(trvutils::AQVString const& name) const
{
    auto found = index_.find(name);
    return found == index_.end() ? nullptr : found->second.first;
}

// Passes ownership to the caller. index_ is not touched here, so a name that leads to this child
// has to be removed with DropNameFromIndex.
ANode* ANode::TakeChildAt(std::size_t index)
{
    if (index >= children_.size())
        return nullptr;
    ANode* child = children_[index];
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(index));
    child->parent_ = nullptr;
    return child;
}

void ANode::DropNameFromIndex(trvutils::AQVString const& name)
{
    index_.erase(name);
}

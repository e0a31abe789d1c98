// Children of a node: counting and indexing with links, the two listings,
// and the merge of the same node of two files.
#include <printerdb/AAttribute.h>

#include <printerdb/AAttribLoadPolicy.h>

#include <trvutils/AQVException.h>

#include <algorithm>

using trvutils::AQVString;

// Adds up own and inherited children without matching names, and unavailable ones count too.
// GetIndexedChild uses the same numbering: with 2 own children and 3 in the target the count is 5,
// and indexes 2 to 4 are the target's 0 to 2.
unsigned long AAttribute::GetNumChildren(bool followLinks)
{
    unsigned long count = GetChildCount();
    if (followLinks) {
        if (AAttribute* target = GetLinkTarget())
            count += target->GetNumChildren(true);
    }
    return count;
}

// The flag is not consulted: indexes past the own children lead into the link target.
AAttribute* AAttribute::GetIndexedChild(unsigned long index, bool)
{
    if (index < GetChildCount())
        return GetOwnChild(index);
    AAttribute* target = GetLinkTarget();
    if (target == nullptr)
        return nullptr;  // beyond the children
    AAttribute* inherited = target->GetIndexedChild(index - GetChildCount(), true);
    if (inherited == nullptr)
        return nullptr;
    // The hiding child is returned in place of null, because null means the index is past the end.
    // Callers test IsAvailable to skip it.
    auto* own = static_cast<AAttribute*>(FindIndexedChild(inherited->GetName()));
    if (own != nullptr && !own->IsAvailable())
        return own;  // an unavailable own child hides the inherited one
    return inherited;
}

void AAttribute::FillNameMap(std::map<AQVString, AAttribute*>& map)
{
    // The target goes first so that own children override it. Example: the target gives A and B,
    // this node has its own A and an unavailable B; the map ends with just the own A.
    if (AAttribute* target = GetLinkTarget())
        target->FillNameMap(map);
    for (std::size_t i = 0; i < GetChildCount(); ++i) {
        AAttribute* child = GetOwnChild(i);
        if (child->IsAvailable())
            map[child->GetName()] = child;
        else
            map.erase(child->GetName());
    }
}

void AAttribute::GetChildNames(std::vector<AQVString>& names)
{
    std::map<AQVString, AAttribute*> map;
    FillNameMap(map);
    names.clear();
    for (auto const& entry : map)
        names.push_back(entry.first);
}

void AAttribute::GetChildren(std::vector<AAttribute*>& children)
{
    std::map<AQVString, AAttribute*> map;
    FillNameMap(map);
    children.clear();
    for (auto const& entry : map)
        children.push_back(entry.second);
}

void AAttribute::FillOrderedList(std::vector<std::pair<AQVString, AAttribute*>>& list)
{
    // The inherited order comes first; own children then replace, move or extend it.
    if (AAttribute* target = GetLinkTarget())
        target->FillOrderedList(list);
    auto find = [&list](AQVString const& name) {
        return std::find_if(list.begin(), list.end(), [&name](auto const& entry) { return entry.first == name; });
    };
    for (std::size_t i = 0; i < GetChildCount(); ++i) {
        AAttribute* child = GetOwnChild(i);
        AQVString name = child->GetName();
        auto entry = find(name);
        bool had = entry != list.end();
        // An own child takes over the inherited entry's place even when it is unavailable. It then
        // stays in the list as a position that AFTER can refer to, and GetChildrenByOrder leaves
        // it out.
        if (had)
            entry->second = child;
        if (!child->IsAvailable())
            continue;
        AQVString after;
        if (child->GetOwnXMLAttribute(AQVString("AFTER"), after)) {
            if (had && after == name)
                continue;  // placed after itself: it stays where it is
            if (had)
                list.erase(entry);
            // Searched again after the erase, which invalidates iterators. With A, B, C in the
            // list, an own C with AFTER "A" gives A, C, B; if AFTER names nothing in the list, C
            // goes to the front.
            auto anchor = find(after);
            auto at = anchor == list.end() ? list.begin() : anchor + 1;
            list.insert(at, std::make_pair(name, child));
        } else if (!had) {
            list.emplace_back(name, child);
        }
    }
}

void AAttribute::GetChildrenByOrder(std::vector<AAttribute*>& children)
{
    std::vector<std::pair<AQVString, AAttribute*>> list;
    FillOrderedList(list);
    children.clear();
    for (auto const& entry : list) {
        if (entry.second->IsAvailable())
            children.push_back(entry.second);
    }
}

// Merges children only; this node's own text and XML attributes stay as they are. Moved children
// belong to this node afterwards, while merged ones remain in `other`, which the caller still has
// to free.
void AAttribute::MergeWith(AAttribLoadPolicy& policy, AAttribute* other)
{
    if (GetName() != other->GetName())
        throw trvutils::AQVBadParameterException("Nodes passed to AAttribute::MergeWithdo not correspond");
    std::size_t i = 0;
    while (i < other->GetChildCount()) {
        AAttribute* child = other->GetOwnChild(i);
        AAttribute* target = nullptr;
        // A child with a counterpart is merged into it and stays, so the index moves on. If
        // `other` has A, B, C and just A has a counterpart, B and C are both taken at index 1 and
        // A is left.
        if (policy.FindMergeTarget(this, child, target) == 0 && target != nullptr) {
            target->MergeWith(policy, child);
            ++i;
            continue;
        }
        // The child moves; the next one takes its index in the other node.
        AQVString name = child->GetName();
        other->TakeChildAt(i);
        std::size_t j = AddChild(child);
        if (policy.IndexChildByName(this, child))
            IndexChildByName(name, j);
        // Without this, a lookup by name in the other node would still find the child that has
        // moved away.
        other->DropNameFromIndex(name);
    }
}

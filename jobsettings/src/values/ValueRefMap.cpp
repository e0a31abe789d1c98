/*
 * Stores combinations of reference numbers for the settings that an owner setting depends on, and
 * tests whether a current combination matches one of them. The combinations form a tree with one
 * level per dependency, sorted by code name: the children of a node are keyed by the number held
 * for that node's setting, and a node below the last level has no setting. Key 0 in a stored path
 * accepts any number at its level. Add lays down paths, Matches walks them, and Encode and Decode
 * translate the tree to and from nested arrays. Copies meant for other job settings look each
 * setting up again by code name.
 */
#include <jobsettings/ValueRefMap.h>

#include "storage/SettingStoredForms.h"

#include <jobsettings/IJobSettings.h>
#include <jobsettings/ISetting.h>
#include <trvutils/AArray.h>
#include <trvutils/CFConversion.h>

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFString.h>

#include <algorithm>

namespace com_trv_cups_disc_printer_util_1_0_0 {

namespace {

// Compares code names literally, without locale rules, so the levels come out in the same order in
// each run. The encoded tree carries no setting names, which makes this order the only link
// between its arrays and the levels.
bool CodeNameOrderLess(ISetting* a, ISetting* b)
{
    return CFStringCompare(a->GetCodeName().GetCFString(), b->GetCodeName().GetCFString(), 0) == kCFCompareLessThan;
}

std::vector<ISetting*> SortedDependencies(ISetting* owner)
{
    // Sorts a copy, so the owner's own list keeps its order.
    std::vector<ISetting*> levels = owner->GetDependencies();
    std::sort(levels.begin(), levels.end(), CodeNameOrderLess);
    return levels;
}

// The setting of the same code name in `jobSettings`; without job settings
// the setting itself.
ISetting* LookUp(IJobSettings* jobSettings, ISetting* setting)
{
    // Null passes through because the nodes that end a path have no setting.
    if (setting == nullptr || jobSettings == nullptr) {
        return setting;
    }
    ISetting* found = jobSettings->SettingFromCodeName(setting->GetCodeName());
    // A missing setting has to throw: a null stored in its place would mark the node as the end of
    // a path.
    if (found == nullptr) {
        throw AQVNotFoundException();
    }
    return found;
}

// Copies into a fresh node: existing children of `to` would not be removed. Keys and refs stay the
// same, only the setting pointers are exchanged when `lookIn` is given.
void CopyTree(ValueRefMap::Node const& from, ValueRefMap::Node& to, IJobSettings* lookIn)
{
    to.setting = LookUp(lookIn, from.setting);
    to.ref = from.ref;
    for (auto const& [key, child] : from.children) {
        CopyTree(child, to.children[key], lookIn);
    }
}

// Settings are compared by code name, so maps that belong to different job settings can still be
// equal.
bool SameTree(ValueRefMap::Node const& a, ValueRefMap::Node const& b)
{
    if (a.setting == nullptr || b.setting == nullptr) {
        return a.setting == b.setting;
    }
    if (a.setting->GetCodeName() != b.setting->GetCodeName() || a.children.size() != b.children.size()) {
        return false;
    }
    // The child counts are already known to be equal, so looking up the keys of `a` in `b` is
    // enough; `b` cannot have an extra one.
    for (auto const& [key, child] : a.children) {
        auto other = b.children.find(key);
        if (other == b.children.end() || !SameTree(child, other->second)) {
            return false;
        }
    }
    return true;
}

bool IsArray(void const* item)
{
    return item != nullptr && CFGetTypeID(item) == CFArrayGetTypeID();
}

bool IsNumber(void const* item)
{
    return item != nullptr && CFGetTypeID(item) == CFNumberGetTypeID();
}

CFArrayRef ArrayOrThrow(void const* item)
{
    if (!IsArray(item)) {
        throw AQVBadParameterException();
    }
    return static_cast<CFArrayRef>(item);
}

// The tree form: exactly two arrays of the same length, the first holding
// only numbers (a map without paths is two empty arrays).
bool IsTreeForm(CFArrayRef array)
{
    // The other form Decode accepts is a list of combinations, each a list of name and number
    // pairs. With two combinations it also has two arrays, as in [[["A", 5]], [["A", 7]]], but the
    // first item of its first array is then a pair and not a number.
    if (CFArrayGetCount(array) != 2) {
        return false;
    }
    void const* keys = CFArrayGetValueAtIndex(array, 0);
    void const* children = CFArrayGetValueAtIndex(array, 1);
    if (!IsArray(keys) || !IsArray(children)) {
        return false;
    }
    auto const keyArray = static_cast<CFArrayRef>(keys);
    CFIndex const count = CFArrayGetCount(keyArray);
    if (count == 0) {
        return CFArrayGetCount(static_cast<CFArrayRef>(children)) == 0;
    }
    return IsNumber(CFArrayGetValueAtIndex(keyArray, 0));
}

}  // namespace

ValueRefMap::ValueRefMap() = default;

ValueRefMap::ValueRefMap(ISetting* owner)
{
    Init(owner);
}

// Drops the old tree and starts an empty one for the new owner. A null owner leaves the map
// without a root; an owner without dependencies makes MakeRoot throw.
void ValueRefMap::Init(ISetting* owner)
{
    owner_ = owner;
    levels_.clear();
    root_.reset();
    if (owner_ != nullptr) {
        levels_ = SortedDependencies(owner_);
        root_ = MakeRoot();
    }
}

ValueRefMap::ValueRefMap(ValueRefMap const& other) : owner_(other.owner_)
{
    if (owner_ != nullptr) {
        IJobSettings* jobSettings = owner_->GetJobSettings();
        for (ISetting* level : other.levels_) {
            levels_.push_back(LookUp(jobSettings, level));
        }
        if (other.root_) {
            root_ = std::make_unique<Node>();
            CopyTree(*other.root_, *root_, nullptr);
        }
    }
}

ValueRefMap& ValueRefMap::operator=(ValueRefMap const& other)
{
    if (this != &other) {
        // The copy is finished before anything is swapped, so a lookup that throws leaves this map
        // unchanged.
        ValueRefMap copy(other);
        Swap(copy);
    }
    return *this;
}

// The levels come from `other` and not from the new owner's dependencies. If the owner has no job
// settings, the setting pointers are taken over as they are.
ValueRefMap::ValueRefMap(ISetting* owner, ValueRefMap const& other) : owner_(owner)
{
    CopyFrom(other, owner_ != nullptr ? owner_->GetJobSettings() : nullptr);
}

ValueRefMap::ValueRefMap(ISetting* owner, ValueRefMap const& other, IJobSettings* lookIn) : owner_(owner)
{
    CopyFrom(other, lookIn);
}

// Takes over the paths of `other` but keeps its own owner. The old tree moves into the local map
// and is freed with it, and a throw while building leaves this map untouched.
void ValueRefMap::Rebind(ValueRefMap const& other)
{
    ValueRefMap rebound(owner_, other);
    Swap(rebound);
}

// Finds the counterpart of the other map's owner by code name and throws when there is none.
ValueRefMap::ValueRefMap(ValueRefMap const& other, IJobSettings* jobSettings)
{
    if (jobSettings == nullptr || other.owner_ == nullptr) {
        throw AQVNotFoundException();
    }
    owner_ = jobSettings->SettingFromCodeName(other.owner_->GetCodeName());
    if (owner_ == nullptr) {
        throw AQVNotFoundException();
    }
    IJobSettings* lookIn = owner_->GetJobSettings();
    // The job settings that the found owner reports take precedence; the argument serves only when
    // it reports none.
    CopyFrom(other, lookIn != nullptr ? lookIn : jobSettings);
}

ValueRefMap::~ValueRefMap() = default;

void ValueRefMap::CopyFrom(ValueRefMap const& other, IJobSettings* lookIn)
{
    levels_.clear();
    for (ISetting* level : other.levels_) {
        levels_.push_back(LookUp(lookIn, level));
    }
    root_.reset();
    if (other.root_) {
        auto root = MakeRoot();
        CopyTree(*other.root_, *root, lookIn);
        // Set only after the whole tree has been copied, so a failed lookup cannot leave a partial
        // tree behind.
        root_ = std::move(root);
    }
}

std::unique_ptr<ValueRefMap::Node> ValueRefMap::MakeRoot() const
{
    // The root stands for the first level, so without levels there is nothing it could refer to.
    if (levels_.empty()) {
        throw AQVBadParameterException();
    }
    auto root = std::make_unique<Node>();
    root->setting = levels_.front();
    return root;
}

// Null after the last level, and that null is what marks the end of a path. With two levels,
// LevelAfter(0) is the second setting and LevelAfter(1) is null.
ISetting* ValueRefMap::LevelAfter(std::size_t level) const
{
    return level + 1 < levels_.size() ? levels_[level + 1] : nullptr;
}

void ValueRefMap::Swap(ValueRefMap& other) noexcept
{
    std::swap(owner_, other.owner_);
    levels_.swap(other.levels_);
    root_.swap(other.root_);
}

// A map without a root equals only another without one; a root that has no paths yet is already
// different. The owners are not compared.
bool ValueRefMap::operator==(ValueRefMap const& other) const
{
    if (!root_ || !other.root_) {
        return !root_ && !other.root_;
    }
    return SameTree(*root_, *other.root_);
}

// Lays down one path through all levels. With levels A and B, the combination {B: 7} becomes the
// path 0, 7, since A is not named. Settings that are not among the levels are ignored.
void ValueRefMap::Add(Combination const& combination)
{
    if (!root_) {
        root_ = MakeRoot();
    }
    Node* node = root_.get();
    for (std::size_t level = 0; level < levels_.size(); ++level) {
        auto named = combination.find(levels_[level]);
        unsigned int const key = named != combination.end() ? named->second : 0;
        // An existing child is reused, so combinations with a common beginning share nodes and
        // adding the same one twice changes nothing.
        auto [it, inserted] = node->children.try_emplace(key);
        if (inserted) {
            it->second.setting = LevelAfter(level);
            it->second.ref = key;
        }
        node = &it->second;
    }
}

namespace {

// Depth-first search with backtracking from one node; reaching the end of the levels means that a
// whole stored path fits.
bool MatchFrom(ValueRefMap::Node const& node, std::size_t level, std::vector<ISetting*> const& levels,
               ValueRefMap::Combination const& current)
{
    if (level >= levels.size()) {
        return true;
    }
    auto held = current.find(levels[level]);
    if (held != current.end() && held->second != 0) {
        // Both branches must be tried, because the exact key can lead to a dead end further down.
        // With paths (5, 7) and (0, 9) and the current numbers (5, 9), key 5 fails at the second
        // level and key 0 then finds the match.
        for (unsigned int key : {held->second, 0u}) {
            auto child = node.children.find(key);
            if (child != node.children.end() && MatchFrom(child->second, level + 1, levels, current)) {
                return true;
            }
        }
        return false;
    }
    // A setting that is absent from `current` or holds 0 restricts nothing, so any child may
    // continue the path. A node without children still fails.
    for (auto const& [key, child] : node.children) {
        if (MatchFrom(child, level + 1, levels, current)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// False without a root and also for a root without paths.
bool ValueRefMap::Matches(Combination const& current) const
{
    return root_ && MatchFrom(*root_, 0, levels_, current);
}

ValueRefMap::iterator ValueRefMap::begin()
{
    if (!root_) {
        return end();
    }
    // The walk starts with only the root on its path, and DescendFirst moves it on to the first
    // position. An empty path stands for the end.
    iterator it(this, {root_.get()});
    it.DescendFirst();
    return it;
}

ValueRefMap::iterator ValueRefMap::end()
{
    return iterator(this, {});
}

ValueRefMap::const_iterator ValueRefMap::begin() const
{
    if (!root_) {
        return end();
    }
    const_iterator it(this, {root_.get()});
    it.DescendFirst();
    return it;
}

ValueRefMap::const_iterator ValueRefMap::end() const
{
    return const_iterator(this, {});
}

namespace {

bool NodeConsistent(ValueRefMap::Node const& node, std::size_t level, std::vector<ISetting*> const& levels,
                    IJobSettings* jobSettings)
{
    // A node without a setting is valid only directly below the last level and without children; a
    // path that stops earlier or goes on further is rejected.
    if (node.setting == nullptr) {
        return level == levels.size() && node.children.empty();
    }
    // Compared by address, not by code name: the nodes must point to the very objects in the level
    // list. The range test comes first to keep the index valid.
    if (level >= levels.size() || node.setting != levels[level]) {
        return false;
    }
    // With null job settings this membership test is left out.
    if (jobSettings != nullptr && node.setting->GetJobSettings() != jobSettings) {
        return false;
    }
    for (auto const& [key, child] : node.children) {
        if (!NodeConsistent(child, level + 1, levels, jobSettings)) {
            return false;
        }
    }
    return true;
}

// Writes a node as two parallel arrays, its keys and its encoded children. A node that ends a path
// adds nothing and so appears as an empty array. A single path 5, 7 becomes [[5], [[[7], [[]]]]].
void EncodeNode(ValueRefMap::Node const& node, AArray& out)
{
    if (node.setting == nullptr) {
        return;
    }
    AArray keys(static_cast<unsigned long long>(node.children.size()));
    AArray children(static_cast<unsigned long long>(node.children.size()));
    for (auto const& [key, child] : node.children) {
        TRVCFOwner<CFTypeRef> const number = ToCFType(key);
        keys.Append(number.get());
        AArray encoded;
        EncodeNode(child, encoded);
        children.Append(encoded.Get());
    }
    out.Append(keys.Get());
    out.Append(children.Get());
}

// Loads a node and its children. Every path must run through all levels:
// only the root may come without children (a map without paths).
void LoadNode(ValueRefMap::Node& node, CFArrayRef pair, std::size_t level, std::vector<ISetting*> const& levels)
{
    if (node.setting == nullptr) {
        return;  // below the last level nothing more is read
    }
    if (level == 0 && CFArrayGetCount(pair) == 0) {
        return;
    }
    if (CFArrayGetCount(pair) != 2) {
        throw AQVBadParameterException();
    }
    CFArrayRef const keys = ArrayOrThrow(CFArrayGetValueAtIndex(pair, 0));
    CFArrayRef const children = ArrayOrThrow(CFArrayGetValueAtIndex(pair, 1));
    CFIndex const count = CFArrayGetCount(keys);
    // Item i of one array belongs to item i of the other, so the lengths must agree. An empty node
    // below the root would be a path that ends too early.
    if (CFArrayGetCount(children) != count || (count == 0 && level != 0)) {
        throw AQVBadParameterException();
    }
    for (CFIndex i = 0; i < count; ++i) {
        unsigned int const key = stored::RefItem(CFArrayGetValueAtIndex(keys, i));
        // A key that occurs twice leads to the same child again, so the paths below both are
        // merged.
        ValueRefMap::Node& child = node.children[key];
        child.setting = level + 1 < levels.size() ? levels[level + 1] : nullptr;
        child.ref = key;
        LoadNode(child, ArrayOrThrow(CFArrayGetValueAtIndex(children, i)), level + 1, levels);
    }
}

}  // namespace

bool ValueRefMap::IsConsistent(IJobSettings* jobSettings) const
{
    return !root_ || NodeConsistent(*root_, 0, levels_, jobSettings);
}

void ValueRefMap::Encode(AArray& out) const
{
    // Cleared first, so a map without a root gives an empty array.
    out = AArray();
    if (root_) {
        EncodeNode(*root_, out);
    }
}

void ValueRefMap::Decode(AArray const& array)
{
    // Built aside and swapped in, so a failure leaves the map as it was.
    ValueRefMap decoded;
    decoded.owner_ = owner_;
    decoded.levels_ = levels_;
    // Throws when the map has no levels, so Init or a copy has to supply them before Decode is
    // called.
    decoded.root_ = MakeRoot();
    CFArrayRef const form = array.Get();
    if (IsTreeForm(form)) {
        LoadNode(*decoded.root_, form, 0, levels_);
    } else {
        // The list form names its settings, so they are looked up in the owner's job settings;
        // without those, the first name read throws. An empty list gives a root without paths.
        IJobSettings* jobSettings = owner_ != nullptr ? owner_->GetJobSettings() : nullptr;
        for (CFIndex i = 0, n = CFArrayGetCount(form); i < n; ++i) {
            CFArrayRef const pairs = ArrayOrThrow(CFArrayGetValueAtIndex(form, i));
            Combination combination;
            for (CFIndex j = 0, m = CFArrayGetCount(pairs); j < m; ++j) {
                CFArrayRef const pair = ArrayOrThrow(CFArrayGetValueAtIndex(pairs, j));
                if (CFArrayGetCount(pair) != 2) {
                    throw AQVBadParameterException();
                }
                void const* name = CFArrayGetValueAtIndex(pair, 0);
                if (name == nullptr || CFGetTypeID(name) != CFStringGetTypeID()) {
                    throw AQVBadParameterException();
                }
                ISetting* setting = jobSettings != nullptr
                    ? jobSettings->SettingFromCodeName(AQVString(static_cast<CFStringRef>(name)))
                    : nullptr;
                if (setting == nullptr) {
                    throw AQVNotFoundException();
                }
                // If a name appears twice in one combination, the later number replaces the
                // earlier one.
                combination[setting] = stored::RefItem(CFArrayGetValueAtIndex(pair, 1));
            }
            decoded.Add(combination);
        }
    }
    // Owner and levels are the same in both maps, so only the tree has to change hands.
    root_.swap(decoded.root_);
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0

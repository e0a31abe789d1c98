// A set of combinations of values of other settings, each combination
// giving some settings the reference number (ref) of one of their values;
// ref 0 stands for any value. The combinations are kept as a tree with one
// level per setting the owner depends on (sorted by code name), so a match
// is a walk down the tree and the combinations enumerate in a fixed order.
#ifndef JOBSETTINGS_VALUEREFMAP_H
#define JOBSETTINGS_VALUEREFMAP_H

#include <trvutils/AQVException.h>
#include <trvutils/TRVExport.h>

#include <map>
#include <memory>
#include <vector>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class AArray;
class IJobSettings;
class ISetting;

class TRV_EXPORT ValueRefMap {
public:
    using Combination = std::map<ISetting*, unsigned int>;

    struct Node {
        ISetting* setting = nullptr;  // keys the children; null below the last level
        std::map<unsigned int, Node> children;
        unsigned int ref = 0;  // this node's key in its parent
    };

    // Walks the paths from the root to the nodes without children, depth
    // first, children in ascending key order.
    template <class MapType, class NodeType, class ResultType>
    class IteratorBase {
    public:
        IteratorBase() = default;
        IteratorBase(MapType* map, std::vector<NodeType*> stack) : map_(map), stack_(std::move(stack)) {}
        virtual ~IteratorBase() = default;

        IteratorBase& operator++()
        {
            if (map_ == nullptr) {
                throw AQVNotReadyException();
            }
            while (true) {
                if (stack_.size() < 2) {
                    stack_.clear();
                    return *this;
                }
                NodeType* parent = stack_[stack_.size() - 2];
                auto next = parent->children.upper_bound(stack_.back()->ref);
                if (next != parent->children.end()) {
                    stack_.back() = &next->second;
                    DescendFirst();
                    return *this;
                }
                stack_.pop_back();
            }
        }

        // The combination of the current path.
        ResultType operator*() const
        {
            if (map_ == nullptr || stack_.empty()) {
                throw AQVNotReadyException();
            }
            ResultType combination;
            for (std::size_t i = 1; i < stack_.size(); ++i) {
                combination[stack_[i - 1]->setting] = stack_[i]->ref;
            }
            return combination;
        }

        bool operator==(IteratorBase const& other) const { return map_ == other.map_ && stack_ == other.stack_; }
        bool operator!=(IteratorBase const& other) const { return !(*this == other); }

        void DescendFirst()
        {
            while (!stack_.back()->children.empty()) {
                stack_.push_back(&stack_.back()->children.begin()->second);
            }
        }

    private:
        MapType* map_ = nullptr;
        std::vector<NodeType*> stack_;
    };

    using iterator = IteratorBase<ValueRefMap, Node, Combination>;
    using const_iterator = IteratorBase<ValueRefMap const, Node const, Combination>;

    ValueRefMap();
    // Levels are the owner's dependencies sorted by code name; an owner
    // without dependencies raises AQVBadParameterException.
    explicit ValueRefMap(ISetting* owner);
    void Init(ISetting* owner);
    ValueRefMap(ValueRefMap const& other);
    ValueRefMap& operator=(ValueRefMap const& other);
    // A copy for another owner: levels and tree settings looked up by code
    // name in that owner's job settings.
    ValueRefMap(ISetting* owner, ValueRefMap const& other);
    void Rebind(ValueRefMap const& other);
    // A copy for another owner with the settings looked up by code name in
    // `lookIn` (taken as they are when that is null).
    ValueRefMap(ISetting* owner, ValueRefMap const& other, IJobSettings* lookIn);
    // A copy whose owner is the setting of `jobSettings` with the code name
    // of the other map's owner (AQVNotFoundException when there is none).
    ValueRefMap(ValueRefMap const& other, IJobSettings* jobSettings);
    virtual ~ValueRefMap();

    void Swap(ValueRefMap& other) noexcept;
    bool operator==(ValueRefMap const& other) const;
    bool operator!=(ValueRefMap const& other) const { return !(*this == other); }

    // Adds the path of a combination; settings it does not name get ref 0.
    void Add(Combination const& combination);
    // Whether some path matches the current values; a setting missing from
    // `current` (or held with ref 0) matches any path.
    bool Matches(Combination const& current) const;

    iterator begin();
    iterator end();
    const_iterator begin() const;
    const_iterator end() const;

    bool IsConsistent(IJobSettings* jobSettings) const;

    // Array form: a node is [keys, child encodings]; a node below the last
    // level is an empty array.
    void Encode(AArray& out) const;
    // Reads the array form, or a list of combinations each made of
    // [setting code name, ref] pairs. Malformed input raises
    // AQVBadParameterException and leaves the map as it was.
    void Decode(AArray const& array);

    ISetting* GetOwner() const { return owner_; }
    std::vector<ISetting*> const& GetLevels() const { return levels_; }

private:
    std::unique_ptr<Node> MakeRoot() const;
    ISetting* LevelAfter(std::size_t level) const;
    void CopyFrom(ValueRefMap const& other, IJobSettings* lookIn);

    ISetting* owner_ = nullptr;
    std::vector<ISetting*> levels_;
    std::unique_ptr<Node> root_;
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif

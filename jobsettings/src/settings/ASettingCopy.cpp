// Copying a setting: copy construction and assignment by copy and exchange.
#include "settings/ASetting.h"

#include "heuristics/AJSBaseHeuristic.h"

#include <utility>

namespace com_trv_cups_disc_printer_util_1_0_0 {

namespace {

// Each heuristic re-created by its registered name, in list order, and
// handed the copy's job settings.
template <class I>
std::vector<ASharedObjectPtr<I>> CopyHeuristics(std::vector<ASharedObjectPtr<I>> const& from, IJobSettings* jobSettings)
{
    std::vector<ASharedObjectPtr<I>> copies;
    copies.reserve(from.size());
    for (auto const& heuristic : from) {
        ASharedObjectPtr<I> copy(AJSBaseHeuristic<I>::Copy(heuristic.Get()), false);
        if (copy) {
            // The copy must work on the job settings it now belongs to, not on those of its
            // source.
            copy->SetJobSettings(jobSettings);
        }
        copies.push_back(std::move(copy));
    }
    return copies;
}

// The fresh copy an assignment exchanges contents with; it lives only for
// the assignment, so it counts no references.
class ScratchSetting final : public ASetting {
public:
    // The owner is the setting that will hold the rules after the exchange, not this temporary
    // object.
    ScratchSetting(ASetting const& source, IJobSettings* jobSettings, ISetting* owner)
        : ASetting(source, jobSettings, owner)
    {
    }
    // The object lives on the stack, so a balanced Retain and Release must never lead to its
    // deletion.
    long Retain() override { return 1; }
    long Release() override { return 1; }
};

}  // namespace

// The null owner makes the rules belong to the new setting itself.
ASetting::ASetting(ASetting const& other) : ASetting(other, other.jobSettings_, nullptr) {}

// Copies the definition and the values but not the resolution cache, the dependency caches or the
// saved state, which belong to the source's own history. The refs in the rules and in the default
// valid values keep their meaning because the value table is copied with them.
ASetting::ASetting(ASetting const& other, IJobSettings* jobSettings, ISetting* owner)
    : codeName_(other.codeName_),
      userName_(other.userName_),
      weight_(other.weight_),
      current_(other.current_),
      override_(other.override_),
      maxValueRef_(other.maxValueRef_),
      table_(other.table_),
      index_(other.index_),
      defaultValid_(other.defaultValid_),
      jobSettings_(jobSettings),
      isEnabledStateSetting_(other.isEnabledStateSetting_),
      enabledStateLink_(other.enabledStateLink_),
      gv_(CopyHeuristics(other.gv_, jobSettings)),
      gvv_(CopyHeuristics(other.gvv_, jobSettings)),
      gavv_(CopyHeuristics(other.gavv_, jobSettings)),
      rfc_(CopyHeuristics(other.rfc_, jobSettings)),
      usedByApplication_(other.usedByApplication_),
      valueClassName_(other.valueClassName_),
      type_(other.type_),
      uiType_(other.uiType_),
      containerAccess_(other.containerAccess_),
      containerWeight_(other.containerWeight_)
{
    // Each rule map is built for an owning setting. For an assignment that is the target of the
    // exchange, since the rules outlive the scratch object they are built in.
    ISetting* ruleOwner = owner != nullptr ? owner : this;
    rules_.reserve(other.rules_.size());
    // Rule order must be kept: the first rule that matches decides the valid values.
    for (ValidValuesRule const& rule : other.rules_) {
        rules_.emplace_back(ValueRefMap(ruleOwner, rule.first, jobSettings), rule.second);
    }
}

ASetting& ASetting::operator=(ASetting const& other)
{
    // Assigning also moves this setting to the job settings of the source; Assign with another
    // pointer avoids that.
    Assign(other, other.jobSettings_);
    return *this;
}

void ASetting::Assign(ASetting const& source, IJobSettings* jobSettings)
{
    // Made before anything changes, so a failure leaves this setting as it
    // was; a copy of this setting itself is as good as any other.
    ScratchSetting fresh(source, jobSettings, this);
    // After this the scratch object holds the old contents and frees them when it goes out of
    // scope.
    Exchange(fresh);
    // Resolved picks and dependency lists are not exchanged, so on both sides they would describe
    // the contents just given away.
    for (ASetting* setting : {static_cast<ASetting*>(this), static_cast<ASetting*>(&fresh)}) {
        setting->resolutionCache_.clear();
        setting->dependenciesCached_ = false;
        setting->dependencies_.clear();
        setting->dependentsCached_ = false;
        setting->dependents_.clear();
    }
}

// Only swaps members and is noexcept, which is what lets Assign do everything that may fail
// beforehand.
void ASetting::Exchange(ASetting& other) noexcept
{
    using std::swap;
    codeName_.Swap(other.codeName_);
    userName_.Swap(other.userName_);
    swap(weight_, other.weight_);
    swap(current_, other.current_);
    swap(override_, other.override_);
    swap(maxValueRef_, other.maxValueRef_);
    swap(savedMaxValueRef_, other.savedMaxValueRef_);
    table_.swap(other.table_);
    index_.swap(other.index_);
    swap(defaultValid_, other.defaultValid_);
    rules_.swap(other.rules_);
    swap(jobSettings_, other.jobSettings_);
    swap(isEnabledStateSetting_, other.isEnabledStateSetting_);
    swap(enabledStateLink_, other.enabledStateLink_);
    gv_.swap(other.gv_);
    gvv_.swap(other.gvv_);
    gavv_.swap(other.gavv_);
    rfc_.swap(other.rfc_);
    swap(usedByApplication_, other.usedByApplication_);
    // The copy constructor does not carry this flag over, so an assigned setting gets the state of
    // a new copy, not that of the source.
    swap(immutable_, other.immutable_);
    valueClassName_.Swap(other.valueClassName_);
    swap(type_, other.type_);
    swap(uiType_, other.uiType_);
    swap(containerAccess_, other.containerAccess_);
    swap(containerWeight_, other.containerWeight_);
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0

/*
 * Implements one setting of a job: its current value, a table that numbers its known values with
 * refs, its weight, its attributes and its links to other settings. A write goes through SetValue,
 * which checks the value against the table, tells the observer and may start set-value heuristics.
 * A read starts from the override value, or else the current one, and passes through the get-value
 * heuristics. Observer, heuristics on writing and dependency links are reached through the gateway
 * of the job settings, so SetJobSettings has to come before heuristics, dependencies or an
 * enabled-state companion are added.
 */
#include "settings/ASetting.h"

#include "values/ValueText.h"

#include "heuristics/AJSBaseHeuristic.h"
#include <jobsettings/IGraphConstructor.h>
#include <jobsettings/IJobSettings.h>
#include <jobsettings/ISettingValue.h>
#include <jobsettings/ISettingsContainer.h>
#include "settings/ISettingsGateway.h"
#include <jobsettings/IValidationObserver.h>
#include <jobsettings/SettingValueFactory.h>
#include <jobsettings/SettingValueFunctors.h>
#include <trvutils/AQVException.h>

#include <new>

namespace com_trv_cups_disc_printer_util_1_0_0 {

namespace {

// These keys are matched one by one in the attribute methods below. The current value ref can be
// read but not set, because it is worked out from the value and the table.
value_text::FixedKey const kUsedByApplicationKey("SettingUsedByApplicationKey");
value_text::FixedKey const kCurrentValueRefKey("SettingCurrentValueRefKey");
value_text::FixedKey const kTypeKey("SettingTypeKey");
value_text::FixedKey const kUITypeKey("SettingUITypeKey");
value_text::FixedKey const kContainerAccessKey("SettingContainerAccessKey");
value_text::FixedKey const kContainerWeightKey("SettingContainerWeightKey");

ASharedObjectPtr<ISettingsGateway> GatewayOf(IJobSettings* jobSettings)
{
    if (jobSettings == nullptr) {
        throw AQVBadParameterException();
    }
    ISettingsGateway* gateway = jobSettings->GetSettingsGateway();
    if (gateway == nullptr) {
        throw AQVBadParameterException();
    }
    // The false flag takes over the reference that GetSettingsGateway returned instead of adding
    // another, so the pointer gives it back when it goes out of scope.
    return ASharedObjectPtr<ISettingsGateway>(gateway, false);
}

// One kind of links of a setting, asked of the gateway through `fetch`
// unless the cache holds; it holds once the job settings stop changing.
std::vector<ISetting*> const& CachedLinks(IJobSettings* jobSettings, ISetting* setting,
                                          void (ISettingsGateway::*fetch)(ISetting*, std::vector<ISetting*>&),
                                          std::vector<ISetting*>& links, bool& cached)
{
    if (cached) {
        return links;
    }
    try {
        ASharedObjectPtr<ISettingsGateway> gateway = GatewayOf(jobSettings);
        (gateway.Get()->*fetch)(setting, links);
        // While the gateway is mutable the flag stays false and each call fetches the links again.
        cached = !gateway->IsMutable();
    } catch (std::exception const&) {
        // A failed fetch may have filled part of the list, so callers get an empty one, and the
        // next call tries again.
        links.clear();
        cached = false;
    }
    return links;
}

}  // namespace

ISetting* ISetting::Create() noexcept
{
    return ASharedObject<ASetting>::Create();
}

ASetting::ASetting() = default;

ASetting::~ASetting()
{
    ClearListCaches();
}

ISettingConstructor* ASetting::GetConstructor()
{
    // The caller receives the same object under another interface together with a reference of its
    // own, which it must release. CreateEnabledStateSetting does this by handing the pointer to an
    // ASharedObjectPtr with false.
    static_cast<ISetting*>(this)->Retain();
    return this;
}

ISettingSerializerGateway* ASetting::GetSerializerGateway()
{
    static_cast<ISetting*>(this)->Retain();
    return this;
}

IJobSettingsGateway* ASetting::GetJobSettingsGateway()
{
    static_cast<ISetting*>(this)->Retain();
    return this;
}

// Guards changes to the makeup of the setting, such as heuristics, default refs and the companion.
// SetValue and SetWeight do not call it, so an immutable setting can still take another value.
void ASetting::CheckMutable() const
{
    if (immutable_) {
        throw AQVNotReadyException();
    }
}

void ASetting::SetWeight(unsigned long weight)
{
    if (!isEnabledStateSetting_) {
        weight_ = weight;
    }
}

void ASetting::SetIsEnabledStateSetting(bool flag)
{
    // An enabled-state setting weighs nothing in a resolution, and SetWeight
    // cannot change that afterwards; a setting that becomes one (a companion
    // made here or read back from a cache file) starts at 0.
    if (flag) {
        weight_ = 0;
    }
    isEnabledStateSetting_ = flag;
}

bool ASetting::GetStringAttribute(AQVString const&, AQVString&) const
{
    return false;
}

bool ASetting::GetBoolAttribute(AQVString const& key, bool& value) const
{
    if (key == kUsedByApplicationKey.Get()) {
        value = usedByApplication_;
        return true;
    }
    return false;
}

bool ASetting::GetIntegerAttribute(AQVString const& key, unsigned long& value) const
{
    if (key == kCurrentValueRefKey.Get()) {
        // GetCurrentValueRef is not const because reading the value may run heuristics and replace
        // effective_. It throws AQVNotFoundException when the resulting value is not in the table,
        // so this query can throw too.
        value = const_cast<ASetting*>(this)->GetCurrentValueRef();
    } else if (key == kTypeKey.Get()) {
        value = type_;
    } else if (key == kUITypeKey.Get()) {
        value = uiType_;
    } else if (key == kContainerAccessKey.Get()) {
        value = containerAccess_;
    } else if (key == kContainerWeightKey.Get()) {
        value = containerWeight_;
    } else {
        return false;
    }
    return true;
}

bool ASetting::SetStringAttribute(AQVString const&, AQVString const&)
{
    return true;
}

bool ASetting::SetBoolAttribute(AQVString const& key, bool value)
{
    if (key == kUsedByApplicationKey.Get()) {
        CheckMutable();
        usedByApplication_ = value;
        return true;
    }
    return false;
}

bool ASetting::SetIntegerAttribute(AQVString const& key, unsigned long value)
{
    if (key == kTypeKey.Get()) {
        type_ = static_cast<std::uint32_t>(value);
    } else if (key == kUITypeKey.Get()) {
        uiType_ = static_cast<std::uint32_t>(value);
    } else if (key == kContainerAccessKey.Get()) {
        containerAccess_ = static_cast<std::uint32_t>(value);
    } else if (key == kContainerWeightKey.Get()) {
        containerWeight_ = value;
    } else {
        return false;
    }
    return true;
}

EnabledState ASetting::GetEnabledState() const
{
    // On a companion the link points back to the setting it governs, whose value is no enabled
    // state, so the flag is tested before the link is followed.
    if (isEnabledStateSetting_ || enabledStateLink_ == nullptr) {
        return kMutableEnabled;
    }
    ISettingValue* value = enabledStateLink_->GetValue();
    if (value == nullptr) {
        throw AQVInternalException();
    }
    // The preset is what remains if GetIntegerValue writes nothing.
    long long state = kMutableEnabled;
    value->GetIntegerValue(state);
    return static_cast<EnabledState>(static_cast<std::uint32_t>(state));
}

// --- values -----------------------------------------------------------------

unsigned int ASetting::Lookup(ISettingValue const* value) const
{
    // Relies on equal values having equal hashes. The index narrows the search to one hash, and
    // the equality test then sorts out different values that share it.
    ASettingValueEqual equal;
    if (!index_.empty()) {
        auto [first, last] = index_.equal_range(value->GetHash());
        for (auto it = first; it != last; ++it) {
            if (equal(it->second.first, value)) {
                return it->second.second;
            }
        }
        // A miss is final here, because the index is kept either complete or empty. A partly
        // filled index would make values that are in the table look absent.
        return 0;
    }
    // With no index the table is searched in ref order, which gives the same answer more slowly.
    for (auto const& [ref, held] : table_) {
        if (equal(held.Get(), value)) {
            return ref;
        }
    }
    return 0;
}

unsigned int ASetting::FindValueRef(ISettingValue const* value) const
{
    if (value == nullptr) {
        return 0;
    }
    unsigned int ref = Lookup(value);
    if (ref == 0) {
        throw AQVNotFoundException();
    }
    return ref;
}

unsigned int ASetting::RegisterValue(ISettingValue* value)
{
    if (value == nullptr) {
        return 0;
    }
    if (unsigned int ref = Lookup(value); ref != 0) {
        return ref;
    }
    // Has to be taken before the table grows, since afterwards the sizes would differ even for a
    // complete index. An empty table with an empty index counts as complete.
    bool indexComplete = index_.size() == table_.size();
    // With a largest ref of 7 the new value gets 8. If the largest ref was set to 3 while the
    // table holds 1 to 5, then 4 is in use and the value gets 6. A sum of 0 means the counter
    // wrapped, and 0 is kept for no value.
    unsigned int ref = maxValueRef_ + 1;
    if (ref == 0 || table_.count(ref) != 0) {
        // The largest ref was set below the table's own refs: a new value
        // never takes a ref that is in use.
        ref = table_.empty() ? 1 : table_.rbegin()->first + 1;
        if (ref == 0) {
            throw AQVBadParameterException("No value ref is left for a new value", __LINE__, __FILE__);
        }
    }
    table_.emplace(ref, ASharedObjectPtr<ISettingValue>(value, true));
    // Moves only after the table has taken the value, so a failed insertion uses up no ref.
    maxValueRef_ = ref;
    if (indexComplete) {
        try {
            // The index holds plain pointers; the reference kept in the table is what keeps the
            // value alive.
            index_.emplace(value->GetHash(), std::make_pair(value, ref));
        } catch (std::bad_alloc const&) {
            // The value is already registered, so running out of memory here costs only speed. The
            // index is emptied because Lookup trusts any index that has entries.
            index_.clear();
        }
    } else {
        index_.clear();
    }
    return ref;
}

ISettingValue* ASetting::FindValueByRef(unsigned int ref) const
{
    if (ref == 0) {
        return nullptr;
    }
    auto found = table_.find(ref);
    return found != table_.end() ? found->second.Get() : nullptr;
}

void ASetting::RebuildIndex() noexcept
{
    index_.clear();
    try {
        for (auto const& [ref, value] : table_) {
            if (value) {
                index_.emplace(value->GetHash(), std::make_pair(value.Get(), ref));
            }
        }
        // Null table entries are skipped above, so a table with one ends up larger than its index.
        // The index is then dropped and Lookup searches the table instead.
        if (index_.size() != table_.size()) {
            index_.clear();
        }
    } catch (...) {
        index_.clear();
    }
}

void ASetting::SetAllValuesMap(SettingValueTable const& table)
{
    // Leaves maxValueRef_ as it was, so the counter can be lower than the refs just loaded;
    // RegisterValue allows for that.
    table_ = table;
    RebuildIndex();
}

unsigned int ASetting::GetCurrentValueRef()
{
    // Uses the value after override and heuristics, not current_ itself. The result is 0 when
    // there is no value, and AQVNotFoundException is thrown when the value is not in the table.
    return FindValueRef(GetValue());
}

void ASetting::SetDefaultValidValueRefs(ValuePick<unsigned int> const& refs)
{
    CheckMutable();
    defaultValid_ = refs;
}

// The pointer is returned without a reference for the caller. After heuristics have run,
// effective_ holds the result and the next such read may replace it, so a caller that needs it
// longer must retain it.
ISettingValue* ASetting::GetValue()
{
    ISettingValue* value = override_ ? override_.Get() : current_.Get();
    if (gv_.empty()) {
        return value;
    }
    return ApplyGetValueHeuristics(value);
}

ISettingValue* ASetting::ApplyGetValueHeuristics(ISettingValue* value)
{
    // A heuristic that asks its own setting for values (its default, its
    // values by name) reads the value without the heuristics again, rather
    // than starting them anew without end.
    if (applyingGetValueHeuristics_) {
        return value;
    }
    applyingGetValueHeuristics_ = true;
    try {
        effective_.Reset(value, true);
        // The heuristics run in the order they were added and share one holder, so each sees what
        // the one before it left there.
        for (auto const& heuristic : gv_) {
            heuristic->GetValue(effective_);
        }
    } catch (...) {
        // If the flag stayed set after a failure, later reads would skip the heuristics.
        applyingGetValueHeuristics_ = false;
        throw;
    }
    applyingGetValueHeuristics_ = false;
    return effective_.Get();
}

void ASetting::SetValue(ISettingValue* value, bool runSetValueHeuristics, bool onlyIfChanged)
{
    // Compares with current_, so an override or a heuristic result that differs does not count as
    // a change.
    if (onlyIfChanged && ASettingValueEqual()(current_.Get(), value)) {
        return;
    }
    // Called only for its exception: a value that is not in the table is refused before anything
    // changes or the observer is told. Null passes, and an empty table accepts any value.
    if (!table_.empty()) {
        FindValueRef(value);
    }
    IValidationObserver* observer = nullptr;
    ASharedObjectPtr<ISettingsGateway> gateway;
    if (jobSettings_ != nullptr) {
        gateway = GatewayOf(jobSettings_);
        observer = gateway->GetObserver();
    }
    if (observer != nullptr) {
        observer->SettingWillChange(this);
    }
    // Keeps the previous value alive after current_ lets go of it, since the set-value heuristics
    // need both values. It also protects the case where the new value is the one already held.
    ASharedObjectPtr<ISettingValue> old = current_;
    current_.Reset(value, true);
    if (observer != nullptr) {
        observer->SettingDidChange(this);
    }
    // Without an old value there is no change to react to, so the first value given to a setting
    // starts no heuristics.
    if (runSetValueHeuristics && gateway && old) {
        gateway->RunSetValueHeuristics(codeName_, old.Get(), value);
    }
}

// Tries a value and reports whether the job settings could be made valid with it. A setting of
// weight 1 has weight 100 during the resolution, 20 after success and 1 again after an
// AQVException or a failed resolution. An enabled-state setting ignores SetWeight and keeps its
// weight throughout.
bool ASetting::SetValueAndResolve(ISettingValue* value, IValidationObserver* observer, bool runSetValueHeuristics,
                                  bool onlyIfChanged)
{
    // The held value is the current value itself: what get-value heuristics
    // make of it is not a value of this setting to go back to.
    ASharedObjectPtr<ISettingValue> held = current_;
    unsigned long heldWeight = weight_;
    try {
        if (observer != nullptr && jobSettings_ != nullptr) {
            ASharedObjectPtr<ISettingsGateway> gateway = GatewayOf(jobSettings_);
            gateway->SetObserver(observer);
            try {
                SetValue(value, runSetValueHeuristics, onlyIfChanged);
            } catch (...) {
                // The observer belongs to this call only, so it is taken off the gateway on
                // failure as well as on success.
                gateway->SetObserver(nullptr);
                throw;
            }
            gateway->SetObserver(nullptr);
        } else {
            SetValue(value, runSetValueHeuristics, onlyIfChanged);
        }
        SetWeight(100);
        // A setting without job settings has nothing to resolve against, so storing the value is
        // enough for success.
        if (jobSettings_ == nullptr || jobSettings_->MakeValid(!runSetValueHeuristics, true, observer)) {
            SetWeight(20);
            return true;
        }
    } catch (AQVException const&) {
    }
    try {
        // Goes through SetValue again so that the return to the old value follows the same path as
        // the change. A failure here is swallowed, and the caller still gets false.
        SetValue(held.Get(), runSetValueHeuristics, onlyIfChanged);
    } catch (AQVException const&) {
    }
    weight_ = heldWeight;
    return false;
}

ISettingValue* ASetting::ApplyReadFromContainerHeuristics(ISettingValue* value)
{
    if (value == nullptr) {
        return nullptr;
    }
    ASharedObjectPtr<ISettingValue> holder(value, true);
    for (auto const& heuristic : rfc_) {
        // A heuristic may empty the holder to reject the value; the rest are then skipped and the
        // result is null.
        if (!holder) {
            break;
        }
        heuristic->ReadFromContainer(holder);
    }
    ISettingValue* result = holder.Get();
    if (result != nullptr) {
        // The holder drops its reference on return, so the result needs one of its own. The caller
        // must release it, as ReadFromContainer does by adopting it.
        result->Retain();
    }
    return result;
}

void ASetting::WriteToContainer(ISettingsContainer* container)
{
    // Bit 2 of the access mask allows writing and bit 1 allows reading: the default 3 allows both,
    // 1 only reading, and the 0 given to companions neither. The bare current value is written,
    // without override or get-value heuristics.
    if (container != nullptr && (containerAccess_ & 2) != 0) {
        container->SetSettingValue(*this, current_.Get());
    }
}

void ASetting::ReadFromContainer(ISettingsContainer* container)
{
    if (container == nullptr || (containerAccess_ & 1) == 0) {
        return;
    }
    ASharedObjectPtr<ISettingValue> read(container->GetSettingValue(*this), false);
    if (!read) {
        return;
    }
    ASharedObjectPtr<ISettingValue> taken(ApplyReadFromContainerHeuristics(read.Get()), false);
    read.Reset();
    // Null means the heuristics rejected what was read, and the setting keeps its value. Otherwise
    // SetValue runs without set-value heuristics and still throws if the value is missing from a
    // filled table.
    if (taken) {
        SetValue(taken.Get(), false, false);
    }
}

void ASetting::SetJobSettings(IJobSettings* jobSettings)
{
    // Stored as a plain pointer with no reference taken. The heuristics get the same pointer, so
    // setting and heuristics work on the same job settings.
    jobSettings_ = jobSettings;
    for (auto const& h : gv_) {
        h->SetJobSettings(jobSettings);
    }
    for (auto const& h : gvv_) {
        h->SetJobSettings(jobSettings);
    }
    for (auto const& h : gavv_) {
        h->SetJobSettings(jobSettings);
    }
    for (auto const& h : rfc_) {
        h->SetJobSettings(jobSettings);
    }
}

// --- dependencies -------------------------------------------------------------

void ASetting::AddDependency(AQVString const& name)
{
    // Dependencies are kept by the gateway, not in this object, so without job settings the name
    // is dropped silently.
    if (jobSettings_ != nullptr) {
        GatewayOf(jobSettings_)->AddDependency(name, codeName_);
    }
}

std::vector<ISetting*> const& ASetting::GetDependencies()
{
    // Returns the member list itself, so a later call can change what an earlier caller still
    // refers to.
    return CachedLinks(jobSettings_, this, &ISettingsGateway::GetDependencies, dependencies_, dependenciesCached_);
}

std::vector<ISetting*> const& ASetting::GetDependents()
{
    return CachedLinks(jobSettings_, this, &ISettingsGateway::GetDependents, dependents_, dependentsCached_);
}

// --- enabled state --------------------------------------------------------------

ISetting* ASetting::GetEnabledStateSetting(bool create)
{
    // A companion never gets a companion of its own, which would otherwise go on without end. For
    // a companion the result is the setting it governs.
    if (enabledStateLink_ == nullptr && create && !isEnabledStateSetting_) {
        enabledStateLink_ = CreateEnabledStateSetting();
    }
    return enabledStateLink_;
}

// Builds the companion and links it back to this setting; the link in the other direction is
// stored by GetEnabledStateSetting from the returned pointer.
ISetting* ASetting::CreateEnabledStateSetting()
{
    if (jobSettings_ == nullptr) {
        throw AQVNotReadyException();
    }
    CheckMutable();
    ASharedObjectPtr<IGraphConstructor> graph(jobSettings_->GetGraphConstructor(), false);
    ISetting* created = ISetting::Create();
    if (created == nullptr) {
        return nullptr;
    }
    {
        ASharedObjectPtr<ISettingConstructor> constructor(created->GetConstructor(), false);
        AQVString code = codeName_;
        // A setting named Duplex gets a companion named DuplexEnabledState. The name is complete
        // before the companion is handed to the graph.
        code.Append("EnabledState");
        AQVString user = userName_;
        user.Append(" Enabled State");
        constructor->SetCodeName(code);
        constructor->SetUserName(user);
        created->SetWeight(0);
        created->SetIntegerAttribute(kContainerWeightKey.Get(), 0);
        created->SetIntegerAttribute(kTypeKey.Get(), 1);
        created->SetIntegerAttribute(kContainerAccessKey.Get(), 0);
        constructor->SetIsEnabledStateSetting(true);
    }
    graph->AddSetting(created);
    ASharedObjectPtr<ISettingConstructor> constructor(created->GetConstructor(), false);
    constructor->SetImmutable(immutable_);
    constructor->SetValueClassName(SettingValueFactory::GetEnabledStateClassName());
    ASharedObjectPtr<ISettingValue> state(SettingValueFactory::CreateEnabledStateValue(kMutableEnabled), false);
    ValuePick<ISettingValue*> pick;
    // The companion starts with a single valid value, mutable enabled, which is also its default
    // and its current value.
    pick.values.push_back(state.Get());
    pick.pick = state.Get();
    constructor->SetDefaultValidValues(pick);
    constructor->SetEnabledStateSetting(this);
    created->SetValue(state.Get(), false, true);
    return created;
}

// --- heuristics --------------------------------------------------------------------

template <class I>
I* ASetting::AddHeuristic(ADictionary const& data, std::vector<ASharedObjectPtr<I>>& list)
{
    CheckMutable();
    // A heuristic is created for a code name within given job settings, so none can be made before
    // SetJobSettings.
    if (jobSettings_ == nullptr) {
        throw AQVNotFoundException();
    }
    I* made = AJSBaseHeuristic<I>::Create(data, codeName_, jobSettings_);
    if (made == nullptr) {
        throw AQVNotFoundException();
    }
    // The list takes over the reference from Create. The returned pointer is borrowed and stays
    // good only while the list holds the heuristic.
    list.emplace_back(made, false);
    return made;
}

IJSGVHeuristic* ASetting::AddGetValueHeuristic(ADictionary const& data)
{
    return AddHeuristic(data, gv_);
}

IJSGVVHeuristic* ASetting::AddGetValidValuesHeuristic(ADictionary const& data)
{
    return AddHeuristic(data, gvv_);
}

IJSGAVVHeuristic* ASetting::AddGetAllValidValuesHeuristic(ADictionary const& data)
{
    return AddHeuristic(data, gavv_);
}

IJSRFCHeuristic* ASetting::AddReadFromContainerHeuristic(ADictionary const& data)
{
    return AddHeuristic(data, rfc_);
}

void ASetting::ApplyGetValidValuesHeuristics(ValuePick<ISettingValue*>& values)
{
    // All heuristics edit the same pick in the order they were added, so a later one can undo what
    // an earlier one did.
    for (auto const& heuristic : gvv_) {
        heuristic->GetValidValues(values);
    }
}

void ASetting::ApplyGetAllValidValuesHeuristics(ValuePick<ISettingValue*>& values)
{
    for (auto const& heuristic : gavv_) {
        heuristic->GetAllValidValues(values);
    }
}

// --- equality ------------------------------------------------------------------------

bool ASetting::IsEqual(ISetting const* other) const
{
    if (other == nullptr) {
        return false;
    }
    auto same = [](AQVString const& a, AQVString const& b) { return a == b; };
    if (!same(codeName_, other->GetCodeName()) || !same(userName_, other->GetUserName()) ||
        !same(valueClassName_, other->GetValueClassName())) {
        return false;
    }
    ISetting* mutableOther = const_cast<ISetting*>(other);
    if (!ASettingValueEqual()(current_.Get(), mutableOther->GetValue())) {
        return false;
    }
    if (weight_ != other->GetWeight() || GetEnabledState() != other->GetEnabledState()) {
        return false;
    }
    // The current value ref is left out because refs are numbered separately in each setting's
    // table; the values themselves are compared above.
    for (value_text::FixedKey const* key : {&kTypeKey, &kUITypeKey, &kContainerAccessKey, &kContainerWeightKey}) {
        unsigned long mine = 0;
        unsigned long theirs = 0;
        if (!GetIntegerAttribute(key->Get(), mine) || !other->GetIntegerAttribute(key->Get(), theirs) ||
            mine != theirs) {
            return false;
        }
    }
    bool mine = false;
    bool theirs = false;
    if (!GetBoolAttribute(kUsedByApplicationKey.Get(), mine) ||
        !other->GetBoolAttribute(kUsedByApplicationKey.Get(), theirs) || mine != theirs) {
        return false;
    }
    if (isEnabledStateSetting_ != other->IsEnabledStateSetting()) {
        return false;
    }
    auto const& a = const_cast<ASetting*>(this)->GetAllValues(false);
    auto const& b = mutableOther->GetAllValues(false);
    // Equal sizes are checked first, so the loop below can index both lists with one counter.
    if (a.values.size() != b.values.size() || !ASettingValueEqual()(a.pick, b.pick)) {
        return false;
    }
    for (std::size_t i = 0; i < a.values.size(); ++i) {
        // Values are compared by position, so the lists A, B and B, A make two settings unequal.
        if (!ASettingValueEqual()(a.values[i], b.values[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0

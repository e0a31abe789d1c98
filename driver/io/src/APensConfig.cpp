/*
 * Holds pen configurations, gathers the pens at hand into a set, and finds the configuration that
 * fits them. Pens are added to a pen set one by one, which joins their dyes; the configuration
 * registry then looks up that joined set as a key. A configuration's name, dyes, kind and value
 * are fixed when it is created, while its drop volumes and everyday statuses start empty and are
 * filled per dye by the setters or copied from another configuration. The registry retains what it
 * keeps and returns borrowed pointers, or null when nothing matches.
 */
#include <io/IPensConfig.h>

#include "RegistryLookups.h"

#include <trvutils/ASharedObject.h>

using trvutils::AQVString;

namespace {

// A kind is the index in this list, so the order must stay: kQVKPen is 0, kQVKCMYPens is 2 and
// kQVCMYcmBgGzPens is 8. A kind name not listed here becomes -1 and creation goes on.
char const* const kKindNames[] = {
    "kQVKPen",       "kQVCMYPen",       "kQVKCMYPens",   "kQVKCCMMYPens",    "kQVGgZPen",
    "kQVCMYGgZPens", "kQVKCCMMYGgPens", "kQVCMYcmBPens", "kQVCMYcmBgGzPens",
};

std::int32_t KindOf(AQVString const& name)
{
    static NameNumbers const kinds = NumberNames(kKindNames);
    return NumberOf(kinds, name, -1);
}

class APensConfig : public IPensConfig {
public:
    APensConfig(AQVString const& name, DyeNameSet const& dyes, OrderedDyeList const& ordered, AQVString const& kindName,
                std::int32_t value)
        : name_(name), dyes_(dyes), ordered_(ordered), kind_(KindOf(kindName)), value_(value)
    {
    }

    AQVString GetName() const override { return name_; }
    // A dye with no number set reads as -1, so a stored -1 cannot be told from a missing one.
    std::int32_t GetDropVolume(AQVString const& dye) const override { return NumberOf(dropVolumes_, dye, -1); }
    std::int32_t GetEverydayStatus(AQVString const& dye) const override { return NumberOf(everyday_, dye, -1); }
    void SetDropVolume(AQVString const& dye, std::int32_t volume) override { dropVolumes_[dye] = volume; }
    void SetEverydayStatus(AQVString const& dye, std::int32_t status) override { everyday_[dye] = status; }

    void CopyDropVolumesFrom(IPensConfig const* other) override
    {
        CopyPerDye(other, dropVolumes_, &IPensConfig::GetDropVolume);
    }
    void CopyEverydayStatusFrom(IPensConfig const* other) override
    {
        CopyPerDye(other, everyday_, &IPensConfig::GetEverydayStatus);
    }

    DyeNameSet GetDyes() const override { return dyes_; }
    OrderedDyeList GetOrderedDyes() const override { return ordered_; }
    std::int32_t GetValue() const override { return value_; }
    std::int32_t GetKind() const override { return kind_; }

private:
    // The other configuration's numbers for this one's dyes in place of
    // these (none without another); copying from itself keeps them.
    void CopyPerDye(IPensConfig const* other, NameNumbers& numbers,
                    std::int32_t (IPensConfig::*numberOf)(AQVString const&) const)
    {
        // This test must come before the clear, which would otherwise empty the very map that the
        // getter is about to read.
        if (other == this)
            return;
        // Old numbers go first, so dyes set earlier but absent from ordered_ do not survive a
        // copy. A dye the other configuration answers with -1 is stored here as -1.
        numbers.clear();
        if (other != nullptr)
            for (AQVString const& dye : ordered_)
                numbers[dye] = (other->*numberOf)(dye);
    }

    AQVString name_;
    DyeNameSet dyes_;
    OrderedDyeList ordered_;
    NameNumbers dropVolumes_;
    NameNumbers everyday_;
    std::int32_t kind_;
    std::int32_t value_;
};

class APenSet : public IPenSet {
public:
    DyeNameSet GetPenNames() const override { return pens_; }
    DyeNameSet GetDyeNames() const override { return dyes_; }

    void AddPen(IPen const* pen) override
    {
        if (pen == nullptr)
            return;
        // Only the name and dyes are taken, so the set holds no reference to the pen. Both are
        // sets: a pen added twice, or a dye shared by two pens, counts once.
        pens_.insert(pen->GetName());
        DyeNameSet dyes = pen->GetDyes();
        dyes_.insert(dyes.begin(), dyes.end());
    }

private:
    DyeNameSet pens_;
    DyeNameSet dyes_;
};

class APensConfigRegistry : public IPensConfigRegistry {
public:
    void Register(IPensConfig* config) override
    {
        // A configuration that enters no map under its name is not kept at all.
        if (config != nullptr && byName_.Insert(config->GetName(), config)) {
            // These two maps also keep their first entry for a key. A second configuration with
            // the same dyes but a new name is still found by name, and by value if that is new
            // too, but FindByPenSet goes on returning the first.
            byDyes_.Insert(config->GetDyes(), config);
            byValue_.Insert(config->GetValue(), config);
        }
    }

    IPensConfig* FindByPenSet(IPenSet const* penSet) const override
    {
        // The dye sets must be equal: pens that give only some of a configuration's dyes, or one
        // dye more, do not find it.
        return penSet != nullptr ? byDyes_.Find(penSet->GetDyeNames()) : nullptr;
    }
    IPensConfig* FindByName(AQVString const& name) const override { return byName_.Find(name); }
    IPensConfig* FindByValue(std::int32_t value) const override { return byValue_.Find(value); }

private:
    AHeldObjects<AQVString, IPensConfig> byName_;
    AHeldObjects<DyeNameSet, IPensConfig> byDyes_;
    AHeldObjects<std::int32_t, IPensConfig> byValue_;
};

}  // namespace

IPensConfig* IPensConfig::Create(AQVString const& name, DyeNameSet const& dyes, OrderedDyeList const& orderedDyes,
                                 AQVString const& kindName, std::int32_t value) noexcept
{
    return ASharedObject<APensConfig>::Create(name, dyes, orderedDyes, kindName, value);
}

IPenSet* IPenSet::Create() noexcept
{
    return ASharedObject<APenSet>::Create();
}

IPensConfigRegistry* IPensConfigRegistry::Create() noexcept
{
    return ASharedObject<APensConfigRegistry>::Create();
}

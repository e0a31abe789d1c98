#include <io/IPensConfig.h>

#include <trvutils/ASharedObject.h>

#include <map>

using trvutils::AQVString;

namespace {

char const* const kKindNames[] = {
    "kQVKPen",       "kQVCMYPen",       "kQVKCMYPens",   "kQVKCCMMYPens",    "kQVGgZPen",
    "kQVCMYGgZPens", "kQVKCCMMYGgPens", "kQVCMYcmBPens", "kQVCMYcmBgGzPens",
};

std::int32_t KindOf(AQVString const& name)
{
    static std::map<AQVString, std::int32_t> const kinds = [] {
        std::map<AQVString, std::int32_t> table;
        std::int32_t kind = 0;
        for (char const* n : kKindNames)
            table.emplace(AQVString(n), kind++);
        return table;
    }();
    auto it = kinds.find(name);
    return it == kinds.end() ? -1 : it->second;
}

using DyeNumbers = std::map<AQVString, std::int32_t>;

std::int32_t NumberOf(DyeNumbers const& numbers, AQVString const& dye)
{
    auto it = numbers.find(dye);
    return it == numbers.end() ? -1 : it->second;
}

class APensConfig : public IPensConfig {
public:
    APensConfig(AQVString const& name, DyeNameSet const& dyes, OrderedDyeList const& ordered, AQVString const& kindName,
                std::int32_t value)
        : name_(name), dyes_(dyes), ordered_(ordered), kind_(KindOf(kindName)), value_(value)
    {
    }

    AQVString GetName() const override { return name_; }
    std::int32_t GetDropVolume(AQVString const& dye) const override { return NumberOf(dropVolumes_, dye); }
    std::int32_t GetEverydayStatus(AQVString const& dye) const override { return NumberOf(everyday_, dye); }
    void SetDropVolume(AQVString const& dye, std::int32_t volume) override { dropVolumes_[dye] = volume; }
    void SetEverydayStatus(AQVString const& dye, std::int32_t status) override { everyday_[dye] = status; }

    void CopyDropVolumesFrom(IPensConfig const* other) override
    {
        if (other == this)
            return;
        dropVolumes_.clear();
        if (other != nullptr)
            for (AQVString const& dye : ordered_)
                SetDropVolume(dye, other->GetDropVolume(dye));
    }

    void CopyEverydayStatusFrom(IPensConfig const* other) override
    {
        if (other == this)
            return;
        everyday_.clear();
        if (other != nullptr)
            for (AQVString const& dye : ordered_)
                SetEverydayStatus(dye, other->GetEverydayStatus(dye));
    }

    DyeNameSet GetDyes() const override { return dyes_; }
    OrderedDyeList GetOrderedDyes() const override { return ordered_; }
    std::int32_t GetValue() const override { return value_; }
    std::int32_t GetKind() const override { return kind_; }

private:
    AQVString name_;
    DyeNameSet dyes_;
    OrderedDyeList ordered_;
    DyeNumbers dropVolumes_;
    DyeNumbers everyday_;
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
    ~APensConfigRegistry() override
    {
        for (auto& [name, config] : byName_)
            config->Release();
    }

    void Register(IPensConfig* config) override
    {
        if (config == nullptr)
            return;
        // The name map holds the reference; a configuration that enters no
        // map under its name is not kept at all.
        if (!byName_.emplace(config->GetName(), config).second)
            return;
        config->Retain();
        byDyes_.emplace(config->GetDyes(), config);
        byValue_.emplace(config->GetValue(), config);
    }

    IPensConfig* FindByPenSet(IPenSet const* penSet) const override
    {
        if (penSet == nullptr)
            return nullptr;
        auto it = byDyes_.find(penSet->GetDyeNames());
        return it == byDyes_.end() ? nullptr : it->second;
    }

    IPensConfig* FindByName(AQVString const& name) const override
    {
        auto it = byName_.find(name);
        return it == byName_.end() ? nullptr : it->second;
    }

    IPensConfig* FindByValue(std::int32_t value) const override
    {
        auto it = byValue_.find(value);
        return it == byValue_.end() ? nullptr : it->second;
    }

private:
    std::map<AQVString, IPensConfig*> byName_;
    std::map<DyeNameSet, IPensConfig*> byDyes_;
    std::map<std::int32_t, IPensConfig*> byValue_;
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

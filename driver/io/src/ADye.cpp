#include <io/IDye.h>

#include <trvutils/ASharedObject.h>
#include <trvutils/AQVException.h>

#include <map>

using trvutils::ADictionary;
using trvutils::AQVString;

namespace {

class ADye : public IDye {
public:
    ADye(AQVString const& name, ADictionary const& description) : name_(name), description_(description.Get()) {}

    AQVString GetName() const override { return name_; }

    bool IsBlack() const override
    {
        if (!description_.ContainsKey("is-black"))
            throw trvutils::AQVNotFoundException("The dye description has no \"is-black\"");
        bool black = false;
        return description_.GetData("is-black", &black);
    }

    ADictionary GetDescription() const override { return ADictionary(description_.Get()); }

private:
    AQVString name_;
    ADictionary description_;  // own copy
};

class ADyeRegistry : public IDyeRegistry {
public:
    ~ADyeRegistry() override
    {
        for (auto& [name, dye] : dyes_)
            dye->Release();
    }

    void Register(IDye* dye) override
    {
        if (dye == nullptr)
            return;
        if (dyes_.emplace(dye->GetName(), dye).second)
            dye->Retain();
    }

    IDye* FindByName(AQVString const& name) const override
    {
        auto it = dyes_.find(name);
        return it == dyes_.end() ? nullptr : it->second;
    }

    IDye* FindIf(Predicate const& test) const override
    {
        for (auto const& [name, dye] : dyes_)
            if (test(dye))
                return dye;
        return nullptr;
    }

private:
    std::map<AQVString, IDye*> dyes_;
};

}  // namespace

IDye* IDye::Create(AQVString const& name, ADictionary const& description) noexcept
{
    return ASharedObject<ADye>::Create(name, description);
}

IDyeRegistry* IDyeRegistry::Create() noexcept
{
    return ASharedObject<ADyeRegistry>::Create();
}

/*
 * Describes dyes by name and a description dictionary, and keeps them in a registry that is
 * searched by name or by a test. Both classes stay private to this file: callers get them from the
 * two Create functions, which build them through ASharedObject.
 */
#include <io/IDye.h>

#include "RegistryLookups.h"

#include <trvutils/ASharedObject.h>
#include <trvutils/AQVException.h>

using trvutils::ADictionary;
using trvutils::AQVString;

namespace {

class ADye : public IDye {
public:
    ADye(AQVString const& name, ADictionary const& description) : name_(name), description_(description.Get()) {}

    AQVString GetName() const override { return name_; }

    bool IsBlack() const override
    {
        // A missing key raises instead of passing for "not black", so an incomplete description is
        // noticed.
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
    void Register(IDye* dye) override
    {
        // A null dye is ignored, so the result of IDye::Create can be passed on unchecked.
        if (dye != nullptr)
            dyes_.Insert(dye->GetName(), dye);
    }

    IDye* FindByName(AQVString const& name) const override { return dyes_.Find(name); }
    IDye* FindIf(Predicate const& test) const override { return dyes_.FindIf(test); }

private:
    AHeldObjects<AQVString, IDye> dyes_;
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

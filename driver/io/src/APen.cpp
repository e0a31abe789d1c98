#include <io/IPen.h>

#include <trvutils/ASharedObject.h>

#include <map>

using trvutils::AQVString;

namespace {

char const* const kPenColorNames[] = {
    "kPenColorK",    "kPenColorC",   "kPenColorM",      "kPenColorY",      "kPenColorLowC",     "kPenColorLowM",
    "kPenColorLowY", "kPenColorCMY", "kPenColorCCMMY",  "kPenColorKCM",    "kPenColorGZ",       "kPenColorBCM",
    "kPenColorLowG", "kPenColorG",   "kPenColorKC",     "kPenColorMY",     "kPenColorLowCLowM", "kPenColorPK",
    "kPenColorKY",   "kPenColorCM",  "kPenColorKCMYPK", "kPenColorSilver", "kPenColorMK",
};

class APen : public IPen {
public:
    APen(AQVString const& name, DyeNameSet const& dyes) : name_(name), dyes_(dyes) {}
    AQVString GetName() const override { return name_; }
    DyeNameSet GetDyes() const override { return dyes_; }

private:
    AQVString name_;
    DyeNameSet dyes_;
};

class APenRegistry : public IPenRegistry {
public:
    ~APenRegistry() override
    {
        for (auto& [color, pen] : byColor_)
            pen->Release();
    }

    void Register(IPen* pen) override
    {
        if (pen == nullptr)
            return;
        AQVString name = pen->GetName();
        std::int32_t color = GetPenColor(name);
        if (color == kNoPenColor)
            return;
        pen->Retain();
        if (!byColor_.emplace(color, pen).second) {
            // The colour keeps its first pen; the name may still be new only
            // if the first pen had another name, which a colour code rules out.
            pen->Release();
            return;
        }
        byName_.emplace(name, pen);
    }

    IPen* FindByName(AQVString const& name) const override
    {
        auto it = byName_.find(name);
        return it == byName_.end() ? nullptr : it->second;
    }

    IPen* FindByColor(std::int32_t color) const override
    {
        auto it = byColor_.find(color);
        return it == byColor_.end() ? nullptr : it->second;
    }

private:
    std::map<AQVString, IPen*> byName_;
    std::map<std::int32_t, IPen*> byColor_;  // holds the references
};

}  // namespace

std::int32_t GetPenColor(AQVString const& name)
{
    static std::map<AQVString, std::int32_t> const colors = [] {
        std::map<AQVString, std::int32_t> table;
        std::int32_t code = 0;
        for (char const* n : kPenColorNames)
            table.emplace(AQVString(n), code++);
        return table;
    }();
    auto it = colors.find(name);
    return it == colors.end() ? IPenRegistry::kNoPenColor : it->second;
}

IPen* IPen::Create(AQVString const& colorName, DyeNameSet const& dyes) noexcept
{
    return ASharedObject<APen>::Create(colorName, dyes);
}

IPenRegistry* IPenRegistry::Create() noexcept
{
    return ASharedObject<APenRegistry>::Create();
}

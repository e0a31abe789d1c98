/*
 * Builds pens from a name and a set of dyes, and keeps them in a registry that finds them by name
 * or by colour number. The caller never passes the number: it is the place of the pen's name in
 * one fixed list, so a registered pen's name and number stand for each other. The registry holds a
 * reference to each pen it takes and hands out borrowed pointers.
 */
#include <io/IPen.h>

#include "RegistryLookups.h"

#include <trvutils/ASharedObject.h>

using trvutils::AQVString;

namespace {

// The order matters, because a name's index is its colour number: kPenColorK is 0, kPenColorCMY is
// 7 and kPenColorMK is 22. A name inserted in the middle would renumber all those after it.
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
    void Register(IPen* pen) override
    {
        if (pen == nullptr)
            return;
        AQVString name = pen->GetName();
        // A name outside the list gives kNoPenColor, and such a pen is dropped without an error.
        std::int32_t color = GetPenColor(name);
        // The colour keeps its first pen; the name may still be new only if
        // the first pen had another name, which a colour code rules out.
        if (color != kNoPenColor && byColor_.Insert(color, pen))
            byName_.Insert(name, pen);
    }

    IPen* FindByName(AQVString const& name) const override { return byName_.Find(name); }
    IPen* FindByColor(std::int32_t color) const override { return byColor_.Find(color); }

private:
    AHeldObjects<AQVString, IPen> byName_;
    AHeldObjects<std::int32_t, IPen> byColor_;
};

}  // namespace

std::int32_t GetPenColor(AQVString const& name)
{
    static NameNumbers const colors = NumberNames(kPenColorNames);
    return NumberOf(colors, name, IPenRegistry::kNoPenColor);
}

IPen* IPen::Create(AQVString const& colorName, DyeNameSet const& dyes) noexcept
{
    return ASharedObject<APen>::Create(colorName, dyes);
}

IPenRegistry* IPenRegistry::Create() noexcept
{
    return ASharedObject<APenRegistry>::Create();
}

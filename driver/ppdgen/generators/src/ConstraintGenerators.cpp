// Constraints that follow from the model's job settings: paper sources
// against sizes and types, duplexing and black-ink-only greyscale against
// paper, the choices of one option against its default, and the profile-ID
// option.
#include "APPDGenericGenerators.h"

#include <ppdgen/IPPD.h>
#include <ppdgen/IPPDChoice.h>
#include <ppdgen/IPPDGenerator.h>
#include <ppdgen/IPPDOption.h>
#include <ppdgen/IPPDPrinterInfo.h>

#include <jobsettings/SettingCodeNames.h>
#include <trvutils/AArray.h>

#include <set>

namespace PPDGeneration {

using namespace trvutils::codenames;

namespace {

bool BoolAttribute(IPPDSettingValue* value, char const* key)
{
    bool flag = false;
    // An attribute that is missing counts the same as one that is set to false.
    return value->GetBoolAttribute(AQVString(key), flag) && flag;
}

bool IsCustomSize(IPPDSettingValue* size)
{
    return BoolAttribute(size, "IsCustom");
}

AQVString PPDSizeName(IPPDSettingValue* size)
{
    AQVString name;
    // The PPD can name a size differently from the job settings, so a non-empty "PPD-name" wins
    // and the code name is the fallback. Constraints use this name, while the allowed and
    // disallowed lists are matched by code name.
    if (size->GetStringAttribute(AQVString("PPD-name"), name) && !name.IsEmpty()) {
        return name;
    }
    return size->GetCodeName();
}

bool HasChoice(IPPDOption* option, AQVString const& keyword)
{
    // Accepting a null option lets callers pass the result of a lookup directly.
    return option != nullptr && option->FindChoice(keyword) != nullptr;
}

// The common frame: settings fetched first (missing: failure), options
// next (missing: nothing written); every pair goes through Write, the
// entry's comment on the first constraint only.
class AJobSettingsConstraintsGenerator : public APPDGenericConstraintsGenerator {
protected:
    IPPDSetting* Setting(char const* name) { return GetContext()->GetJobSettingsInfo()->GetSetting(AQVString(name)); }
    IPPDOption* Option(AQVString const& keyword) { return GetContext()->GetPPD()->FindOption(keyword); }
    bool HasPaperSize(AQVString const& name) { return GetContext()->GetPPD()->FindPaperSize(name) != nullptr; }

    bool Write(AQVString const& firstChoice, AQVString const& secondChoice)
    {
        // The comment is computed only for the first call. The flag is set before the write and
        // never reset, so even a first write that fails uses the comment up.
        AQVString const comment = written_ ? AQVString() : ComputeComment();
        written_ = true;
        return WriteConstraint(GetFirstOption(), GetSecondOption(), firstChoice, secondChoice, IsNonUI(), comment);
    }

private:
    bool written_ = false;
};

// The source's list of sizes or types and whether it names the allowed
// ones; empty when the source names none.
std::vector<AQVString> SourceList(IPPDSettingValue* source, char const* allowedKey, char const* disallowedKey,
                                  bool& allowed)
{
    trvutils::ADictionary attributes;
    source->WriteAttributes(&attributes);
    std::vector<AQVString> list;
    auto read = [&](char const* key) {
        // The same list serves both reads, so it is emptied first; a missing key then gives an
        // empty list.
        list.clear();
        if (!attributes.ContainsKey(AQVString(key))) {
            return;
        }
        trvutils::AArray array;
        attributes.GetData(AQVString(key), &array);
        for (unsigned long long i = 0; i < array.GetCount(); ++i) {
            CFTypeRef element = array.GetValue(i);
            // The array may hold other Core Foundation types. Checking the type ID makes the cast
            // to CFStringRef valid, and elements that are null or not strings are skipped.
            if (element != nullptr && CFGetTypeID(element) == CFStringGetTypeID()) {
                list.emplace_back(static_cast<CFStringRef>(element));
            }
        }
    };
    read(allowedKey);
    // A non-empty allowed list takes precedence and the disallowed one is then not read. An
    // allowed list that is present but empty counts as absent, so the disallowed list decides.
    allowed = !list.empty();
    if (!allowed) {
        read(disallowedKey);
    }
    return list;
}

bool Contains(std::vector<AQVString> const& list, AQVString const& name)
{
    for (AQVString const& element : list) {
        if (element == name) {
            return true;
        }
    }
    return false;
}

// Writes a constraint for each pair of source and size that the source's own list rules out, with
// the source on option-1's side.
class APPDPaperSrcOnPaperSizeConstraintsGenerator : public AJobSettingsConstraintsGenerator {
public:
    bool Generate() override
    {
        IPPDSetting* sources = Setting(kTRVPaperSource);
        IPPDSetting* sizes = Setting(kQVPaperInfo);
        if (sources == nullptr || sizes == nullptr) {
            return false;
        }
        IPPDOption* first = Option(GetFirstOption());
        // An absent option means there is nothing to constrain, which counts as success; only
        // missing settings or a failed write return false.
        if (first == nullptr) {
            return true;
        }
        for (IPPDSettingValue* source : sources->GetValues()) {
            // Sources the PPD does not offer are skipped, since a constraint on them would name a
            // choice that does not exist.
            if (source == nullptr || !HasChoice(first, source->GetCodeName())) {
                continue;
            }
            bool allowed = false;
            std::vector<AQVString> const list = SourceList(source, "AllowedSizes", "DisallowedSizes", allowed);
            // Without a list the source places no limit on sizes. Going on with an empty list
            // would find no match and write nothing anyway.
            if (list.empty()) {
                continue;
            }
            for (IPPDSettingValue* size : sizes->GetValues()) {
                // Comparing with `allowed` handles both kinds of list. With allowed sizes {A4}, A4
                // is skipped and A5 gets a constraint; with disallowed sizes {A4}, A4 gets the
                // constraint and A5 is skipped.
                if (size == nullptr || IsCustomSize(size) || Contains(list, size->GetCodeName()) == allowed) {
                    continue;
                }
                AQVString const name = PPDSizeName(size);
                // The size is checked against the document's paper sizes rather than an option's
                // choices, so sizes left out of the PPD get no constraint.
                if (HasPaperSize(name) && !Write(source->GetCodeName(), name)) {
                    return false;
                }
            }
        }
        return true;
    }
};

// Works like the paper-size generator, except that the second side is a regular option: both
// options must exist, and each type must be one of the second option's choices.
class APPDPaperSrcOnPaperTypeConstraintsGenerator : public AJobSettingsConstraintsGenerator {
public:
    bool Generate() override
    {
        IPPDSetting* sources = Setting(kTRVPaperSource);
        IPPDSetting* types = Setting(kQVPaperType);
        if (sources == nullptr || types == nullptr) {
            return false;
        }
        IPPDOption* first = Option(GetFirstOption());
        IPPDOption* second = Option(GetSecondOption());
        if (first == nullptr || second == nullptr) {
            return true;
        }
        for (IPPDSettingValue* source : sources->GetValues()) {
            if (source == nullptr || !HasChoice(first, source->GetCodeName())) {
                continue;
            }
            bool allowed = false;
            std::vector<AQVString> const list = SourceList(source, "AllowedTypes", "DisallowedTypes", allowed);
            if (list.empty()) {
                continue;
            }
            for (IPPDSettingValue* type : types->GetValues()) {
                // Skips a type when being in the list agrees with the list's meaning, so only
                // types the source cannot take are left.
                if (type == nullptr || Contains(list, type->GetCodeName()) == allowed ||
                    !HasChoice(second, type->GetCodeName())) {
                    continue;
                }
                if (!Write(source->GetCodeName(), type->GetCodeName())) {
                    return false;
                }
            }
        }
        return true;
    }
};

// Paper types without a property, against a fixed choice; `typeFirst` puts
// the type on option-1's side.
class APaperTypePropertyConstraintsGenerator : public AJobSettingsConstraintsGenerator {
protected:
    bool Run(char const* property, bool typeFirst)
    {
        IPPDSetting* types = Setting(kQVPaperType);
        if (types == nullptr) {
            return false;
        }
        // Only the option on the paper type's side is looked up, because its choices decide which
        // types are written. The fixed choice on the other side is used as configured.
        IPPDOption* option = Option(typeFirst ? GetFirstOption() : GetSecondOption());
        if (option == nullptr) {
            return true;
        }
        for (IPPDSettingValue* type : types->GetValues()) {
            // A type that does not state the property counts as lacking it and therefore gets a
            // constraint.
            if (type == nullptr || BoolAttribute(type, property) || !HasChoice(option, type->GetCodeName())) {
                continue;
            }
            // The order of arguments decides which option each choice belongs to. For greyscale
            // the pair is the configured first choice and the type; for duplexing it is the type
            // and the configured second choice.
            bool const written = typeFirst ? Write(type->GetCodeName(), GetSecondChoice())
                                           : Write(GetFirstChoice(), type->GetCodeName());
            if (!written) {
                return false;
            }
        }
        return true;
    }
};

class APPDGrayscaleModeOnPaperTypeConstraintsGenerator : public APaperTypePropertyConstraintsGenerator {
public:
    bool Generate() override { return Run("BlackInk", false); }
};

class APPDDuplexOnPaperTypeConstraintsGenerator : public APaperTypePropertyConstraintsGenerator {
public:
    bool Generate() override { return Run("AutoDuplex", true); }
};

// Pairs paper sizes with the configured second choice, sizes on option-1's side. It looks up no
// option; a size only has to exist in the document under its PPD name.
class APPDDuplexOnPaperSizeConstraintsGenerator : public AJobSettingsConstraintsGenerator {
public:
    bool Generate() override
    {
        IPPDSetting* sizes = Setting(kQVPaperInfo);
        if (sizes == nullptr) {
            return false;
        }
        for (IPPDSettingValue* size : sizes->GetValues()) {
            if (size == nullptr || IsCustomSize(size) || BoolAttribute(size, "Autoduplex")) {
                continue;
            }
            AQVString const name = PPDSizeName(size);
            if (HasPaperSize(name) && !Write(name, GetSecondChoice())) {
                return false;
            }
        }
        return true;
    }
};

// Makes each other choice of an option conflict with its default. With default A and choices A, B
// and C, the pairs written are A with B and A with C.
class APPDOwnSelfConstraintsGenerator : public AJobSettingsConstraintsGenerator {
public:
    bool Generate() override
    {
        IPPDOption* option = Option(GetFirstOption());
        // With fewer than two choices there is nothing to pair with the default, so this ends
        // successfully.
        if (option == nullptr || option->GetChoices().size() < 2) {
            return true;
        }
        AQVString const defaultChoice = option->GetDefaultChoice();
        for (IPPDChoice* choice : option->GetChoices()) {
            if (choice == nullptr || choice->GetKeyword() == defaultChoice) {
                continue;
            }
            if (!Write(defaultChoice, choice->GetKeyword())) {
                return false;
            }
        }
        return true;
    }
};

// Paper sizes against what the description disallows for them: media types
// (size on option-1's side) or qualities (quality on option-1's side).
class APaperSizeDisallowedConstraintsGenerator : public AJobSettingsConstraintsGenerator {
protected:
    bool Run(bool qualities)
    {
        IPPDSetting* sizes = Setting(kQVPaperInfo);
        if (sizes == nullptr) {
            return false;
        }
        // The option looked up is the one holding the qualities or media types; the paper size
        // takes the other side.
        IPPDOption* option = Option(qualities ? GetFirstOption() : GetSecondOption());
        if (option == nullptr) {
            return true;
        }
        IPPDPrinterInfo* info = GetContext()->GetPrinterInfo();
        for (IPPDSettingValue* size : sizes->GetValues()) {
            if (size == nullptr || IsCustomSize(size)) {
                continue;
            }
            // Declared inside the loop so that each size starts with an empty list and no entries
            // carry over from the previous size.
            std::vector<AQVString> disallowed;
            if (qualities) {
                // The printer info is asked by the job-settings code name, while the constraint
                // below uses the PPD name of the same size.
                info->GetDisallowedQualitiesForPaperSize(size->GetCodeName(), disallowed);
            } else {
                info->GetDisallowedMediaTypesForPaperSize(size->GetCodeName(), disallowed);
            }
            AQVString const name = PPDSizeName(size);
            for (AQVString const& other : disallowed) {
                // The description may list qualities or media types this PPD does not offer; those
                // are passed over.
                if (!HasChoice(option, other)) {
                    continue;
                }
                // The pair is turned round to match the options: quality then size, or size then
                // media type.
                if (!(qualities ? Write(other, name) : Write(name, other))) {
                    return false;
                }
            }
        }
        return true;
    }
};

class APPDPaperSizeOnPaperTypeConstraintsGenerator : public APaperSizeDisallowedConstraintsGenerator {
public:
    bool Generate() override { return Run(false); }
};

class APPDQualityOnPaperSizeConstraintsGenerator : public APaperSizeDisallowedConstraintsGenerator {
public:
    bool Generate() override { return Run(true); }
};

// Writes a constraint for every offered quality that the printer info does not list as supported
// for an offered paper type, quality on option-1's side.
class APPDQualityOnPaperTypeConstraintsGenerator : public AJobSettingsConstraintsGenerator {
public:
    bool Generate() override
    {
        IPPDSetting* types = Setting(kQVPaperType);
        IPPDSetting* qualities = Setting(kQVPrintQuality);
        if (types == nullptr || qualities == nullptr) {
            return false;
        }
        IPPDOption* first = Option(GetFirstOption());
        IPPDOption* second = Option(GetSecondOption());
        if (first == nullptr || second == nullptr) {
            return true;
        }
        for (IPPDSettingValue* type : types->GetValues()) {
            if (type == nullptr || !HasChoice(second, type->GetCodeName())) {
                continue;
            }
            // A fresh set for each type. If the printer info adds nothing to it, every offered
            // quality is constrained against that type.
            std::set<AQVString> supported;
            GetContext()->GetPrinterInfo()->GetPrintQualitiesForPaperType(type->GetCodeName(), supported);
            for (IPPDSettingValue* quality : qualities->GetValues()) {
                // If a type supports only Normal and the option offers Draft and Normal, the one
                // pair written is Draft with that type.
                if (quality == nullptr || supported.count(quality->GetCodeName()) != 0 ||
                    !HasChoice(first, quality->GetCodeName())) {
                    continue;
                }
                if (!Write(quality->GetCodeName(), type->GetCodeName())) {
                    return false;
                }
            }
        }
        return true;
    }
};

// Sets the configured first choice against the paper types that have no ColorSync profile.
class APPDPaperTypeOnColorSyncColorModeConstraintsGenerator : public AJobSettingsConstraintsGenerator {
public:
    bool Generate() override
    {
        IPPDSetting* types = Setting(kQVPaperType);
        if (types == nullptr) {
            return false;
        }
        IPPDOption* second = Option(GetSecondOption());
        if (second == nullptr) {
            return true;
        }
        // Fetched once before the loop, since the list does not depend on the type being checked.
        std::vector<AQVString> profiled;
        GetContext()->GetPrinterInfo()->GetPaperTypesWithColorSyncProfiles(profiled);
        for (IPPDSettingValue* type : types->GetValues()) {
            // Types in the list do have a profile and are skipped, as are types the second option
            // does not offer.
            if (type == nullptr || Contains(profiled, type->GetCodeName()) || !HasChoice(second, type->GetCodeName())) {
                continue;
            }
            if (!Write(GetFirstChoice(), type->GetCodeName())) {
                return false;
            }
        }
        return true;
    }
};

// Adds only a condition; when it holds, the constraints come from the generic generator unchanged.
class APPDProfileIdConstraintsGenerator : public APPDGenericConstraintsGenerator {
public:
    bool IsApplicable() override
    {
        IPPDOption* option = GetContext()->GetPPD()->FindOption(GetFirstOption());
        if (option == nullptr) {
            return false;
        }
        std::size_t const count = option->GetChoices().size();
        // Requires at least two choices besides "None". The pair None and P1 does not qualify, P1
        // and P2 do, and so does any option with three or more choices.
        return count >= 3 || (count == 2 && option->FindChoice(AQVString("None")) == nullptr);
    }
};

// Registers the concrete generators during static initialisation. The shared base classes are left
// out because they are there only to be derived from, and a new generator needs its own line here
// to be found by name.
[[maybe_unused]] bool const kConstraintGeneratorsRegistered = [] {
    RegisterGenerator("APPDProfileIdConstraintsGenerator", &MakeGenerator<APPDProfileIdConstraintsGenerator>);
    RegisterGenerator("APPDPaperSrcOnPaperSizeConstraintsGenerator",
                      &MakeGenerator<APPDPaperSrcOnPaperSizeConstraintsGenerator>);
    RegisterGenerator("APPDPaperSrcOnPaperTypeConstraintsGenerator",
                      &MakeGenerator<APPDPaperSrcOnPaperTypeConstraintsGenerator>);
    RegisterGenerator("APPDPaperSizeOnPaperTypeConstraintsGenerator",
                      &MakeGenerator<APPDPaperSizeOnPaperTypeConstraintsGenerator>);
    RegisterGenerator("APPDQualityOnPaperSizeConstraintsGenerator",
                      &MakeGenerator<APPDQualityOnPaperSizeConstraintsGenerator>);
    RegisterGenerator("APPDQualityOnPaperTypeConstraintsGenerator",
                      &MakeGenerator<APPDQualityOnPaperTypeConstraintsGenerator>);
    RegisterGenerator("APPDPaperTypeOnColorSyncColorModeConstraintsGenerator",
                      &MakeGenerator<APPDPaperTypeOnColorSyncColorModeConstraintsGenerator>);
    RegisterGenerator("APPDOwnSelfConstraintsGenerator", &MakeGenerator<APPDOwnSelfConstraintsGenerator>);
    RegisterGenerator("APPDGrayscaleModeOnPaperTypeConstraintsGenerator",
                      &MakeGenerator<APPDGrayscaleModeOnPaperTypeConstraintsGenerator>);
    RegisterGenerator("APPDDuplexOnPaperSizeConstraintsGenerator",
                      &MakeGenerator<APPDDuplexOnPaperSizeConstraintsGenerator>);
    RegisterGenerator("APPDDuplexOnPaperTypeConstraintsGenerator",
                      &MakeGenerator<APPDDuplexOnPaperTypeConstraintsGenerator>);
    return true;
}();

}  // namespace

}  // namespace PPDGeneration

// The ICC profiles of a model in the PPD: the profile attributes with the
// custom range and the custom colour-matching statements, the profile
// option whose choice keywords are the profiles' qualifiers, and the duplex
// attributes of models that duplex by themselves.
#include "AICCProfilesGenerator.h"
#include "APPDGenericGenerators.h"

#include <ppdgen/IPPDGenerator.h>
#include <ppdgen/IPPDOption.h>
#include <ppdgen/IPPDPrinterInfo.h>
#include <ppdgen/PPDStatement.h>

#include <frontend/ACUPSEnvironment.h>
#include <printerinfo/ColorOptions.h>

#include <string>

namespace PPDGeneration {

namespace {

constexpr unsigned kCUPS12 = 0x120;

std::int64_t ProfileId(IPPDSettingValue* profile)
{
    // A profile without a readable ID counts as 0, which the 1 to 8 test in InitICCProfiles places
    // in group 3.
    std::int64_t id = 0;
    return profile->GetIntAttribute(AQVString("ID"), id) ? id : 0;
}

AQVString StringAttribute(IPPDSettingValue* profile, char const* key)
{
    AQVString text;
    return profile->GetStringAttribute(AQVString(key), text) ? text : AQVString();
}

}  // namespace

// Sorts the model's profiles into custom_, offered_ and standard_, which the generators below only
// read. Without a context or printer info the lists stay empty, and IsApplicable of the attributes
// generator is then false.
void AICCProfilesGenerator::InitICCProfiles(IPPDGenerator* context)
{
    IPPDPrinterInfo* info = context != nullptr ? context->GetPrinterInfo() : nullptr;
    if (info == nullptr) {
        return;
    }
    unsigned const version = ACUPSEnvironment::Instance().GetCUPSVersion();
    SettingValueList const profiles = info->GetICCProfiles();
    std::int64_t first = 0;
    std::int64_t last = 0;
    info->GetCustomICCProfileIdRange(first, last);
    firstCustomId_ = first;
    // Both ends of the range count: 10 to 14 gives 5. A range of 0 to 0 gives 1, not 0, which is
    // why Generate tests the first ID as well as the count.
    customIdCount_ = last - first + 1;
    for (IPPDSettingValue* profile : profiles) {
        if (profile == nullptr) {
            continue;
        }
        std::int64_t const id = ProfileId(profile);
        // ColorOptionsIDToColorSpace is asked only for IDs 1 to 8 and only from CUPS 1.2 on;
        // everything else is group 3 and so offered as a choice, unless it is custom.
        int const group = version < kCUPS12 ? 3
            : id < 1 || id > 8              ? 3
                                            : ColorOptionsIDToColorSpace(static_cast<unsigned>(id));
        // The custom range is tested first, so an ID inside it is custom whatever its group.
        // Profiles of groups other than 0, 3 and 4 fall through all the branches and are left out.
        if (first <= id && id <= last) {
            custom_.push_back(profile);
        } else if (group == 3 || (group == 0 && id != 1)) {
            offered_.push_back(profile);
        } else if (group == 0) {
            // Inserted at the front so that sRGB comes before the AdobeRGB profiles, in whatever
            // order the printer info lists them.
            standard_.insert(standard_.begin(), profile);
            standardColorSpaces_.insert(AQVString("sRGB"));
        } else if (group == 4) {
            standard_.push_back(profile);
            standardColorSpaces_.insert(AQVString("AdobeRGB"));
        }
    }
    // With nothing else to offer, the standard profiles become the choices. This must happen
    // before the custom profiles are appended, or a model with custom profiles would never make
    // the exchange. standardColorSpaces_ keeps its contents, so the colour-matching statements are
    // still written.
    if (version >= kCUPS12 && offered_.empty()) {
        offered_.swap(standard_);
        exchanged_ = true;
    }
    offered_.insert(offered_.end(), custom_.begin(), custom_.end());
}

namespace {

// Init has to run before IsApplicable and Generate, since it fills the lists they read.
class APPDICCProfilesAttributesGenerator : public APPDGenericAttributesGenerator, public AICCProfilesGenerator {
public:
    void Init(IPPDGenerator* context, trvutils::ADictionary const* entry) override
    {
        APPDGenericAttributesGenerator::Init(context, entry);
        InitICCProfiles(context);
    }

    bool IsApplicable() override { return !offered_.empty(); }

    bool Generate() override
    {
        AQVString const none;
        // Written once, ahead of the profiles, and the only statement here that carries the
        // entry's comment. It makes TRVICCProfileId2 the option that supplies the third qualifier.
        if (!WriteAttribute(AQVString("cupsICCQualifier3"), AQVString("TRVICCProfileId2"), none, none, kStringValue,
                            ComputeComment())) {
            return false;
        }
        AQVString const name = ComputeName();
        int const valueKind = ComputeValueKind();
        for (IPPDSettingValue* profile : offered_) {
            if (profile == nullptr) {
                continue;
            }
            // The two dots leave the first two qualifiers empty, so a profile is selected by the
            // third alone: the qualifier "Photo" gives "..Photo". It has to equal the choice
            // keyword that AdjustChoiceKeyword sets from the same attribute.
            AQVString spec("..");
            spec.Append(StringAttribute(profile, "Qualifier"));
            if (!WriteAttribute(name, StringAttribute(profile, "URL"), spec, profile->GetUserName(), valueKind, none)) {
                return false;
            }
        }
        if (customIdCount_ != 0 && firstCustomId_ != 0) {
            if (!WriteAttribute(AQVString("QVCustomICCProfileFirstId"),
                                AQVString(std::to_string(firstCustomId_).c_str()), none, none, kStringValue, none) ||
                !WriteAttribute(AQVString("QVCustomICCProfileCount"), AQVString(std::to_string(customIdCount_).c_str()),
                                none, none, kStringValue, none)) {
                return false;
            }
        }
        if (!standardColorSpaces_.empty()) {
            if (!WriteAttribute(AQVString("APSupportsCustomColorMatching"), AQVString("True"), none, none, kStringValue,
                                none)) {
                return false;
            }
            for (AQVString const& space : standardColorSpaces_) {
                if (!WriteAttribute(AQVString("APCustomColorMatchingProfile"), space, none, none, kStringValue, none)) {
                    return false;
                }
            }
        }
        return true;
    }
};

class APPDDuplexAttributesGenerator : public APPDGenericAttributesGenerator {
public:
    // Needs a context with printer info, as neither is tested for null. Only this test differs
    // from the generic generator, which writes the statement itself.
    bool IsApplicable() override { return GetContext()->GetPrinterInfo()->SupportsAutoDuplex(); }
};

class APPDICCProfileOptionGenerator : public APPDGenericOptionGenerator, public AICCProfilesGenerator {
public:
    void Init(IPPDGenerator* context, trvutils::ADictionary const* entry) override
    {
        APPDGenericOptionGenerator::Init(context, entry);
        InitICCProfiles(context);
    }

    // The same list in the same order as the profile attributes, custom profiles last, because
    // both generators sort through InitICCProfiles.
    void GetChoiceValues(SettingValueList& values) override { values = offered_; }

    void AdjustChoiceKeyword(IPPDSettingValue* value, AQVString& keyword) override
    {
        AQVString qualifier;
        // Without a "Qualifier" attribute the keyword keeps the value it came with.
        if (value != nullptr && value->GetStringAttribute(AQVString("Qualifier"), qualifier)) {
            keyword = qualifier;
        }
    }

    bool FinishOption(IPPDOption* option) override
    {
        // After the exchange the standard profiles are themselves the choices, so no "None" is
        // added and the default stays untouched. Returning true here means there was nothing to
        // do, not a failure.
        if (option == nullptr || exchanged_) {
            return true;
        }
        AQVString const none("None");
        if (AddOptionChoice(option, none, AQVString("Automatic"), AQVString(), AQVString()) == nullptr) {
            return false;
        }
        // Set only once the choice exists, so the default never names a choice that could not be
        // added.
        option->SetDefaultChoice(none);
        return true;
    }
};

// Runs while static objects are initialised, before any lookup by name. The strings are the keys
// that CreateGenerator looks up, so renaming a class here must not change them by accident.
[[maybe_unused]] bool const kICCProfileGeneratorsRegistered = [] {
    RegisterGenerator("APPDICCProfilesAttributesGenerator", &MakeGenerator<APPDICCProfilesAttributesGenerator>);
    RegisterGenerator("APPDICCProfileOptionGenerator", &MakeGenerator<APPDICCProfileOptionGenerator>);
    RegisterGenerator("APPDDuplexAttributesGenerator", &MakeGenerator<APPDDuplexAttributesGenerator>);
    return true;
}();

}  // namespace

}  // namespace PPDGeneration

// A PPD generation over a PPD input whose lists and answers the test sets
// and a job-settings model the test fills.
#ifndef PPDGEN_TESTS_GENERATORFIXTURE_H
#define PPDGEN_TESTS_GENERATORFIXTURE_H

#include <ppdgen/IPPD.h>
#include <ppdgen/IPPDAttribute.h>
#include <ppdgen/IPPDGenerator.h>
#include <ppdgen/IPPDJobSettingsInfo.h>
#include <ppdgen/IPPDPrinterInfo.h>

#include "GeneratorHarness.h"
#include "PPDPrinterInfoStub.h"
#include "SettingModel.h"

#include <testsupport/QVText.h>
#include <trvutils/AQVException.h>
#include <trvutils/ASharedObject.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ppdgen_test {

using namespace PPDGeneration;
using testsupport::Text;

// Lets a test drive one whole PPD generation from inputs held in memory. The printer description
// answers from public fields, which a test sets after constructing the run and before calling
// Generate; an empty optional there means that the printer does not give that list or value. The
// run holds the description, the job settings and the generator, and releases them at its end.
// Results are read back from the generator's document, as one attribute's value or as the whole
// text, so both readers need Generate to have been called.
class ListInfo : public PPDPrinterInfoStub {
public:
    bool GetAttributesList(EntryList& entries) override { return Give(attributes, entries); }
    bool GetOptionsList(EntryList& entries) override { return Give(options, entries); }
    bool GetConstraintsList(EntryList& entries) override { return Give(constraints, entries); }
    ~ListInfo() override
    {
        // The fixture gives up one reference for each value in these vectors, so a test hands over
        // the reference it got on creating a value and does not release it itself.
        for (IPPDSettingValue* value : resolutions) {
            value->Release();
        }
        for (IPPDSettingValue* value : colorModels) {
            value->Release();
        }
        for (IPPDSettingValue* value : profiles) {
            value->Release();
        }
        for (IPPDAttribute* preset : presets) {
            preset->Release();
        }
    }
    bool SupportsAutoDuplex() override { return duplex; }
    std::vector<IPPDSettingValue*> const& GetResolutions() override { return resolutions; }
    std::vector<IPPDSettingValue*> const& GetColorModels() override { return colorModels; }
    AQVString GetDefaultPrintQualityForPaperType(AQVString const& paperType) override
    {
        // Only "glossy" has a preferred quality. With glossy as the chosen paper, a quality option
        // can therefore default to "best" although its setting says "normal".
        return paperType == AQVString("glossy") ? AQVString("best") : AQVString();
    }
    void GetDisallowedMediaTypesForPaperSize(AQVString const& size, std::vector<AQVString>& types) override
    {
        types = Lookup(disallowedTypes, size);
    }
    void GetDisallowedQualitiesForPaperSize(AQVString const& size, std::vector<AQVString>& qualities) override
    {
        qualities = Lookup(disallowedQualities, size);
    }
    void GetPrintQualitiesForPaperType(AQVString const& type, std::set<AQVString>& qualities) override
    {
        // Adds to the caller's set and leaves what it already holds, unlike the two lookups above,
        // which replace the caller's vector.
        for (AQVString const& quality : Lookup(typeQualities, type)) {
            qualities.insert(quality);
        }
    }
    void GetPaperTypesWithColorSyncProfiles(std::vector<AQVString>& types) override
    {
        for (char const* type : profiledTypes) {
            types.emplace_back(type);
        }
    }
    int GetDefaultInnerDiameter() override { return Diameter(inner); }

    using Table = std::map<std::string, std::vector<char const*>>;
    // Keyed by the plain text of a paper size or paper type code; a key that is missing reads as
    // an empty list.
    Table disallowedTypes;
    Table disallowedQualities;
    Table typeQualities;
    std::vector<char const*> profiledTypes;
    int GetDefaultOuterDiameter() override { return Diameter(outer); }

    std::vector<IPPDSettingValue*> const& GetICCProfiles() override { return profiles; }
    bool GetCustomICCProfileIdRange(std::int64_t& first, std::int64_t& last) override
    {
        // Without a range the two outputs are left untouched, so a caller may read them only after
        // a true answer.
        if (!customRange) {
            return false;
        }
        first = customRange->first;
        last = customRange->second;
        return true;
    }
    // Copies of the presets (sorted as the test gives them).
    void GetPresets(std::vector<IPPDAttribute*>& out) override
    {
        out.clear();
        for (IPPDAttribute* preset : presets) {
            // Every pointer given out carries a reference of its own, because the destructor
            // releases the fixture's references separately.
            preset->Retain();
            out.push_back(preset);
        }
    }
    double GetBorderlessScalingFactor(AQVString const&, PMRect const&) override { return scalingFactor; }
    void GetCustomPaperSizeLimits(PMRect& limits, PMRect& margins) override
    {
        // The method returns nothing, so a printer without custom sizes is reported by the
        // exception.
        if (!customLimits) {
            throw trvutils::AQVNotFoundException("no custom sizes");
        }
        limits = customLimits->first;
        margins = customLimits->second;
    }

    std::vector<IPPDSettingValue*> profiles;
    std::optional<std::pair<std::int64_t, std::int64_t>> customRange;
    std::vector<IPPDAttribute*> presets;
    double scalingFactor = 1;
    std::optional<std::pair<PMRect, PMRect>> customLimits;

    bool duplex = false;
    std::vector<IPPDSettingValue*> resolutions;
    std::vector<IPPDSettingValue*> colorModels;
    // Clearing either diameter makes its getter throw, which is how a test describes a printer
    // that lacks it.
    std::optional<int> inner = 240;
    std::optional<int> outer = 1180;

    // The lists start out present but empty. That differs from a missing list: setting one to
    // nullopt makes its getter answer false, and a missing constraints list makes the whole
    // generation fail.
    std::optional<EntryList> attributes = EntryList{};
    std::optional<EntryList> options = EntryList{};
    std::optional<EntryList> constraints = EntryList{};

private:
    static std::vector<AQVString> Lookup(Table const& table, AQVString const& key)
    {
        std::vector<AQVString> values;
        auto found = table.find(Text(key));
        if (found != table.end()) {
            for (char const* value : found->second) {
                values.emplace_back(value);
            }
        }
        return values;
    }
    static int Diameter(std::optional<int> value)
    {
        if (!value) {
            throw trvutils::AQVNotFoundException("no diameter");
        }
        return *value;
    }
    static bool Give(std::optional<EntryList> const& list, EntryList& entries)
    {
        // A missing list leaves the caller's entries as they were.
        if (!list) {
            return false;
        }
        entries = *list;
        return true;
    }
};

struct Generation {
    // The page-size step needs a paper size setting with values.
    explicit Generation(bool paperSizes = true)
    {
        info = ASharedObject<ListInfo>::Create();
        if (paperSizes) {
            model.Add("QVPaperInfo", {"Letter"}, "Letter");
        }
        jobSettings = IPPDJobSettingsInfo::Create(model.Job());
    }
    ~Generation()
    {
        // The pointer is still null when a test never called Generate. The generator goes first,
        // before the job settings and the description it was created from.
        if (generator != nullptr) {
            generator->Release();
        }
        jobSettings->Release();
        info->Release();
    }
    bool Generate()
    {
        // Creates a new generator on each call and keeps only the last pointer, so call it once
        // per object; the destructor releases just that one.
        generator = IPPDGenerator::Create(info, jobSettings);
        return generator->Generate();
    }
    std::string Value(char const* name)
    {
        AttributeList found;
        generator->GetPPD()->GetAttributes(AQVString(name), nullptr, found);
        // "(none)" tells a keyword that was never written from one written with an empty value,
        // which reads as "". The tests depend on that difference.
        return found.empty() ? "(none)" : Text(generator->GetPPD()->GetAttributeValue(AQVString(name), nullptr));
    }

    // As a member it outlives the destructor's body, where the job settings made over its job are
    // released. Settings may still be added after construction, up to the call of Generate.
    test_support::Model model;
    ASharedObject<ListInfo>* info;
    IPPDJobSettingsInfo* jobSettings;
    IPPDGenerator* generator = nullptr;
};

// An entry for the list's default class.
inline trvutils::ADictionary Plain(std::map<std::string, std::string> const& strings,
                                   std::map<std::string, int> const& numbers = {})
{
    // No "generator" key is added; a test that wants another class puts that key among the
    // strings.
    return MakeEntry(strings, numbers);
}

inline std::string Document(Generation& run)
{
    return Text(run.generator->GetPPD()->ToString());
}

}  // namespace ppdgen_test

#endif

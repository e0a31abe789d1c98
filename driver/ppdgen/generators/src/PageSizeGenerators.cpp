// The model's paper sizes: the "PageSize" and "PageRegion" options with one
// paper size object each (the document writes their ImageableArea and
// PaperDimension lines), the custom page size values, the paper sources
// that take no custom size, and the size categories.
#include "APPDGenericGenerators.h"

#include <ppdgen/IPPD.h>
#include <ppdgen/IPPDChoice.h>
#include <ppdgen/IPPDGenerator.h>
#include <ppdgen/IPPDOption.h>
#include <ppdgen/IPPDPaperSize.h>
#include <ppdgen/IPPDPrinterInfo.h>
#include <ppdgen/PPDTemplate.h>

#include <jobsettings/SettingCodeNames.h>

#include <cstdio>
#include <map>

namespace PPDGeneration {

using namespace trvutils::codenames;

namespace {

// Present and set.
bool HasTrue(IPPDSettingValue* value, char const* key)
{
    // Starts as false, and the call's own result is tested too, so an attribute that is absent
    // does not count as set.
    bool flag = false;
    return value->GetBoolAttribute(AQVString(key), flag) && flag;
}

// Present and cleared.
bool HasFalse(IPPDSettingValue* value, char const* key)
{
    // An absent attribute fails this test and HasTrue alike, so the two are not opposites. A size
    // without "IsCustom" is passed over by AddSizes, which asks for HasFalse, but kept by the
    // category generator, which only rejects HasTrue.
    bool flag = true;
    return value->GetBoolAttribute(AQVString(key), flag) && !flag;
}

// A non-empty "PPD-name" wins over the code name. The default, the choices, the paper sizes and
// the category lists all take their keyword from here; deriving one of them differently would make
// it name a size the others do not have.
AQVString PPDKeyword(IPPDSettingValue* size)
{
    AQVString name;
    if (size->GetStringAttribute(AQVString("PPD-name"), name) && !name.IsEmpty()) {
        return name;
    }
    return size->GetCodeName();
}

// The format must hold exactly two floating-point conversions. extra is appended after formatting,
// so percent signs in it are not interpreted.
std::string Points(char const* format, double a, double b, AQVString const& extra = AQVString())
{
    char buffer[128];
    int const written = std::snprintf(buffer, sizeof buffer, format, a, b);
    // Text that did not fit or could not be formatted is replaced by an empty string, not passed
    // on cut short; extra is still appended.
    std::string text = written > 0 && static_cast<std::size_t>(written) < sizeof buffer ? buffer : "";
    char const* tail = extra.GetUTF8String();
    return text + (tail != nullptr ? tail : "");
}

// Builds "PageSize" and "PageRegion" side by side from one list of paper sizes, so that both offer
// the same choices, then puts both into the "General" group. A missing paper setting, or one
// without values, is a failure and not an empty option.
class APPDPageSizesGenerator : public APPDObjectGenerator {
public:
    bool IsApplicable() override { return true; }

    bool Generate() override
    {
        IPPDJobSettingsInfo* settings = GetContext()->GetJobSettingsInfo();
        IPPDSetting* setting = settings->GetSetting(AQVString(kQVPaperInfo));
        if (setting == nullptr) {
            return false;
        }
        SettingValueList const& values = setting->GetValues();
        if (values.empty()) {
            return false;
        }
        IPPDSettingValue* defaultValue = setting->GetDefaultValue();
        // Goes through PPDKeyword like the choices do, so the default is spelled as its choice is.
        // Without a default value the keyword is empty.
        AQVString const defaultKeyword = defaultValue != nullptr ? PPDKeyword(defaultValue) : AQVString();
        IPPDOption* pageSize =
            IPPDOption::Create(AQVString("PageSize"), AQVString("PageSize"), defaultKeyword, kUIPickOne, {}, {});
        IPPDOption* pageRegion =
            IPPDOption::Create(AQVString("PageRegion"), AQVString("PageRegion"), defaultKeyword, kUIPickOne, {}, {});
        // One of the two may have been created when the other failed, hence the helper that
        // accepts null.
        if (pageSize == nullptr || pageRegion == nullptr) {
            Release(pageSize);
            Release(pageRegion);
            return false;
        }
        // All three steps run before their results are combined. Both options are thus placed and
        // released even when a size could not be added, and the failure is still returned.
        bool const ok = AddSizes(values, pageSize, pageRegion);
        bool const sizePlaced = Place(pageSize);
        bool const regionPlaced = Place(pageRegion);
        pageSize->Release();
        pageRegion->Release();
        return ok && sizePlaced && regionPlaced;
    }

private:
    static void Release(IPPDOption* option)
    {
        if (option != nullptr) {
            option->Release();
        }
    }

    // Sizes that are unsuitable are skipped, while an object that cannot be created or added ends
    // the loop with false. What was added before that stays in the options and the document.
    bool AddSizes(SettingValueList const& values, IPPDOption* pageSize, IPPDOption* pageRegion)
    {
        IPPD* ppd = GetContext()->GetPPD();
        for (IPPDSettingValue* value : values) {
            if (value == nullptr || !HasFalse(value, "IsCustom")) {
                continue;
            }
            AQVString const name = value->GetCodeName();
            AQVString const keyword = PPDKeyword(value);
            PMRect paper{};
            PMRect page{};
            // Both rectangles are needed for the dimensions and the margins. A size that lacks one
            // is left out without failing the generator.
            if (!value->GetRectAttribute(AQVString("PaperRect"), paper) ||
                !value->GetRectAttribute(AQVString("PageRect"), page)) {
                continue;
            }
            AQVString extra;
            if (HasTrue(value, "FullBleed")) {
                // The factor is looked up by the size's code name, not by its PPD keyword, which
                // can differ from it.
                double const factor = GetContext()->GetPrinterInfo()->GetBorderlessScalingFactor(name, page);
                char buffer[64];
                // The leading slash starts a new PostScript name, so the text can follow "null"
                // directly: a factor of 1.03 gives "null/cupsBorderlessScalingFactor 1.03".
                std::snprintf(buffer, sizeof buffer, "/cupsBorderlessScalingFactor %.2f", factor);
                extra = AQVString(buffer);
            }
            // Differences are taken because the sheet's rectangle need not start at zero: a left
            // edge of -18 and a right edge of 594 make a width of 612.
            double const width = paper.right - paper.left;
            double const height = paper.bottom - paper.top;
            // A sheet of 612 by 792 without extra gives "<</PageSize[612.00 792.00] /ImagingBBox
            // null>> setpagedevice".
            std::string const code =
                Points("<</PageSize[%.2f %.2f] /ImagingBBox null", width, height, extra) + ">> setpagedevice";
            IPPDChoice* choice = IPPDChoice::Create(keyword, name, AQVString(code.c_str()), AQVString());
            if (choice == nullptr) {
                return false;
            }
            // One choice object serves both options, and PageRegion is not tried once PageSize has
            // refused it. The reference from Create is given back after both calls, before the
            // result is judged, so that the early return does not leak it.
            bool const added =
                pageSize->AddChoice(choice, true) != nullptr && pageRegion->AddChoice(choice, false) != nullptr;
            choice->Release();
            if (!added) {
                return false;
            }
            PPDPaperRect const sheet{0, 0, height, width};
            PPDImageableArea const area{paper.bottom - page.bottom, page.left - paper.left, paper.bottom,
                                        page.right - paper.left};
            IPPDPaperSize* size = IPPDPaperSize::Create(keyword, name, sheet, area, AQVString());
            if (size == nullptr) {
                return false;
            }
            // As with the choice, the outcome is kept first, the local reference released, and
            // only then is the failure returned.
            bool const kept = ppd->AddPaperSize(size, false) != nullptr;
            size->Release();
            if (!kept) {
                return false;
            }
        }
        return true;
    }

    // Finds the "General" group or creates it on demand. With both options placed in turn, the
    // first call may create the group and the second then finds it.
    bool Place(IPPDOption* option)
    {
        IPPD* ppd = GetContext()->GetPPD();
        AQVString const general("General");
        IPPDGroup* group = ppd->FindGroup(general);
        if (group == nullptr) {
            IPPDGroup* made = IPPDGroup::Create(general, general, OptionList(), GroupList(), AQVString());
            if (made == nullptr) {
                return false;
            }
            // Work goes on with the pointer AddGroup returns, since the local reference to made is
            // given up on the next line.
            group = ppd->AddGroup(made, false);
            made->Release();
            if (group == nullptr) {
                return false;
            }
        }
        return group->AddOption(option, false) != nullptr;
    }
};

// One class serves several attributes: the entry supplies the name and a value template, and the
// name decides which limits are filled in. It applies only to models that support custom paper
// sizes.
class APPDCustomPageSizeGenerator : public APPDGenericAttributesGenerator {
public:
    bool IsApplicable() override { return GetContext()->GetJobSettingsInfo()->IsCustomPaperSizeSupported(); }

    AQVString ComputeValue() override
    {
        // This template is also the fallback. It is returned unfilled when the limits cannot be
        // had, when the name or spec is not one handled below, or when formatting is refused.
        AQVString const format = APPDGenericAttributesGenerator::ComputeValue();
        // Limits: minimum height and width, maximum height and width.
        PMRect limits{};
        PMRect margins{};
        // Whatever the query throws is caught, so a model without usable limits does not stop the
        // generation of the document.
        try {
            GetContext()->GetPrinterInfo()->GetCustomPaperSizeLimits(limits, margins);
        } catch (...) {
            return format;
        }
        AQVString const name = ComputeName();
        std::vector<TemplateArgument> arguments;
        if (name == AQVString("ParamCustomPageSize")) {
            AQVString const spec = ComputeSpec();
            // Minimum comes before maximum. For "Width", limits of 216 and 612 turn "points %.0f
            // %.0f" into "points 216 612". The arguments are reals, so a "%d" in the template
            // would be refused.
            if (spec == AQVString("Width")) {
                arguments = {TemplateArgument::Real(limits.left), TemplateArgument::Real(limits.right)};
            } else if (spec == AQVString("Height")) {
                arguments = {TemplateArgument::Real(limits.top), TemplateArgument::Real(limits.bottom)};
            } else {
                return format;
            }
        } else if (name == AQVString("MaxMediaWidth")) {
            arguments = {TemplateArgument::Real(limits.right)};
        } else if (name == AQVString("MaxMediaHeight")) {
            arguments = {TemplateArgument::Real(limits.bottom)};
        } else if (name == AQVString("HWMargins")) {
            // The order is left, bottom, right, top, which is not the order of the fields in
            // PMRect, so the members are named one by one.
            arguments = {TemplateArgument::Real(margins.left), TemplateArgument::Real(margins.bottom),
                         TemplateArgument::Real(margins.right), TemplateArgument::Real(margins.top)};
        } else {
            return format;
        }
        return FormatTemplateOrKeep(format, arguments, "custom page size value");
    }
};

// Writes one constraint for each paper source explicitly marked as not supporting custom sizes. A
// source that lacks the attribute gets none.
class APPDPaperSrcOnCustomSizeConstraintsGenerator : public APPDGenericConstraintsGenerator {
public:
    bool Generate() override
    {
        IPPDSetting* sources = GetContext()->GetJobSettingsInfo()->GetSetting(AQVString(kTRVPaperSource));
        if (sources == nullptr) {
            return false;
        }
        AQVString const firstOption = GetFirstOption();
        // A document without the first option has nothing to constrain, which counts as success; a
        // missing paper-source setting above counts as failure.
        if (GetContext()->GetPPD()->FindOption(firstOption) == nullptr) {
            return true;
        }
        bool first = true;
        for (IPPDSettingValue* source : sources->GetValues()) {
            if (source == nullptr || !HasFalse(source, "SupportCustomSizes")) {
                continue;
            }
            // Only the first constraint written carries the comment, so it heads the block once.
            // Sources that are skipped do not use it up.
            AQVString const comment = first ? ComputeComment() : AQVString();
            first = false;
            if (!WriteConstraint(firstOption, GetSecondOption(), source->GetCodeName(), GetSecondChoice(), IsNonUI(),
                                 comment)) {
                return false;
            }
        }
        return true;
    }
};

struct CompareText {
    bool operator()(AQVString const& a, AQVString const& b) const { return a < b; }
};

// Gathers the sizes by category first and writes afterwards, because the sizes of one category
// need not be neighbours in the setting. With A4 and Letter in a category "document", one
// attribute is written with the value "A4 Letter" and "document" as both its spec and its user
// text.
class APPDPageSizeCategoryAttributeGenerator : public APPDGenericAttributesGenerator {
public:
    bool Generate() override
    {
        std::map<AQVString, AQVString, CompareText> categories;
        for (IPPDSettingValue* value : GetContext()->GetJobSettingsInfo()->GetSettingValues(AQVString(kQVPaperInfo))) {
            if (value == nullptr || HasTrue(value, "IsCustom")) {
                continue;
            }
            AQVString category;
            if (!value->GetStringAttribute(AQVString("PaperSizeCategory"), category) || category.IsEmpty()) {
                continue;
            }
            // The first keyword starts the list and later ones follow after a space, so the value
            // has no space at either end that comes from the joining. Keywords keep the order of
            // the setting, categories that of the map.
            auto found = categories.find(category);
            if (found == categories.end()) {
                categories.emplace(category, PPDKeyword(value));
            } else {
                found->second.Append(" ", kCFStringEncodingUTF8);
                found->second.Append(PPDKeyword(value));
            }
        }
        AQVString const name = ComputeName();
        int const valueKind = ComputeValueKind();
        AQVString const comment = ComputeComment();
        for (auto const& [category, keywords] : categories) {
            if (!WriteAttribute(name, keywords, category, category, valueKind, comment)) {
                return false;
            }
        }
        return true;
    }
};

// The variable exists for its initializer, which registers the classes during static
// initialization. The names are plain strings that do not follow a renamed class, and registration
// happens only if this object file is linked in.
[[maybe_unused]] bool const kPageSizeGeneratorsRegistered = [] {
    RegisterGenerator("APPDPageSizesGenerator", &MakeGenerator<APPDPageSizesGenerator>);
    RegisterGenerator("APPDCustomPageSizeGenerator", &MakeGenerator<APPDCustomPageSizeGenerator>);
    RegisterGenerator("APPDPaperSrcOnCustomSizeConstraintsGenerator",
                      &MakeGenerator<APPDPaperSrcOnCustomSizeConstraintsGenerator>);
    RegisterGenerator("APPDPageSizeCategoryAttributeGenerator", &MakeGenerator<APPDPageSizeCategoryAttributeGenerator>);
    return true;
}();

}  // namespace

}  // namespace PPDGeneration

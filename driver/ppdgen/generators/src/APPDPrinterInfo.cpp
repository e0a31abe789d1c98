// The PPD input over the printer-description database: the model's printer
// information answers what it already knows, the model's own node the rest.
// Values that become choices are wrapped as PPD setting values and cached.
#include <ppdgen/IPPDAttribute.h>
#include <ppdgen/IPPDPrinterInfo.h>
#include <ppdgen/PPDSettingValues.h>
#include <ppdgen/PPDStatement.h>

#include <printerdb/AAttribute.h>
#include <printerdb/AJobSettingsParser.h>
#include <printerdb/IJobSettingsServer.h>
#include <printerdb/IAttributeMgr.h>
#include <printerinfo/IPrinterInformation.h>

#include <io/IIOConnection.h>
#include <io/IIOInterface.h>
#include <io/ABasicIOImpl.h>
#include <printerstatus/OpenPrinter.h>
#include <raster/IRasterFormat.h>
#include <status/IIPPReason.h>
#include <printerstatus/IPrinterStatus.h>

#include <frontend/ACUPSEnvironment.h>
#include <jobsettings/IJobSettings.h>
#include <jobsettings/ISetting.h>
#include <jobsettings/ISettingValue.h>
#include <jobsettings/SettingValueFactory.h>
#include <jobsettings/SettingCodeNames.h>
#include <trvutils/ABundle.h>
#include <trvutils/AQVException.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/ICupsIccProfileSpecifier.h>
#include <trvutils/UTF8Text.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace PPDGeneration {

using namespace trvutils::codenames;

using trvutils::ADictionary;
using trvutils::AQVString;

namespace {

// Parent node of the three lists that GetList reads; the list name is appended to it, giving for
// example "other-printer-settings ppd options".
char const kPPDPath[] = "other-printer-settings ppd";

// A null node gives an empty string, so a Find result can be passed straight in and an entry
// missing from the database reads as empty text.
AQVString NodeText(AAttribute* node)
{
    return node != nullptr ? node->GetValueText(true) : AQVString();
}

// Sort key for GetICCProfiles. The id starts at 0, so a value whose attribute read leaves it
// untouched sorts as profile 0.
std::int64_t ProfileID(IPPDSettingValue* value)
{
    std::int64_t id = 0;
    value->GetIntAttribute(AQVString("ID"), id);
    return id;
}

// Resolution pairs: horizontal values closer than 0.0001 are one value.
struct ResolutionLess {
    // Orders by horizontal value first and by vertical value only when the horizontal ones count
    // as equal: 600x600 comes before 600x1200, and both before 1200x600. 600x600 and 600.00005x600
    // are equivalent, so a set keeps whichever came first. The vertical values are compared
    // exactly.
    bool operator()(PMResolution const& a, PMResolution const& b) const
    {
        if (std::fabs(a.hRes - b.hRes) >= 0.0001) {
            return a.hRes < b.hRes;
        }
        return a.vRes < b.vRes;
    }
};

// Appends the ICC-profile value of each profile dictionary, keyed by its name.
class AColorSyncProfileApplier : public ADictionary::IDictionaryApplier {
public:
    // Keeps a reference to the caller's vector, which must outlive the applier. GetICCProfiles
    // passes its cache, so results land there directly.
    explicit AColorSyncProfileApplier(std::vector<IPPDSettingValue*>& values) : values_(values) {}

    void Apply(AQVString const& key, void const* value) override
    {
        // The null test has to come first, because CFGetTypeID must not be given a null pointer.
        // Entries that are not dictionaries are skipped and the walk goes on.
        if (value == nullptr || CFGetTypeID(value) != CFDictionaryGetTypeID()) {
            return;
        }
        ADictionary profile(static_cast<CFDictionaryRef>(value));
        // The profile's name exists only as the key of the outer dictionary, so it is put into the
        // profile itself before the setting value is built from it.
        profile.SetData(AQVString("code-name"), key);
        trvutils::ISettingValue* made = trvutils::SettingValueFactory::CreateFromCFRepresentation(
            trvutils::SettingValueFactory::GetColorSyncProfileClassName(), profile.Get());
        if (made == nullptr) {
            return;
        }
        IPPDSettingValue* wrapped = CreateICCProfileValue(made);
        // The reference from the factory is given up whether or not the wrapping worked; from here
        // on only the wrapped value is held.
        made->Release();
        if (wrapped != nullptr) {
            values_.push_back(wrapped);
        }
    }

private:
    std::vector<IPPDSettingValue*>& values_;
};

// Sets the setting to its value of that code name, as a job that asks for it.
bool SelectCode(trvutils::IJobSettings& settings, char const* name, AQVString const& code)
{
    trvutils::ISetting* setting = settings.SettingFromCodeName(AQVString(name));
    trvutils::ISettingValue* value = setting != nullptr ? setting->FindValueByCodeName(code.GetCFString()) : nullptr;
    if (value == nullptr) {
        return false;
    }
    setting->SetValue(value, true, false);
    return true;
}

// Gives up the one reference held for each value, then empties the vector so that no released
// pointer stays in a cache.
void ReleaseAll(std::vector<IPPDSettingValue*>& values)
{
    for (IPPDSettingValue* value : values) {
        value->Release();
    }
    values.clear();
}

// Answers PPD questions for one model from two sources: information_ for what is computed, node_
// for what is read straight from the database. Resolutions, colour models and ICC profiles are
// built on first request and kept until destruction; the printer connection is opened only when
// the status is asked for. The lazy members are filled without any locking here, so calls that
// fill them must not overlap.
class APPDPrinterInfo : public IPPDPrinterInfo {
public:
    APPDPrinterInfo(AQVString const& model, IAttributeMgr* manager, AQVString const& deviceURI) : deviceURI_(deviceURI)
    {
        information_ = IPrinterInformation::Create(model, manager);
        if (information_ == nullptr) {
            throw trvutils::AQVNotFoundException("The model has no printer information");
        }
        try {
            node_ = manager->GetAttribute(AAttributePath(AAttributePath("tamsel printers"), model));
        } catch (...) {
            // The destructor does not run for an object whose constructor throws, so the reference
            // taken above must be released by hand before the exception goes on.
            information_->Release();
            throw;
        }
    }

    ~APPDPrinterInfo() override
    {
        information_->Release();
        if (connection_ != nullptr) {
            // Destructors are noexcept by default, so an exception that left this one would end
            // the process. The connection is closed first and released further down, after the
            // status.
            try {
                connection_->GetIOInterface()->Close();
            } catch (trvutils::AQVException const&) {
                // The printer went away; nothing is left to close.
            }
        }
        ReleaseAll(resolutions_);
        ReleaseAll(colorModels_);
        ReleaseAll(profiles_);
        if (status_ != nullptr) {
            status_->Release();
        }
        if (connection_ != nullptr) {
            connection_->Release();
        }
        // The descriptor was lent to the printer opening, so it is closed only after the status
        // and the connection have been released. A value of -1 means it was never opened.
        if (nullOutput_ >= 0) {
            close(nullOutput_);
        }
    }
    APPDPrinterInfo(APPDPrinterInfo const&) = delete;
    APPDPrinterInfo& operator=(APPDPrinterInfo const&) = delete;

    bool GetAttributesList(EntryList& entries) override { return GetList("attributes", entries); }
    bool GetOptionsList(EntryList& entries) override { return GetList("options", entries); }
    bool GetConstraintsList(EntryList& entries) override { return GetList("constraints", entries); }
    bool SupportsAutoDuplex() override { return information_->SupportsAutoDuplex(); }
    bool IsReversePageOrderDefault() override { return information_->IsReversePageOrderDefault(); }
    AQVString GetModelName() override { return NodeText(Find("printer-ticket standard PMMakeAndModelName")); }

    AQVString GetNickName() override
    {
        AAttribute* nick = Find("printer-ticket standard QVPrinterNickName");
        // The model name stands in only when the nickname node is missing. A node that exists but
        // has no text still gives an empty nickname.
        return nick != nullptr ? NodeText(nick) : GetModelName();
    }

    AQVString GetShortNickName() override { return NodeText(Find("printer-ticket standard PMPrinterShortName")); }

    AQVString GetPrinterFile() override
    {
        // A failed file lookup is reported as an empty name, whatever was thrown, so callers test
        // for emptiness and need no handler.
        try {
            return node_->GetFirstFileForThisAttribute();
        } catch (...) {
            return AQVString();
        }
    }

    AQVString GetIconFile() override { return NodeText(Find("pbm-info Default icon-file")); }
    AQVString GetProductName() override { return node_->GetName(); }

    AQVString GetManufacturer() override
    {
        return NodeText(Find("other-printer-settings ppd attributes manufacturer Default"));
    }

    // Adds to the set without clearing it, so products the caller already put there remain. Each
    // child of "pbm-info" may list names under "MDL"; those of every group are added, and the set
    // removes duplicates.
    void GetProducts(std::set<AQVString>& products) override
    {
        bool named = false;
        if (AAttribute* info = Find("pbm-info")) {
            std::vector<AAttribute*> children;
            info->GetChildren(children);
            for (AAttribute* child : children) {
                AAttribute* models = child->GetNamedChildNoThrow(AQVString("MDL"), true);
                if (models == nullptr) {
                    continue;
                }
                std::vector<AAttribute*> names;
                models->GetChildren(names);
                for (AAttribute* name : names) {
                    products.insert(NodeText(name));
                }
                AQVString const group = child->GetName();
                // Only names in the "Default" or "USB" group count as naming the product. Names
                // found in other groups are still added, but do not keep the fallback below from
                // being added too.
                if (!names.empty() && (group == AQVString("Default") || group == AQVString("USB"))) {
                    named = true;
                }
            }
        }
        // The fallback is the node's own name with underscores replaced by spaces, so a node
        // called "Model_10" yields "Model 10".
        if (!named) {
            AQVString product = GetProductName();
            product.FindAndReplace(AQVString("_"), AQVString(" "), 0, true, false);
            products.insert(product);
        }
    }

    void GetUpdaters(std::vector<AQVString>& classNames) override
    {
        classNames.clear();
        ChildNamesInOrder(Find("other-printer-settings ppd updaters"), classNames);
    }

    void GetUpdaterKeywords(AQVString const& className, std::vector<AQVString>& keywords) override
    {
        // Cleared before the lookup, so an unknown class leaves an empty list and not the keywords
        // of an earlier call.
        keywords.clear();
        if (AAttribute* updaters = Find("other-printer-settings ppd updaters")) {
            ChildNamesInOrder(updaters->GetNamedChildNoThrow(className, true), keywords);
        }
    }

    // The returned vector is the cache itself: this object owns the values and releases them on
    // destruction, so a caller that keeps one longer needs its own reference. An empty cache
    // counts as not yet filled, so a model without profiles is queried again on each call.
    std::vector<IPPDSettingValue*> const& GetICCProfiles() override
    {
        if (!profiles_.empty()) {
            return profiles_;
        }
        ADictionary profiles;
        information_->GetCustomColorSyncProfiles(true, profiles);
        AColorSyncProfileApplier applier(profiles_);
        applier.ApplyFunction(&profiles);
        // The dictionary walk gives no useful order, so the profiles are sorted by ID, with equal
        // IDs keeping their walk order. The custom slots are appended after the sort and therefore
        // stay at the end, even when their IDs are lower than those of the model's own profiles.
        std::stable_sort(profiles_.begin(), profiles_.end(),
                         [](IPPDSettingValue* a, IPPDSettingValue* b) { return ProfileID(a) < ProfileID(b); });
        AppendCustomProfileSlots();
        return profiles_;
    }

    // Returns false and leaves both outputs untouched when the model states no range. Otherwise
    // the range includes both ends: a FirstID of 100 with 5 allowed profiles gives 100 to 104, the
    // same IDs that AppendCustomProfileSlots hands out.
    bool GetCustomICCProfileIdRange(std::int64_t& first, std::int64_t& last) override
    {
        ADictionary settings;
        information_->GetCustomColorSyncProfileSettings(true, settings);
        if (!settings.ContainsKey(AQVString("MaxProfilesAllowed")) || !settings.ContainsKey(AQVString("FirstID"))) {
            return false;
        }
        int count = 0;
        int firstID = 0;
        settings.GetData(AQVString("MaxProfilesAllowed"), &count);
        settings.GetData(AQVString("FirstID"), &firstID);
        // With no slots the formula below would put last one below first, so an empty range is
        // reported as no range.
        if (count == 0) {
            return false;
        }
        first = firstID;
        // Widened before the addition, so a large FirstID plus the count cannot overflow an int.
        last = static_cast<std::int64_t>(firstID) + count - 1;
        return true;
    }

    // Merges five lists into one ordered set, so a pair named by several lists yields one value
    // and the result runs from the lowest horizontal resolution up. The cache is refilled while
    // empty, and its values belong to this object.
    std::vector<IPPDSettingValue*> const& GetResolutions() override
    {
        if (!resolutions_.empty()) {
            return resolutions_;
        }
        std::set<PMResolution, ResolutionLess> pairs;
        if (AAttribute* renderer = Find("renderer-info")) {
            // The handler surrounds the whole loop, so one unreadable entry also skips the lists
            // after it. Pairs collected before that are still turned into values.
            try {
                for (char const* list :
                     {"resolutions", "resolutions-kcmy", "resolutions-kccmmy", "resolutions-k", "resolutions-cmy"}) {
                    CollectResolutions(renderer->GetNamedChildNoThrow(AQVString(list), true), pairs);
                }
            } catch (...) {
                // A resolution that cannot be read ends the collection.
            }
        }
        for (PMResolution const& pair : pairs) {
            if (IPPDSettingValue* value = CreateResolutionValue(pair)) {
                resolutions_.push_back(value);
            }
        }
        return resolutions_;
    }

    std::vector<IPPDSettingValue*> const& GetColorModels() override
    {
        if (!colorModels_.empty()) {
            return colorModels_;
        }
        // Pairs of colour space and bits per component. The set drops pairs repeated across
        // formats and fixes the order, so the result does not depend on the pointer order in which
        // the formats are visited.
        std::set<std::pair<int, int>> models;
        bool color = false;
        bool deep4 = false;
        bool deep3 = false;
        std::set<IRasterFormat*> formats = information_->GetRasterFormats(nullptr);
        for (IRasterFormat* format : formats) {
            // A colour format never adds the (3, 8) pair, even if it also has black; that pair
            // comes only from formats without colour. For example, a colour format with filler, 16
            // bits and 4 components leads to (1, 8), (17, 8) and (17, 16).
            if (format->HasColor()) {
                color = true;
                if (format->HasFiller()) {
                    models.emplace(17, 8);
                }
                models.emplace(1, 8);
                if (format->GetBitsPerComponent() == 16) {
                    deep4 = deep4 || format->GetColorComponents() == 4;
                    deep3 = deep3 || format->GetColorComponents() == 3;
                }
            } else if (format->HasBlack()) {
                models.emplace(3, 8);
            }
            // The formats come with a reference each, which is given up once the format's
            // properties have been read.
            format->Release();
        }
        if (deep4) {
            models.emplace(17, 16);
        }
        if (deep3) {
            models.emplace(1, 16);
        }
        for (auto const& [space, bits] : models) {
            if (IPPDSettingValue* value = CreateColorModelValue(space, bits, 0, AQVString(), AQVString())) {
                colorModels_.push_back(value);
            }
        }
        // The automatic choice has the same space and bits as the plain (1, 8) pair, so in the set
        // the two would merge. It is therefore made separately and put at the front, and only for
        // colour models on a CUPS version up to and including this one.
        if (color && ACUPSEnvironment::Instance().GetCUPSVersion() <= 0x11F) {
            if (IPPDSettingValue* automatic =
                    CreateColorModelValue(1, 8, 0, AQVString("None"), AQVString("Automatic"))) {
                colorModels_.insert(colorModels_.begin(), automatic);
            }
        }
        return colorModels_;
    }

    void GetPresets(std::vector<IPPDAttribute*>& presets) override
    {
        presets.clear();
        AAttribute* list = Find("other-printer-settings PrinterPresets");
        if (list == nullptr) {
            return;
        }
        std::vector<AAttribute*> children;
        list->GetChildrenByOrder(children);
        try {
            for (AAttribute* child : children) {
                AQVString const userText = child->GetChildStringVal(AAttributePath("user-name"));
                AQVString const value = child->GetChildStringVal(AAttributePath("value"));
                // The comment is optional: it is read with an empty default, unlike the user name
                // and the value above.
                AQVString const comment = child->GetChildStringVal(AAttributePath("comment"), AQVString());
                if (IPPDAttribute* preset = IPPDAttribute::Create(AQVString("APPrinterPreset"), child->GetName(),
                                                                  userText, value, kInvocationValue, comment)) {
                    presets.push_back(preset);
                }
            }
        } catch (...) {
            // A preset without its value ends the list unsorted.
            return;
        }
        // Ordered by spec; the stable sort leaves presets with equal specs in database order.
        std::stable_sort(presets.begin(), presets.end(),
                         [](IPPDAttribute* a, IPPDAttribute* b) { return a->GetSpec() < b->GetSpec(); });
    }

    void GetIPPReasons(std::vector<IIPPReason*>& reasons) override
    {
        information_->GetAllStatusReasons(reasons);
        std::vector<IIPPReason*> kept;
        // Only reasons that are not standard are handed on. A dropped reason is released here
        // because the caller will no longer see it; the references of the kept ones pass to the
        // caller.
        for (IIPPReason* reason : reasons) {
            if (reason->IsStandard()) {
                reason->Release();
            } else {
                kept.push_back(reason);
            }
        }
        reasons.swap(kept);
    }

    // Finds how much the page must grow for its image to cover the overspray on both sides, and
    // takes the larger of the two factors so that neither direction falls short. A width of 612
    // becomes 20400 after the division; with an overspray of 102 left and right the factor is
    // 20604 / 20400 = 1.01. The rectangle must have a height and width other than zero, since both
    // are divisors.
    double GetBorderlessScalingFactor(AQVString const& paper, PMRect const& rect) override
    {
        double const height = (rect.bottom - rect.top) / 0.03;
        double const width = (rect.right - rect.left) / 0.03;
        PMRect const overspray = information_->GetOversprayMargins(paper, 4);
        return std::max((height + overspray.top + overspray.bottom) / height,
                        (width + overspray.left + overspray.right) / width);
    }

    void GetCustomPaperSizeLimits(PMRect& limits, PMRect& margins) override
    {
        information_->GetCustomPaperRange(limits, margins);
    }

    void GetPrintQualitiesForPaperType(AQVString const& paperType, std::set<AQVString>& qualities) override
    {
        information_->GetPrintQualitiesForPaperType(paperType, qualities);
    }

    AQVString GetDefaultPrintQualityForPaperType(AQVString const& paperType) override
    {
        std::set<AQVString> qualities;
        GetPrintQualitiesForPaperType(paperType, qualities);
        AAttributePath path("job-template custom PMPaperType");
        path = AAttributePath(path, paperType);
        path = AAttributePath(path, AQVString("print-quality"));
        path = AAttributePath(path, AQVString("Default"));
        AQVString const quality = NodeText(node_->GetRelativeChild(path, true));
        // The database default counts only if the quality is also among those offered for this
        // paper type; otherwise the answer is empty.
        return qualities.count(quality) != 0 ? quality : AQVString();
    }

    void GetMarkers(std::map<AQVString, AQVString>& markers) override
    {
        markers.clear();
        try {
            information_->GetCartridgeColorNames(markers);
        } catch (trvutils::AQVNotFoundException const&) {
            // A model without cartridge colours has no markers.
            markers.clear();
        }
    }

    int GetDefaultInnerDiameter() override { return static_cast<int>(information_->GetDefaultInnerDiameter()); }
    int GetDefaultOuterDiameter() override { return static_cast<int>(information_->GetDefaultOuterDiameter()); }

    void GetDisallowedMediaTypesForPaperSize(AQVString const& paperSize, std::vector<AQVString>& types) override
    {
        // The flag restricts the result to paper types the model itself defines; the qualities
        // below are returned as listed.
        GetDisallowed(paperSize, "disallowed-media-types", true, types);
    }

    void GetDisallowedQualitiesForPaperSize(AQVString const& paperSize, std::vector<AQVString>& qualities) override
    {
        GetDisallowed(paperSize, "disallowed-qualities", false, qualities);
    }

    // Reads the paper types out of the names of the matrix entries. Each name holds one piece per
    // axis, separated by dots, so with the paper type as second axis the index is 1 and
    // "High.Glossy" gives "Glossy". If the matrix has no such axis, the caller's vector is left as
    // it was.
    void GetPaperTypesWithColorSyncProfiles(std::vector<AQVString>& types) override
    {
        AAttribute* matrix =
            node_->GetRelativeChild(AAttributePath("job-settings QVColorSyncProfile matrix-values"), true);
        std::vector<AQVString> const axes = matrix->GetMatrixAxes();
        auto axis = std::find(axes.begin(), axes.end(), AQVString(kQVPaperType));
        if (axis == axes.end()) {
            return;
        }
        auto const index = static_cast<std::size_t>(axis - axes.begin());
        std::vector<AAttribute*> children;
        matrix->GetChildrenByOrder(children);
        std::vector<AQVString> found;
        for (AAttribute* child : children) {
            std::vector<AQVString> pieces;
            child->GetName().ParseDelimitedString(CFSTR("."), pieces);
            // Names with too few pieces are passed over, as are entries marked "_ANY_", which name
            // no particular type. A type found in several entries is listed once for each.
            if (index < pieces.size() && !(pieces[index] == AQVString("_ANY_"))) {
                found.push_back(pieces[index]);
            }
        }
        types.swap(found);
    }

    // Builds a trial job with the given paper type and quality and reads off what the rasterizer
    // would need for it. An empty string means the job could not be made or made valid, or that a
    // library exception occurred; callers cannot tell these apart.
    std::string GetRasterizerOptions(AQVString const& paperType, AQVString const& quality) override
    {
        try {
            AJobSettingsParser parser;
            ASharedObjectPtr<trvutils::IJobSettings> settings(
                parser.CreateJobSettings(*information_, *information_->GetAttributeMgr()), false);
            // The order matters: both choices must be in place before MakeValid checks the job as
            // a whole. The chain stops at the first failure.
            if (!settings || !SelectCode(*settings, kQVPaperType, paperType) ||
                !SelectCode(*settings, kQVPrintQuality, quality) || !settings->MakeValid(true, true, nullptr)) {
                return {};
            }
            // Declared after the settings it is created from, so it is destroyed before them.
            ASharedObjectPtr<IJobSettingsServer> server(IJobSettingsServer::Create(settings.Get()), false);
            if (!server) {
                return {};
            }
            PMResolution const resolution = information_->GetInputResolution(server.Get());
            // The casts drop any fraction, so 600.0 by 1200.0 becomes "Resolution=600x1200dpi".
            std::string options = "Resolution=" + std::to_string(static_cast<int>(resolution.hRes)) + "x" +
                std::to_string(static_cast<int>(resolution.vRes)) + "dpi";
            // A profile ID is added only outside the generic RGB mode, and only if the job has a
            // qualifier; an empty one would leave an option without a value.
            if (!(server->GetAMCColorModeType() == AQVString("genericRGB"))) {
                std::string const qualifier = trvutils::UTF8Text(server->GetColorSyncProfileQualifier());
                if (!qualifier.empty()) {
                    options += " TRVICCProfileId2=" + qualifier;
                }
            }
            return options;
        } catch (trvutils::AQVException const&) {
            return {};
        }
    }

    IPrinterStatus* GetPrinterStatus() override
    {
        if (status_ != nullptr) {
            return status_;
        }
        if (information_ == nullptr) {
            throw trvutils::AQVBadParameterException("No printer information for the printer status");
        }
        status_ = IPrinterStatus::Create(information_);
        if (status_ == nullptr) {
            throw trvutils::AQVInternalException("Failed to create the printer status");
        }
        // Opened once and kept in the member, since the opening below only borrows the descriptor.
        // O_CLOEXEC keeps it from leaking into programs this process starts.
        if (nullOutput_ < 0) {
            nullOutput_ = open("/dev/null", O_WRONLY | O_CLOEXEC);
        }
        PrinterOpening opening;
        opening.model = information_->GetModel();
        opening.deviceURI = deviceURI_;
        opening.bundle = trvutils::ABundle::MainBundle();
        opening.outputFd = nullOutput_;
        bool made = false;
        try {
            made = OpenPrinter(*information_, *status_, opening, connection_);
        } catch (trvutils::AQVException const& e) {
            // With a connection already stored, the failure came after connecting and the original
            // exception type is kept for the caller. Without one, it is rethrown as a failure to
            // connect, carrying the original message.
            if (connection_ != nullptr) {
                throw;
            }
            throw trvutils::AQVInternalException(
                (std::string("Failed to create the printer connection: ") + e.GetMessage()).c_str());
        }
        if (!made) {
            throw trvutils::AQVInternalException("Failed to create the printer connection");
        }
        return status_;
    }

    // Whether the model says it can optimise its output (nothing asks yet).
    virtual bool SupportsOptimization() { return Find("other-printer-settings supports-optimization") != nullptr; }

private:
    // Looks below the model's node and returns null for a missing entry. Callers must test the
    // result or hand it to a helper that accepts null, such as NodeText or ChildNamesInOrder.
    AAttribute* Find(char const* path) { return node_->GetRelativeChildNoThrow(AAttributePath(path), true); }

    // Appends without clearing, so callers clear first. A null node adds nothing, which lets
    // lookups be passed in unchecked.
    static void ChildNamesInOrder(AAttribute* node, std::vector<AQVString>& names)
    {
        if (node == nullptr) {
            return;
        }
        std::vector<AAttribute*> children;
        node->GetChildrenByOrder(children);
        for (AAttribute* child : children) {
            names.push_back(child->GetName());
        }
    }

    // Shared by the attributes, options and constraints queries. When the model has no such list
    // it returns false and the caller's entries stay untouched; a list without children gives true
    // and no entries.
    bool GetList(char const* name, EntryList& entries)
    {
        AAttribute* list =
            node_->GetRelativeChildNoThrow(AAttributePath(AAttributePath(kPPDPath), AQVString(name)), true);
        if (list == nullptr) {
            return false;
        }
        entries.clear();
        std::vector<AAttribute*> children;
        list->GetChildrenByOrder(children);
        for (AAttribute* child : children) {
            std::unique_ptr<ADictionary> entry(child->CopyToDictionary());
            // The copied dictionary holds the node's content but its name is added here, so that
            // an entry can still be identified once it is separated from the tree.
            entry->SetData(AQVString("code-name"), child->GetName());
            entries.push_back(*entry);
        }
        return true;
    }

    // Walks list, group and member, and takes the resolution from each member's "to-renderer"
    // node; members without one are skipped. Failures to read a number are not handled here but
    // end the collection in GetResolutions.
    static void CollectResolutions(AAttribute* list, std::set<PMResolution, ResolutionLess>& pairs)
    {
        if (list == nullptr) {
            return;
        }
        unsigned long const count = list->GetNumChildren(true);
        for (unsigned long i = 0; i < count; ++i) {
            AAttribute* group = list->GetIndexedChild(i, true);
            unsigned long const members = group->GetNumChildren(true);
            for (unsigned long j = 0; j < members; ++j) {
                AAttribute* renderer =
                    group->GetIndexedChild(j, true)->GetNamedChildNoThrow(AQVString("to-renderer"), true);
                if (renderer == nullptr) {
                    continue;
                }
                // The higher of the RGB and K values is used, separately for each direction. RGB
                // at 600x600 with K at 1200x600 gives 1200x600.
                double const horizontal =
                    static_cast<double>(std::max(renderer->GetIntegerValForChild(AAttributePath("horizontal-res-RGB")),
                                                 renderer->GetIntegerValForChild(AAttributePath("horizontal-res-K"))));
                double const vertical =
                    static_cast<double>(std::max(renderer->GetIntegerValForChild(AAttributePath("vertical-res-RGB")),
                                                 renderer->GetIntegerValForChild(AAttributePath("vertical-res-K"))));
                pairs.insert(PMResolution{horizontal, vertical});
            }
        }
    }

    // Adds one placeholder profile for every custom slot the model allows. With a FirstID of 100
    // and 3 slots these are "Custom 0" with ID 100 up to "Custom 2" with ID 102. Without the
    // "MaxProfilesAllowed" key there are no slots.
    void AppendCustomProfileSlots()
    {
        ADictionary settings;
        information_->GetCustomColorSyncProfileSettings(true, settings);
        if (!settings.ContainsKey(AQVString("MaxProfilesAllowed"))) {
            return;
        }
        int count = 0;
        int firstID = 0;
        AQVString url;
        // Each value is read under its own handler, so one that cannot be read falls back to its
        // default without losing the others. A count of 0 makes the loop below do nothing.
        try {
            settings.GetData(AQVString("MaxProfilesAllowed"), &count);
        } catch (...) {
            count = 0;
        }
        try {
            settings.GetData(AQVString("FirstID"), &firstID);
        } catch (...) {
            firstID = 0;
        }
        try {
            settings.GetData(AQVString("Profile-URL"), &url);
        } catch (...) {
            url = AQVString();
        }
        ASharedObjectPtr<trvutils::ICupsIccProfileSpecifierFactory> codec(
            trvutils::ICupsIccProfileSpecifierFactory::CreateFactoryV2(), false);
        if (codec.Get() == nullptr) {
            return;
        }
        for (int i = 0; i < count; ++i) {
            std::int64_t const id = static_cast<std::int64_t>(firstID) + i;
            ASharedObjectPtr<trvutils::ICupsIccProfileSpecifier> qualifier(codec->CreateSpecifier(id), false);
            // A slot without a specifier is left out, and the later ones keep their numbers,
            // because both name and ID come from the loop index.
            if (qualifier.Get() == nullptr) {
                continue;
            }
            ADictionary attributes;
            attributes.SetData(AQVString("UserName"), AQVString(("Custom " + std::to_string(i)).c_str()));
            attributes.SetData(AQVString("ID"), static_cast<int>(id));
            attributes.SetData(AQVString("URL"), url);
            attributes.SetData(AQVString("CodeName"), qualifier->GetQualifier());
            trvutils::ISettingValue* profile =
                trvutils::SettingValueFactory::CreateColorSyncProfileWithAttributes(attributes);
            if (profile == nullptr) {
                continue;
            }
            IPPDSettingValue* wrapped = CreateICCProfileValue(profile);
            // As in the applier above, the factory's reference is dropped even if no wrapper was
            // made.
            profile->Release();
            if (wrapped != nullptr) {
                profiles_.push_back(wrapped);
            }
        }
    }

    void GetDisallowed(AQVString const& paperSize, char const* listName, bool knownTypesOnly,
                       std::vector<AQVString>& names)
    {
        // An empty paper size returns before the clear, so the caller's list is left as it was.
        // For any other size the old content is dropped, even if nothing is found.
        if (paperSize.IsEmpty()) {
            return;
        }
        names.clear();
        try {
            AAttribute* paper = node_->GetRelativeChild(AAttributePath("job-template custom PMPaperInfo"), true)
                                    ->GetNamedChild(paperSize, true);
            AAttribute* list = paper->GetNamedChildNoThrow(AQVString(listName), true);
            if (list == nullptr) {
                return;
            }
            std::vector<AQVString> children;
            list->GetChildNames(children);
            AAttribute* types = knownTypesOnly
                ? node_->GetRelativeChild(AAttributePath("job-template custom PMPaperType"), true)
                : nullptr;
            for (AQVString const& name : children) {
                // A null types node means no filter, so every listed name is taken. Otherwise a
                // name must also exist under "PMPaperType", which drops media types this model
                // does not define.
                if (types == nullptr || types->GetNamedChildNoThrow(name, true) != nullptr) {
                    names.push_back(name);
                }
            }
        } catch (...) {
            // What was found so far stays.
        }
    }

    // Set by the constructor, which throws if there is none, and released in the destructor.
    IPrinterInformation* information_ = nullptr;
    // Not released by this class, which treats it as borrowed from the attribute manager; the
    // manager's tree must therefore outlive this object.
    AAttribute* node_ = nullptr;
    std::vector<IPPDSettingValue*> resolutions_;
    std::vector<IPPDSettingValue*> colorModels_;
    std::vector<IPPDSettingValue*> profiles_;
    // Null until GetPrinterStatus opens the printer; the destructor closes and releases it only if
    // it was set.
    IIOConnection* connection_ = nullptr;
    IPrinterStatus* status_ = nullptr;
    AQVString deviceURI_;
    int nullOutput_ = -1;
};

}  // namespace

IPPDPrinterInfo* IPPDPrinterInfo::Create(AQVString const& model, IAttributeMgr* manager,
                                         AQVString const& deviceURI) noexcept
{
    // The constructor uses the manager without checking it, so a null one is turned away here and
    // the caller gets null.
    if (manager == nullptr) {
        return nullptr;
    }
    return ASharedObject<APPDPrinterInfo>::Create(model, manager, deviceURI);
}

}  // namespace PPDGeneration

// The older printer information over the newer one of the same model: the
// model's node comes from the newer object, the older queries read below it.
#include <legacyprinterinfo/IPrinterInformation.h>
#include <legacyprinterinfo/PrinterInfoDefs.h>

#include <legacyutility/SettingValueTraits.h>

#include <printerdb/AAttribute.h>
#include <printerdb/AAttributePath.h>
#include <printerdb/AAttributeValueDecoder.h>
#include <printerdb/IAttributeMgr.h>
#include <printerinfo/IPrinterInformation.h>

#include <jobsettings/SettingValueFactory.h>
#include <trvutils/ASharedObject.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace classic {

using namespace PrinterInfoDefs;
using trvutils::SettingValueFactory;

// Inside this namespace the plain name IPrinterInformation means the older interface. The newer
// one of the same name has to be written with a leading "::" everywhere below.
IPrinterInformation::~IPrinterInformation() = default;
APrinterInformation::~APrinterInformation() = default;

namespace {

// Compares without options, just as AQVStringLess does, so equality here agrees with the order of
// the attribute tables. Upper and lower case differ.
bool Same(AQVString const& a, AQVString const& b)
{
    return a.Compare(b, 0) == kCFCompareEqualTo;
}

// Built on the first call and kept, so comparing every child of a list does not create the string
// again.
AQVString const& DefaultTag()
{
    static AQVString const tag(kDefaultTagAttr);
    return tag;
}

// The value children of a list node in description order ("Default" left out).
std::vector<AAttribute*> Entries(AAttribute* list)
{
    // Null children and the "Default" child are left out, so positions in the result can differ
    // from the child indexes: the children Default, A, B give A at 0 and B at 1. The pointers
    // still belong to the description.
    std::vector<AAttribute*> entries;
    unsigned long const count = list->GetNumChildren(true);
    for (unsigned long i = 0; i < count; ++i) {
        AAttribute* const child = list->GetIndexedChild(i, true);
        if (child != nullptr && !Same(child->GetName(), DefaultTag()))
            entries.push_back(child);
    }
    return entries;
}

// Goes through Entries, so a "Default" child is not returned as a name.
std::vector<AQVString> ChildNames(AAttribute* node)
{
    std::vector<AQVString> names;
    for (AAttribute* child : Entries(node))
        names.push_back(child->GetName());
    return names;
}

// Holds the newer object for the model and reads nearly everything from its printer node on
// demand, without caching. The node is found once, in the constructor, and is borrowed from the
// newer object. The newer object must therefore live as long as this one.
class APrinterInformationImpl : public APrinterInformation {
public:
    APrinterInformationImpl(AQVString const& model, IAttributeMgr* database) : model_(model), database_(database)
    {
        newer_.Reset(::IPrinterInformation::Create(model, database), false);
        // Either failure leaves the constructor by an exception, so no half-built object exists
        // and the methods can use newer_ and node_ without testing them for null.
        if (!newer_)
            throw AQVNotFoundException("Printer information not found in ACRPrinterInformation::Create", 0, nullptr);
        node_ = newer_->GetPrinterNode();
        if (node_ == nullptr)
            throw AQVNotFoundException("Printer root tag is not found.", 0, nullptr);
    }

    // Kind and version do not come from the description. They are empty and 0 until the setters
    // are called.
    AQVString GetPrinterKind() const override { return kind_; }
    void SetPrinterKind(AQVString const& kind) override { kind_ = kind; }
    std::uint32_t GetVersion() const override { return version_; }
    void SetVersion(std::uint32_t version) override { version_ = version; }
    // Returns the name given to the constructor, not one read from the node.
    AQVString GetModelName() const override { return model_; }
    AAttribute* GetModelAttribute() override { return node_; }
    IAttributeMgr* GetDatabase() override { return database_; }
    ::IPrinterInformation* GetEngineInformation() override { return newer_.Get(); }
    AttributeTable GetPDEs() override { return Table(kPDEsAttr); }
    AttributeTable GetPrinterTicketStd() override { return Table(kPrinterTicketStdAttr); }

    bool SupportsColor() override { return Flag(kSupportsColorAttr); }
    bool SupportsBrightness() override { return Flag(kSupportsBrightness); }
    bool SupportsSaturation() override { return Flag(kSupportsSaturation); }
    bool SupportsColorTone() override { return Flag(kSupportsColorTone); }
    bool SupportsAutoDuplex() override { return Flag(kSupportsAutoDuplex); }
    bool ShipsWithAutoDuplexer() override { return Flag(kShipsWithAutoDuplexer); }
    bool SupportsAutoCutter() override { return Flag(kSupportsAutoCutter); }
    bool SupportsPenConfigUI() override { return Flag(kSupportsPenConfigUI); }
    bool IsReversePageOrderDefault() override { return Flag(kReversePageOrderDefault); }
    // This and the next two ask whether the node exists and ignore its value, unlike the flags
    // above, which need a value of true.
    bool SupportsOptimization() override { return Has(kSupportsOptimization); }
    bool HasDuplexerCustomPaperInfo() override { return Has(kDuplexerCustomPaperInfoAttr); }
    bool DontValidateCustomPaperSize() override { return Has(kDontValidateCustomPaperSizeAttr); }
    // Looks for the custom paper node below the given source, the same path that CustomPaperInfo
    // follows. A caller can ask here first, before asking for the range or the margins.
    bool SupportsCustomPaperSize(AQVString const& paperSource) override
    {
        AAttributePath path(kMediaSrcAttr);
        path.AddPathComponent(paperSource);
        path.AddPathComponent(AQVString(kCustomPaperInfoAttr));
        return node_->RelativeChildExists(path, true);
    }

    AValueList<APaperSizeUnique> GetPaperSizes() override { return Descriptions<APaperSizeUnique>(kMediaSizeAttr); }
    AValueList<APaperTypeUnique> GetPaperTypes() override { return Descriptions<APaperTypeUnique>(kMediaTypeAttr); }
    AValueList<APaperSourceUnique> GetPaperSources() override
    {
        AValueList<APaperSourceUnique> sources = Descriptions<APaperSourceUnique>(kMediaSrcAttr);
        AAttribute* const node = node_->GetRelativeChild(AAttributePath(kMediaSrcAttr), true);
        // Taken by reference because the installation flags are written into the values that are
        // returned.
        for (APaperSourceUnique& source : sources.values) {
            // The entry is looked up again by code name, because the list of values does not keep
            // its nodes. A source without a matching entry keeps the installation state it already
            // has.
            AAttribute* const entry = node->GetNamedChildNoThrow(source.GetCodeName(), true);
            if (entry != nullptr)
                source.SetInstallation(ChildFlag(*entry, kInstallableAttr), ChildFlag(*entry, kShipsWithAttr));
        }
        return sources;
    }
    AValueList<AEnumeratedValueType<PrintQualityMode>> GetPrintQualities() override
    {
        return Enumerated<PrintQualityMode>(kPrintQualitiesAttr);
    }
    AValueList<AEnumeratedValueType<ColorOptions>> GetColorModes() override
    {
        return Enumerated<ColorOptions>(kColorModeAttr);
    }
    AValueList<AEnumeratedValueType<InstalledPensType>> GetPenConfigurations() override
    {
        return Enumerated<InstalledPensType>(kPenConfigurationsAttr);
    }

    // Collects from two places: the profiles listed in the printer ticket, then numbered custom
    // ones generated from a single node. Either node may be missing, and with neither the set is
    // empty. Profiles that compare as equal are kept once, the first one inserted.
    AColorSyncProfileSet GetColorSyncProfiles() override
    {
        AColorSyncProfileSet profiles;
        if (AAttribute* const lists = node_->GetRelativeChildNoThrow(AAttributePath(kColorSyncProfileListAttr), true)) {
            for (AAttribute* list : Entries(lists)) {
                for (AAttribute* entry : Entries(list)) {
                    AAttributeValueDecoder decoder(entry, 0);
                    ASharedObjectPtr<ISettingValue> value(
                        SettingValueFactory::CreateFromDecoder(SettingValueFactory::GetColorSyncProfileClassName(),
                                                               &decoder),
                        false);
                    // A listed profile is skipped if no value could be made from it, or if it has
                    // the IsCustom attribute and that is true. The custom ones come from the part
                    // below instead. A profile without the attribute is kept.
                    bool custom = false;
                    if (!value || (value->GetBoolAttribute(AQVString("IsCustom"), custom) && custom))
                        continue;
                    profiles.insert(AColorSyncProfileUnique(value.Get()));
                }
            }
        }
        if (AAttribute* const custom =
                node_->GetRelativeChildNoThrow(AAttributePath(kCustomColorSyncProfilesAttr), true)) {
            std::int64_t const count = custom->GetIntegerValForChild(AAttributePath("MaxProfilesAllowed"));
            std::int64_t const first = custom->GetIntegerValForChild(AAttributePath("FirstID"));
            AQVString const url = custom->GetChildStringVal(AAttributePath("Profile-URL"));
            // A count of 0 or less gives no profiles, and a larger one stops at
            // kMaxCustomProfiles, so a wrong number in the description cannot make this loop run
            // on.
            for (std::int64_t i = 0; i < count && i < kMaxCustomProfiles; ++i) {
                // The longest name is "Custom Profile 1024", which takes 20 characters with its
                // final NUL.
                char name[48];
                // Names count from 1 while the IDs start at FirstID. With FirstID 100 and a count
                // of 3, "Custom Profile 1" gets ID 100 and "Custom Profile 3" gets ID 102.
                std::snprintf(name, sizeof name, "Custom Profile %lld", static_cast<long long>(i + 1));
                trvutils::ADictionary attributes;
                attributes.SetData(AQVString("CodeName"), AQVString(name));
                attributes.SetData(AQVString("UserName"), AQVString(name));
                attributes.SetData(AQVString("ID"), static_cast<long long>(first + i));
                // All the generated profiles share this one URL, so they differ in name and ID.
                attributes.SetData(AQVString("URL"), url);
                // Marks the generated profiles with the same attribute that the loop above uses to
                // leave listed ones out.
                attributes.SetData(AQVString("IsCustom"), true);
                ASharedObjectPtr<ISettingValue> value(
                    SettingValueFactory::CreateColorSyncProfileWithAttributes(attributes), false);
                if (value)
                    profiles.insert(AColorSyncProfileUnique(value.Get()));
            }
        }
        return profiles;
    }

    // The result is not a rectangle on the page but two limits packed into one: top and left hold
    // the minimum length and width, bottom and right the maximum length and width.
    PMRect GetCustomPaperRange(AQVString const& paperSource, PMResolution const& resolution) override
    {
        // Stands outside the try blocks, so an exception from looking up the paper source reaches
        // the caller instead of turning into the starting range.
        AAttribute* const info = CustomPaperInfo(paperSource);
        // The widest range is the start, so a limit that cannot be read restricts nothing.
        PMRect range = {0, 0, 4294967295.0, 4294967295.0};
        auto const group = [&](char const* name, double& length, double& width) {
            try {
                AAttribute* const limits = info->GetNamedChild(AQVString(name), true);
                // Length is read before width. If the width fails, the length just stored stays
                // and the width keeps its starting value.
                length = Scaled(limits, kPaperLengthAttr, resolution.vRes);
                width = Scaled(limits, kPaperWidthAttr, resolution.hRes);
            } catch (std::exception const&) {
                // the group stops at its first failure; the rest keep their start
            }
        };
        // Each group has its own try, so a failing minimum does not keep the maximum from being
        // read.
        group(kCustomPaperMinimumAttr, range.top, range.left);
        group(kCustomPaperMaximumAttr, range.bottom, range.right);
        return range;
    }

    PMRect GetCustomPaperMargins(AQVString const& paperSource, PMRect const& paperSize,
                                 PMResolution const& resolution) override
    {
        AAttribute* const info = CustomPaperInfo(paperSource);
        PMRect margins = {0, 0, 0, 0};
        try {
            // The four edges are read in the order top, left, bottom, right, and the first failure
            // ends the reading. If the bottom margin is missing, top and left keep their values
            // while bottom and right stay 0.
            AAttribute* const node = info->GetNamedChild(AQVString(kMarginInfoAttr), true);
            margins.top = Scaled(node, kTopMarginAttr, resolution.vRes);
            margins.left = Scaled(node, kLeftMarginAttr, resolution.hRes);
            margins.bottom = Scaled(node, kBottomMarginAttr, resolution.vRes);
            margins.right = Scaled(node, kRightMarginAttr, resolution.hRes);
        } catch (std::exception const&) {
            // the edges not read stay at 0
        }
        if (AAttribute* const swathNode =
                node_->GetRelativeChildNoThrow(AAttributePath(kMaxPrintSwathWidthAttr), true)) {
            // Brings the swath width into the units of the horizontal resolution, so it can be
            // compared with the printable width. 19200 at a resolution of 72 gives 576.
            double const swath = static_cast<double>(swathNode->GetValue(true).GetInteger()) * resolution.hRes / 2400.0;
            // The paper size is used unscaled, so it must already be in the units of the given
            // resolution. A width of 612 with margins of 9 on both sides leaves 594.
            double const printable = (paperSize.right - paperSize.left) - margins.left - margins.right;
            if (swath < printable)
                margins.left = margins.right = (printable - swath) / 2.0;
        }
        return margins;
    }

    PMRect GetOverspraySize(AQVString const& paperSize, int) override
    {
        AAttributePath path(kMediaSizeAttr);
        path.AddPathComponent(paperSize);
        path.AddPathComponent(AQVString(kOversprayAttr));
        AAttribute* const node = node_->GetRelativeChild(path, true);
        // The values are passed on as they stand in the description, with no scaling, unlike the
        // custom paper queries. The order follows the fields of PMRect: top, left, bottom, right.
        return PMRect{static_cast<double>(node->GetIntegerValForChild(AAttributePath("top"))),
                      static_cast<double>(node->GetIntegerValForChild(AAttributePath("left"))),
                      static_cast<double>(node->GetIntegerValForChild(AAttributePath("bottom"))),
                      static_cast<double>(node->GetIntegerValForChild(AAttributePath("right")))};
    }

    // Turns a ticket number into the text the description pairs with it for one setting. The
    // records are searched in order and the first match wins, so a later record with the same
    // number has no effect.
    AQVString GetTicketMapping(std::int32_t ticketValue, AQVString const& settingCodeName) override
    {
        AAttributePath path(kMarvishSettingsAttr);
        path.AddPathComponent(settingCodeName);
        if (AAttribute* const mappings = node_->GetRelativeChildNoThrow(path, true)) {
            // Walks the children directly instead of through Entries, so here a null or childless
            // record has to be skipped by hand.
            unsigned long const count = mappings->GetNumChildren(true);
            for (unsigned long i = 0; i < count; ++i) {
                AAttribute* const entry = mappings->GetIndexedChild(i, true);
                if (entry == nullptr || entry->GetNumChildren(true) == 0)
                    continue;  // an empty record
                AAttribute* const marvish = entry->GetNamedChildNoThrow(AQVString(kMarvishAttr), true);
                // A record without the number is passed over like one with another number, and the
                // search goes on.
                if (marvish == nullptr || marvish->GetValue(true).GetInteger() != ticketValue)
                    continue;
                return entry->GetNamedChild(AQVString(kTamselAttr), true)->GetValue(true).GetString();
            }
        }
        // Reached both when the setting has no mappings at all and when none of its records
        // matches, so a caller cannot tell the two cases apart.
        throw AQVNotFoundException("Mapping not found in APrinterInformation::GetTicketMapping", 0, nullptr);
    }

    void GetDisallowedPaperTypeList(AQVString const& paperSize, std::vector<AQVString>& names) override
    {
        // Cleared before the check of the code name, so the caller's list is empty even when the
        // exception is thrown.
        names.clear();
        if (paperSize.IsEmpty())
            throw AQVBadParameterException("Empty codename passed to APrinterInformation::GetDisallowedPaperTypeList",
                                           0, nullptr);
        // A size without this node is taken to have no disallowed paper types, and the list stays
        // empty.
        if (AAttribute* const node = SizeChild(paperSize, kDisallowedMediaTypesAttr))
            names = ChildNames(node);
    }

    void GetDisallowedQualitiesForPaperSize(AQVString const& paperSize, std::vector<AQVString>& names) override
    {
        if (paperSize.IsEmpty())
            throw AQVBadParameterException(
                "Empty codename passed to APrinterInformation::GetDisallowedQualitiesForPaperSize", 0, nullptr);
        // Exceptions from reading the description end in an empty list. The test for an empty code
        // name stands before the try, so that exception does reach the caller.
        try {
            if (AAttribute* const node = SizeChild(paperSize, kDisallowedQualitiesAttr))
                names = ChildNames(node);
        } catch (std::exception const&) {
            names.clear();
        }
    }

    // The paper type lists just the names of its qualities, so each name is looked up among the
    // model's qualities to get the full value. The result follows the order of the paper type's
    // list, and a name listed twice appears twice.
    std::vector<AEnumeratedValueType<PrintQualityMode>>
    GetPrintQualitiesForPaperType(AQVString const& paperType) override
    {
        AAttributePath path(kMediaTypeAttr);
        path.AddPathComponent(paperType);
        path.AddPathComponent(AQVString(kPaperTypeQualitiesAttr));
        AAttribute* const listed = node_->GetRelativeChild(path, true);
        AValueList<AEnumeratedValueType<PrintQualityMode>> const model = GetPrintQualities();
        std::vector<AEnumeratedValueType<PrintQualityMode>> qualities;
        for (AQVString const& name : ChildNames(listed)) {
            auto const found = std::find_if(model.values.begin(), model.values.end(),
                                            [&](auto const& quality) { return Same(quality.GetCodeName(), name); });
            // One unknown name fails the whole call. No shortened list is returned, so a mismatch
            // between the two lists in the description does not go unnoticed.
            if (found == model.values.end())
                throw AQVNotFoundException("Invalid print quality found in a paper type's list of supported "
                                           "qualities in APrinterInformation::GetPrintQualitiesForPaperType",
                                           0, nullptr);
            qualities.push_back(*found);
        }
        return qualities;
    }

    long Retain() override { return ++count_; }
    long Release() override
    {
        // The count is copied to a local because the object, and count_ with it, is gone after the
        // delete. Nothing after that point may touch a member. Deleting here also requires that
        // the object was made with new, as Create does.
        long const left = --count_;
        if (left == 0)
            delete this;
        return left;
    }

private:
    // Bounds the custom profiles a description can ask for.
    static constexpr std::int64_t kMaxCustomProfiles = 1024;

    // A missing node means false. A node that is there but not boolean is not treated as false:
    // the error from GetBoolean goes on to the caller.
    bool Flag(char const* path)
    {
        AAttribute* const node = node_->GetRelativeChildNoThrow(AAttributePath(path), true);
        return node != nullptr && node->GetValue(true).GetBoolean();
    }

    bool Has(char const* path) { return node_->RelativeChildExists(AAttributePath(path), true); }

    // Works like Flag, but takes one child name directly below the given entry instead of a path
    // below the model's node.
    static bool ChildFlag(AAttribute& entry, char const* name)
    {
        AAttribute* const child = entry.GetNamedChildNoThrow(AQVString(name), true);
        return child != nullptr && child->GetValue(true).GetBoolean();
    }

    // A missing node gives an empty table. The entries come out sorted by name, not in description
    // order, and if a name occurs twice the first value stays, since emplace does not overwrite.
    AttributeTable Table(char const* path)
    {
        AttributeTable table;
        if (AAttribute* const node = node_->GetRelativeChildNoThrow(AAttributePath(path), true))
            for (AAttribute* child : Entries(node))
                table.emplace(child->GetName(), child->GetValue(true));
        return table;
    }

    // The result is used without a null test by both callers, unlike that of SizeChild.
    AAttribute* CustomPaperInfo(AQVString const& paperSource)
    {
        AAttributePath path(kMediaSrcAttr);
        path.AddPathComponent(paperSource);
        path.AddPathComponent(AQVString(kCustomPaperInfoAttr));
        return node_->GetRelativeChild(path, true);
    }

    // Returns null when the size or the child is missing, so the callers have to test the result.
    AAttribute* SizeChild(AQVString const& paperSize, char const* child)
    {
        AAttributePath path(kMediaSizeAttr);
        path.AddPathComponent(paperSize);
        path.AddPathComponent(AQVString(child));
        return node_->GetRelativeChildNoThrow(path, true);
    }

    // Converts 1/2400 inch into units of the resolution: 20400 at 72 gives 612, and at 300 gives
    // 2550. The conversion to double comes before the division, so fractions survive: 50 at 72
    // gives 1.5.
    static double Scaled(AAttribute* node, char const* name, double resolution)
    {
        return static_cast<double>(node->GetIntegerValForChild(AAttributePath(name))) * resolution / 2400.0;
    }

    template <class T>
    AValueList<T> Descriptions(char const* path)
    {
        AValueList<T> list;
        AAttribute* const node = node_->GetRelativeChild(AAttributePath(path), true);
        std::vector<AAttribute*> const entries = Entries(node);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            T value;
            // The index is the position among the entries without "Default", so it matches the
            // value's place in the returned list.
            SettingValueTraits<T>::FromAttribute(value, *entries[i], static_cast<std::uint32_t>(i));
            list.values.push_back(value);
        }
        // Has to follow the loop, because the default is chosen from the values already collected.
        PickDefault(node, list);
        return list;
    }

    template <class E>
    AValueList<AEnumeratedValueType<E>> Enumerated(char const* path)
    {
        AValueList<AEnumeratedValueType<E>> list;
        AAttribute* const node = node_->GetRelativeChild(AAttributePath(path), true);
        std::vector<AAttribute*> const entries = Entries(node);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            AEnumeratedValueType<E> value;
            // The same steps as in Descriptions. The separate template lets callers name the bare
            // enumeration while the list holds the wrapped values.
            SettingValueTraits<AEnumeratedValueType<E>>::FromAttribute(value, *entries[i],
                                                                       static_cast<std::uint32_t>(i));
            list.values.push_back(value);
        }
        PickDefault(node, list);
        return list;
    }

    template <class T>
    static void PickDefault(AAttribute* node, AValueList<T>& list)
    {
        // A list without a "Default" child gives an empty name here instead of an exception.
        AQVString const name = node->GetChildStringVal(AAttributePath(kDefaultTagAttr), AQVString());
        // The first value whose code name equals the default name is copied. If there is none,
        // defaultValue stays as it was constructed, which callers must be ready for.
        for (T const& value : list.values)
            if (Same(value.GetCodeName(), name)) {
                list.defaultValue = value;
                return;
            }
    }

    AQVString const model_;
    IAttributeMgr* const database_;
    // Keeps alive the object that node_ points into, so it must not be reset while this object is
    // in use.
    ASharedObjectPtr<::IPrinterInformation> newer_;
    AAttribute* node_ = nullptr;
    AQVString kind_;
    std::uint32_t version_ = 0;
    // Starts at 1 for the caller of Create, who gives that reference back with Release.
    long count_ = 1;
};

}  // namespace

APrinterInformation* ACRPrinterInformation::Create(AQVString const& model, IAttributeMgr* database, AJobSettings*)
{
    // Tested before anything is built, so a missing database is reported as a bad parameter and
    // not as a model that was not found.
    if (database == nullptr)
        throw AQVBadParameterException("No database passed to ACRPrinterInformation::Create", 0, nullptr);
    return new APrinterInformationImpl(model, database);
}

AQVString PrinterInfoXMLUtility::MakeDefaultModelName(AAttribute* node)
{
    AQVString name = node->GetName();
    // The change is made to the local string, so the node keeps its name. "Model_A_2" becomes
    // "Model A 2".
    name.FindAndReplace(AQVString("_"), AQVString(" "), 0, true, false);
    return name;
}

}  // namespace classic

// Cartridges, pens, dyes and pen configurations of the model.
#include <printerinfo/APrinterInformation.h>

#include <printerinfo/StatusVocabulary.h>

#include <io/IPen.h>
#include <io/IPensConfig.h>

#include <printerdb/AAttribute.h>

#include <trvutils/AQVException.h>

#include <algorithm>
#include <cwctype>

using trvutils::AQVString;

namespace {

char const* const kSupported = "other-printer-settings supported-cartridges";
char const* const kPenConfigurations = "job-template custom QVPenConfigurations";

// Builds a string from a node's own text. The length is passed in UTF-16 units, and the cast only
// bridges char16_t and the unsigned short the string class takes.
AQVString TextOf(AAttribute* node)
{
    std::u16string units = node->GetTextUnits();
    return AQVString(reinterpret_cast<unsigned short const*>(units.data()), units.size(),
                     trvutils::kQVStringCategoryImmutable);
}

// The leading decimal digits of a text, 0 when there are none.
std::int64_t LeadingInteger(AQVString const& text)
{
    std::int64_t value = 0;
    for (unsigned long long i = 0; i < text.GetLength(); ++i) {
        unsigned short const unit = text[i];
        if (unit < '0' || unit > '9')
            break;
        value = value * 10 + (unit - '0');
        // Stopping once the value has passed INT32_MAX keeps the 64-bit sum from overflowing on a
        // long run of digits. The result can therefore lie above INT32_MAX, but not above
        // 21474836479. For "12a" the loop ends at the letter and gives 12.
        if (value > INT32_MAX)
            break;
    }
    return value;
}

}  // namespace

// Replaces the caller's set with the cartridge types named below the supported-cartridges entry. A
// missing entry and an empty one differ: the first gives the fallback types, the second an empty
// set.
void APrinterInformation::GetSupportedCartridgeTypes(std::set<int>& types)
{
    types.clear();
    AAttribute* supported = FindNode(kSupported);
    if (supported == nullptr) {
        // A model that doesn't describe its cartridges counts as taking types 1, 2 and 3.
        types = {1, 2, 3};
        return;
    }
    std::vector<AQVString> names;
    supported->GetChildNames(names);
    for (AQVString const& name : names)
        types.insert(TagNameToCartridgeType(name));
}

// Adds the ink colors listed for one cartridge type. The set isn't cleared here, so colors the
// caller already holds stay in it.
void APrinterInformation::GetSupportedCartridgeColors(int type, std::set<int>& colors)
{
    AAttribute* supported = FindNode(kSupported);
    if (supported == nullptr) {
        // Without a description no color is ruled out: the numbers 0 to 22 all go in, whatever the
        // type.
        for (int color = 0; color < 23; ++color)
            colors.insert(color);
        return;
    }
    std::vector<AQVString> names;
    supported->GetNamedChild(CartridgeTypeToTagName(type), true)->GetChildNames(names);
    for (AQVString const& name : names)
        colors.insert(TagNameToInkColorType(name));
}

// Collects the type and color pairs the model refuses, in the order of the description. A model
// without the list gives an empty result.
std::list<UnsupportedCartridge> APrinterInformation::GetUnsupportedCartridges()
{
    std::list<UnsupportedCartridge> result;
    AAttribute* list = FindNode("other-printer-settings unsupported-cartridges");
    if (list == nullptr)
        return result;
    std::vector<AAttribute*> children;
    list->GetChildrenByOrder(children);
    for (AAttribute* child : children) {
        // The color is what makes an entry usable, so one without it is skipped, while a missing
        // type is kept as type 0.
        AAttribute* color = child->GetNamedChildNoThrow("color", true);
        if (color == nullptr)
            continue;
        AAttribute* type = child->GetNamedChildNoThrow("type", true);
        result.push_back(
            {type != nullptr ? TagNameToCartridgeType(TextOf(type)) : 0, TagNameToInkColorType(TextOf(color))});
    }
    return result;
}

// Maps each color's code name to its user name, limited to the colors that some supported
// cartridge type lists. The map is replaced, not extended.
void APrinterInformation::GetCartridgeColorNames(std::map<AQVString, AQVString>& names)
{
    // The colors of all cartridge types are merged into one set, since the filter below asks only
    // whether a color occurs at all.
    NameSet supportedColors;
    if (AAttribute* supported = FindNode(kSupported)) {
        std::vector<AAttribute*> types;
        supported->GetChildren(types);
        for (AAttribute* type : types) {
            std::vector<AQVString> colors;
            type->GetChildNames(colors);
            supportedColors.insert(colors.begin(), colors.end());
        }
    }
    AAttribute* colorNames = Node("other-printer-settings printer-status-maps cartridge-colors");
    names.clear();
    std::vector<AQVString> children;
    colorNames->GetChildNames(children);
    for (AQVString const& name : children) {
        AAttribute* entry = colorNames->GetNamedChild(name, true);
        AQVString code = entry->GetChildStringVal("code-name");
        // An empty set means that the model lists no supported colors, and then no entry is
        // filtered out. The comparison uses the entry's node name, not its code name.
        if (!supportedColors.empty() && supportedColors.count(name) == 0)
            continue;
        // With emplace the first entry of a code name wins; a later one with the same code leaves
        // it unchanged.
        names.emplace(code, entry->GetChildStringVal("user-name"));
    }
}

// Builds the registry of pens and their dyes on the first call and returns the same one
// afterwards. The pointer is the member itself, handed out without an extra reference, so a caller
// that wants to keep it must retain it.
IPenRegistry* APrinterInformation::GetCartridgeDyeSets()
{
    if (penRegistry_ != nullptr)
        return penRegistry_;
    AAttribute* sets = Node("other-printer-settings cartridge-dye-sets");
    penRegistry_ = IPenRegistry::Create();
    if (penRegistry_ == nullptr)
        throw trvutils::AQVInternalException("The pen registry cannot be made");
    std::vector<AAttribute*> pens;
    sets->GetChildren(pens);
    for (AAttribute* pen : pens) {
        std::vector<AQVString> dyes;
        pen->GetChildNames(dyes);
        IPen* made = IPen::Create(pen->GetName(), DyeNameSet(dyes.begin(), dyes.end()));
        // A pen that can't be made is left out without failing the rest. The reference from Create
        // is given up after registering, so from then on the pen lives by the registry's hold on
        // it.
        if (made != nullptr) {
            penRegistry_->Register(made);
            made->Release();
        }
    }
    return penRegistry_;
}

// Returns the registry of pen configurations, filled on the first call; it either yields a
// registry or throws. As with the dye sets, the caller gets no reference of its own.
IPensConfigRegistry* APrinterInformation::GetPenConfigurationRegistry()
{
    if (pensConfigRegistry_ == nullptr) {
        // The member must be set before loading starts, because LoadPenConfiguration calls this
        // method again to register each configuration. With the member still null, that call would
        // start another load without end.
        pensConfigRegistry_ = IPensConfigRegistry::Create();
        if (pensConfigRegistry_ == nullptr)
            throw trvutils::AQVInternalException("The pen-configuration registry cannot be made");
        LoadPenConfigurations();
    }
    return pensConfigRegistry_;
}

void APrinterInformation::LoadPenConfigurations()
{
    AAttribute* list = Node(kPenConfigurations);
    std::vector<AQVString> names;
    list->GetChildNames(names);
    for (AQVString const& name : names)
        LoadPenConfiguration(list->GetNamedChild(name, true));
}

// Turns one element into a registered configuration: its dyes as a set, the same or other dyes in
// their "Index" order, and its two values. An element that lacks what is needed is passed over
// without an error.
void APrinterInformation::LoadPenConfiguration(AAttribute* element)
{
    std::vector<std::pair<std::int64_t, AQVString>> ordered;
    if (AAttribute* orderedDyes = element->GetNamedChildNoThrow("csl-ordered-dyes", true)) {
        std::vector<AAttribute*> children;
        orderedDyes->GetChildrenByOrder(children);
        for (AAttribute* child : children) {
            bool found = false;
            AQVString index = child->GetXMLAttribute("Index", &found, true);
            if (!found || index.IsEmpty())
                return;  // a dye without a place: no configuration
            ordered.emplace_back(LeadingInteger(index), child->GetName());
        }
    }
    // The sort goes by number, so Index "10" comes after "9", which a text comparison would
    // reverse. Being stable, it leaves dyes with equal numbers in the order of the description.
    std::stable_sort(ordered.begin(), ordered.end(), [](auto const& a, auto const& b) { return a.first < b.first; });
    // The ordered dyes are optional and may stay empty, but an element without "dyes" registers
    // nothing.
    AAttribute* dyes = element->GetNamedChildNoThrow("dyes", true);
    if (dyes == nullptr)
        return;
    auto const value = static_cast<std::int32_t>(element->GetIntegerValForChild("value"));
    AQVString const kind = element->GetChildStringVal("csl-value");
    std::vector<AQVString> dyeNames;
    dyes->GetChildNames(dyeNames);
    OrderedDyeList orderedNames;
    for (auto const& entry : ordered)
        orderedNames.push_back(entry.second);
    IPensConfig* config = IPensConfig::Create(element->GetName(), DyeNameSet(dyeNames.begin(), dyeNames.end()),
                                              orderedNames, kind, value);
    if (config != nullptr) {
        // The registry member is already set at this point, so this call returns it without
        // loading again.
        GetPenConfigurationRegistry()->Register(config);
        config->Release();
    }
}

// Reads the name stored under "Default" and returns it only if it is among the known configuration
// names; otherwise it throws, so callers don't get a name that leads nowhere.
AQVString APrinterInformation::GetDefaultPenConfiguration()
{
    NameSet names;
    GetPenConfigurationNames(names);
    AAttributePath path(kPenConfigurations);
    path.AddPathComponent("Default");
    AQVString defaultName = GetPrinterNode()->GetChildStringVal(path);
    if (names.count(defaultName) == 0)
        throw trvutils::AQVNotFoundException(
            "Invalid default pen configuration found in APrinterInformation::GetDefaultPenConfiguration");
    return defaultName;
}

// Typed values of nodes: the type table, scalar reads from the text, lists,
// picks, the typed getters at a path and the children's values.
#include <printerdb/AAttribute.h>

#include <trvutils/AQVException.h>

#include <cstdio>
#include <string>

using trvutils::AQVString;

namespace {

// Sorted by Core Foundation's literal order.
LookupTableEntry const kTypeTable[] = {
    {"", AAttribVal::kTypeNone},         {"ARRAY", AAttribVal::kTypeArray}, {"BOOLEAN", AAttribVal::kTypeBoolean},
    {"DATA", AAttribVal::kTypeData},     {"FLOAT", AAttribVal::kTypeFloat}, {"INTEGER", AAttribVal::kTypeInteger},
    {"MATRIX", AAttribVal::kTypeMatrix}, {"PICK", AAttribVal::kTypePick},   {"STRING", AAttribVal::kTypeString},
};

// Upper case sorts before lower case, the order the binary search relies on. Other spellings such
// as "yes" are not found and throw.
LookupTableEntry const kBooleanTable[] = {{"N", 0}, {"Y", 1}, {"n", 0}, {"y", 1}};

// Takes the number of entries from the array type, so a table can grow without a separate count to
// keep in step.
template <std::size_t N>
unsigned long Count(LookupTableEntry const (&)[N])
{
    return N;
}

// Throws not-ready rather than not-found. The path getters with a default catch only not-found, so
// a wrong type is reported and not covered by the default.
void RequireType(AAttribute* node, bool followLinks, int type, char const* form)
{
    if (node->GetType(followLinks) != type)
        throw trvutils::AQVNotReadyException(
            (std::string("Bad type in AAttribute::GetSimpleDataVal(") + form + ")").c_str());
}

// Reads the text without following links; on the way through GetValue the call has already moved
// to the link's target.
AQVString NonEmptyText(AAttribute* node, char const* form)
{
    AQVString text = node->GetValueText(false);
    if (text.IsEmpty())
        throw trvutils::AQVNotReadyException(
            (std::string("Empty value in AAttribute::GetSimpleDataVal(") + form + ")").c_str());
    return text;
}

}  // namespace

// Finds the first entry not less than the text, so the table must be sorted ascending by
// AQVString's Compare. "DATA" in the nine types: middle 4 "FLOAT" sets high to 4, middle 2
// "BOOLEAN" sets low to 3, middle 3 "DATA" sets high to 3, and entry 3 matches.
int LookupInTable(AQVString const& text, LookupTableEntry const* table, unsigned long count)
{
    unsigned long low = 0;
    unsigned long high = count;
    while (low < high) {
        unsigned long middle = low + (high - low) / 2;
        if (text.Compare(table[middle].text) == kCFCompareGreaterThan)
            low = middle + 1;
        else
            high = middle;
    }
    // low equals count when the text sorts after all entries or the table is empty, so the range
    // is tested before the entry is read.
    if (low < count && text.Compare(table[low].text) == kCFCompareEqualTo)
        return table[low].number;
    std::string message = std::string("Element not found in LookupInTable: ") + text.GetUTF8String();
    throw trvutils::AQVNotFoundException(message.c_str());
}

// With followLinks the type is that of the node at the end of the link chain. An element without a
// Type attribute has no type, while an unknown type name makes the lookup throw not-found.
int AAttribute::GetType(bool followLinks)
{
    if (followLinks) {
        if (AAttribute* target = GetLinkTarget())
            return target->GetType(true);
    }
    if (GetKind() != kCFXMLNodeTypeElement)
        return AAttribVal::kTypeNone;
    AQVString type;
    if (!GetOwnXMLAttribute(AQVString("Type"), type))
        return AAttribVal::kTypeNone;
    return LookupInTable(type, kTypeTable, Count(kTypeTable));
}

// Links are resolved first, each target resolving its own in turn. Below that, the type selects
// the typed read and the result is wrapped. Nodes without a type and MATRIX nodes fall to the
// default and give an empty value.
AAttribVal AAttribute::GetValue(bool followLinks)
{
    if (followLinks) {
        if (AAttribute* target = GetLinkTarget())
            return target->GetValue(true);
    }
    switch (GetType(followLinks)) {
    case AAttribVal::kTypeFloat: {
        double value = 0;
        GetSimpleDataVal(value, followLinks);
        return AAttribVal(value);
    }
    case AAttribVal::kTypeInteger: {
        std::int64_t value = 0;
        GetSimpleDataVal(value, followLinks);
        return AAttribVal(static_cast<long long>(value));
    }
    case AAttribVal::kTypeString: {
        AQVString value;
        GetSimpleDataVal(value, followLinks);
        return AAttribVal(value);
    }
    case AAttribVal::kTypeBoolean: {
        bool value = false;
        GetSimpleDataVal(value, followLinks);
        return AAttribVal(value);
    }
    case AAttribVal::kTypeData: {
        trvutils::ABuffer value;
        GetSimpleDataVal(value, followLinks);
        return AAttribVal(value);
    }
    case AAttribVal::kTypeArray: {
        std::vector<AAttribVal> values;
        // A maximum of 0 asks for all children.
        return AAttribVal(GetArray(values, followLinks, 0));
    }
    case AAttribVal::kTypePick:
        return AAttribVal(GetPick(followLinks));
    default:
        return AAttribVal();
    }
}

void AAttribute::GetSimpleDataVal(double& value, bool followLinks)
{
    RequireType(this, followLinks, AAttribVal::kTypeFloat, "float");
    // The temporary string lives to the end of the statement, which keeps the CFString valid
    // during the call. Text that is not a number gives 0 without an error; only empty text throws.
    value = CFStringGetDoubleValue(NonEmptyText(this, "float").GetCFString());
}

void AAttribute::GetSimpleDataVal(std::int64_t& value, bool followLinks)
{
    RequireType(this, followLinks, AAttribVal::kTypeInteger, "integer");
    // The conversion is a 32-bit one despite the wider result: text that is no number gives 0, and
    // 3000000000 is held at 2147483647.
    value = static_cast<std::int64_t>(CFStringGetIntValue(NonEmptyText(this, "integer").GetCFString()));
}

void AAttribute::GetSimpleDataVal(AQVString& value, bool followLinks)
{
    RequireType(this, followLinks, AAttribVal::kTypeString, "string");
    // Unlike the other types, an empty text is a valid value here, so it is not rejected.
    value = GetValueText(false);
}

void AAttribute::GetSimpleDataVal(bool& value, bool followLinks)
{
    RequireType(this, followLinks, AAttribVal::kTypeBoolean, "boolean");
    // Empty text throws not-ready, text outside the table not-found. A getter with a default
    // therefore returns the default for "maybe" but passes on the error for an empty element.
    value = LookupInTable(NonEmptyText(this, "boolean"), kBooleanTable, Count(kBooleanTable)) != 0;
}

// Turns the text into bytes and resolves \x escapes: the six characters a\x41b become the three
// bytes a, 0x41, b.
void AAttribute::GetSimpleDataVal(trvutils::ABuffer& value, bool followLinks)
{
    RequireType(this, followLinks, AAttribVal::kTypeData, "data");
    // Called only for its exception on empty text; the content is taken from the UTF-16 units
    // below.
    NonEmptyText(this, "data");
    std::u16string units = GetTextUnits();
    std::string bytes(units.size(), '\0');
    // Keeps the low eight bits of each unit, so U+00E9 becomes the byte E9. The escapes are
    // searched for after this step.
    for (std::size_t i = 0; i < units.size(); ++i)
        bytes[i] = static_cast<char>(units[i] & 0xFF);

    std::string out;
    std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n;) {
        // A backslash as the very last character throws. One followed by anything but x is copied
        // as an ordinary byte.
        if (bytes[i] == '\\') {
            if (i + 1 >= n)
                throw trvutils::AQVBadParameterException("Bad index passed to ABuffer::operator[]");
            if (bytes[i + 1] == 'x') {
                // At most two hexadecimal digits, read within the text only.
                unsigned int number = 0;
                // The check matters when the text ends right after \x: the rest is then empty,
                // nothing is scanned and the byte is 0.
                std::string rest = i + 2 < n ? bytes.substr(i + 2) : std::string();
                if (std::sscanf(rest.c_str(), "%2x", &number) != 1)
                    number = 0;
                out.push_back(static_cast<char>(number & 0xFF));
                // Skips backslash, x and two digits, however many digits were scanned, so escapes
                // have to be written with two. At the end of the text i may pass n, which the loop
                // condition allows for.
                i += 4;
                continue;
            }
        }
        out.push_back(bytes[i]);
        ++i;
    }
    value = trvutils::ABuffer(out.data(), out.size());
}

// Appends to the list without clearing it and returns the same list, so that a call can be passed
// on directly. A maximum of 0 means all children.
std::vector<AAttribVal>& AAttribute::GetArray(std::vector<AAttribVal>& values, bool followLinks, unsigned long maximum)
{
    unsigned long count = GetNumChildren(followLinks);
    if (maximum == 0)
        maximum = count;
    int type = GetType(followLinks);
    if (type != AAttribVal::kTypeArray && type != AAttribVal::kTypePick)
        throw trvutils::AQVNotReadyException("Bad type in AAttribute::GetArray");
    unsigned long end = maximum < count ? maximum : count;
    for (unsigned long i = 0; i < end; ++i) {
        AAttribute* child = GetIndexedChild(i, true);
        // Skipped children still count towards the limit: of four children with a maximum of 3,
        // the second one unavailable, two values are added.
        if (child != nullptr && child->IsAvailable())
            values.push_back(child->GetValue(followLinks));
    }
    return values;
}

// The last child holds the chosen value and those before it the choices: children A, B, C, B give
// the values A, B, C and the pick B.
AAttribValPick AAttribute::GetPick(bool followLinks)
{
    if (GetType(followLinks) != AAttribVal::kTypePick)
        throw trvutils::AQVNotReadyException("Bad type in AAttribute::GetPick");
    unsigned long count = GetNumChildren(followLinks);
    AAttribute* last = count == 0 ? nullptr : GetIndexedChild(count - 1, true);
    // A node without children is caught here as well, so count - 1 below cannot wrap around.
    if (last == nullptr || !last->IsAvailable())
        throw trvutils::AQVNotReadyException("EXCEPTION. Bad structure of XML describing attribute.");
    AAttribValPick pick;
    GetArray(pick.values, followLinks, count - 1);
    pick.pick = last->GetValue(followLinks);
    return pick;
}

// --- Typed getters at a path -------------------------------------------------

bool AAttribute::GetChildBooleanVal(AAttributePath const& path)
{
    return GetRelativeChild(path, true)->GetValue(true).GetBoolean();
}

// The default covers only not-found errors, whether from the path or from a text missing in the
// boolean table. A wrong type or an empty value still throws.
bool AAttribute::GetChildBooleanVal(AAttributePath const& path, bool defaultValue)
{
    try {
        return GetChildBooleanVal(path);
    } catch (trvutils::AQVNotFoundException const&) {
        return defaultValue;
    }
}

double AAttribute::GetChildFloatVal(AAttributePath const& path)
{
    return GetRelativeChild(path, true)->GetValue(true).GetFloat();
}

double AAttribute::GetChildFloatVal(AAttributePath const& path, double defaultValue)
{
    try {
        return GetChildFloatVal(path);
    } catch (trvutils::AQVNotFoundException const&) {
        return defaultValue;
    }
}

std::int64_t AAttribute::GetIntegerValForChild(AAttributePath const& path)
{
    return GetRelativeChild(path, true)->GetValue(true).GetInteger();
}

// As with the other defaults, a node that exists but has the wrong type throws not-ready and does
// not yield the default.
std::int64_t AAttribute::GetIntegerValForChild(AAttributePath const& path, std::int64_t defaultValue)
{
    try {
        return GetIntegerValForChild(path);
    } catch (trvutils::AQVNotFoundException const&) {
        return defaultValue;
    }
}

AQVString AAttribute::GetChildStringVal(AAttributePath const& path)
{
    return GetRelativeChild(path, true)->GetValue(true).GetString();
}

// A string that is present but empty is returned as it is; the default does not replace it.
AQVString AAttribute::GetChildStringVal(AAttributePath const& path, AQVString const& defaultValue)
{
    try {
        return GetChildStringVal(path);
    } catch (trvutils::AQVNotFoundException const&) {
        return defaultValue;
    }
}

trvutils::ABuffer AAttribute::GetChildDataVal(AAttributePath const& path)
{
    return GetRelativeChild(path, true)->GetValue(true).GetData();
}

trvutils::ABuffer AAttribute::GetChildDataVal(AAttributePath const& path, trvutils::ABuffer const& defaultValue)
{
    try {
        return GetChildDataVal(path);
    } catch (trvutils::AQVNotFoundException const&) {
        return defaultValue;
    }
}

// Replaces the map's former content with one entry per child name. Children that are unavailable
// or have no type are left out, so the map can be smaller than the number of children.
void AAttribute::GetChildrenValues(std::map<AQVString, AAttribVal>& values)
{
    values.clear();
    unsigned long count = GetNumChildren(true);
    for (unsigned long i = 0; i < count; ++i) {
        AAttribute* child = GetIndexedChild(i, true);
        if (child == nullptr || !child->IsAvailable() || child->GetType(true) == AAttribVal::kTypeNone)
            continue;
        values.emplace(child->GetName(), child->GetValue(true));  // the first value of a name stays
    }
}

// Returns the first available child whose node at the path has an equal value. The pointer refers
// to a node of the tree, not a copy. An exception while reading one child is not caught and ends
// the search before later children are tried; no match throws instead of giving null.
AAttribute* PrinterInfoHelpr::FindAttribByChildValue(AAttribute* node, AAttributePath const& path,
                                                     AAttribVal const& value)
{
    unsigned long count = node->GetNumChildren(true);
    for (unsigned long i = 0; i < count; ++i) {
        AAttribute* child = node->GetIndexedChild(i, true);
        if (child == nullptr || !child->IsAvailable())
            continue;
        if (child->GetRelativeChild(path, true)->GetValue(true) == value)
            return child;
    }
    throw trvutils::AQVNotFoundException("The value is not found in PrinterInfoHelpr::FindAttribByChildValue.");
}

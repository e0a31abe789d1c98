/*
 * Gives engine values for paper sizes, sources, types and colour profiles a common C++ face with a
 * code name, a user name and an order. The base class copies both names when it is built and keeps
 * a reference to the engine value; other properties are read from that value on demand. Objects
 * may lack an engine value, and then the lookups fall back to false, 0, empty lists or zero
 * rectangles. Equality and order rest mainly on the code name, with rectangles or a profile number
 * added where the name alone is not enough.
 */
#include <legacyutility/ATamselValueTypeUnique.h>

#include <jobsettings/AColorSyncProfile.h>
#include <jobsettings/APaperSize.h>
#include <jobsettings/SettingValueFactory.h>

namespace classic {

using trvutils::SettingValueFactory;

namespace {

// Passes no compare options, so upper and lower case count as different.
bool SameNames(AQVString const& a, AQVString const& b)
{
    return a.Compare(b, 0) == kCFCompareEqualTo;
}

}  // namespace

// The true makes value_ add its own reference, so the caller keeps the one it has. Null is allowed
// and leaves both names empty.
ATamselValueTypeUnique::ATamselValueTypeUnique(ISettingValue* value)
    : value_(value, true),
      codeName_(value != nullptr ? value->GetCodeName() : AQVString()),
      name_(value != nullptr ? value->GetUserName() : AQVString())
{
}

// Lets a derived class choose the code name while the user name still comes from the engine value,
// as AColorSyncProfileUnique does with its URL.
ATamselValueTypeUnique::ATamselValueTypeUnique(ISettingValue* value, AQVString const& codeName)
    : value_(value, true), codeName_(codeName), name_(value != nullptr ? value->GetUserName() : AQVString())
{
}

// Works without an existing engine value: it describes one by its two names and has the factory
// build it.
ATamselValueTypeUnique::ATamselValueTypeUnique(AQVString const& codeName, AQVString const& userName)
    : codeName_(codeName), name_(userName)
{
    ADictionary attributes;
    attributes.SetData(AQVString("CodeName"), codeName);
    attributes.SetData(AQVString("UserName"), userName);
    // The false takes over the reference the factory returns; adding another would leak the value.
    value_.Reset(SettingValueFactory::CreateWithAttributes(AQVString("ASettingValue"), attributes), false);
}

ATamselValueTypeUnique::~ATamselValueTypeUnique() = default;

// The ordinal decides first and the code name breaks ties, so ordinal 2 named "b" comes before
// ordinal 7 named "a".
bool ATamselValueTypeUnique::LessThan(ATamselValueTypeUnique const& other) const
{
    if (GetOrdinal() != other.GetOrdinal())
        return GetOrdinal() < other.GetOrdinal();
    return codeName_.Compare(other.codeName_, 0) == kCFCompareLessThan;
}

// The order is read from the engine value at each call. Without an engine value it is 0, so such
// objects compare by code name among themselves.
long long ATamselValueTypeUnique::GetOrdinal() const
{
    long long ordinal = 0;
    if (value_)
        value_->GetIntegerAttribute(AQVString("XMLOrder"), ordinal);
    return ordinal;
}

bool ATamselValueTypeUnique::GetFlag(char const* key) const
{
    bool flag = false;
    if (value_)
        value_->GetBoolAttribute(AQVString(key), flag);
    return flag;
}

PMRect ATamselValueTypeUnique::GetRect(char const* key) const
{
    PMRect rect = {0, 0, 0, 0};
    if (value_)
        value_->GetRectAttribute(AQVString(key), rect);
    return rect;
}

APaperSizeUnique::~APaperSizeUnique() = default;

// Rectangles given through SetRects win over those of the engine value. A dynamic_cast of null
// gives null, so a size made by Named ends with the zero rectangle unless SetRects was called.
PMRect APaperSizeUnique::GetPaperRect() const
{
    if (ownRects_)
        return paperRect_;
    auto const* size = dynamic_cast<trvutils::APaperSize const*>(GetValue());
    return size != nullptr ? size->GetPaperRect() : PMRect{0, 0, 0, 0};
}

PMRect APaperSizeUnique::GetPageRect() const
{
    if (ownRects_)
        return pageRect_;
    auto const* size = dynamic_cast<trvutils::APaperSize const*>(GetValue());
    return size != nullptr ? size->GetPageRect() : PMRect{0, 0, 0, 0};
}

bool APaperSizeUnique::IsFullBleed() const
{
    auto const* size = dynamic_cast<trvutils::APaperSize const*>(GetValue());
    return size != nullptr && size->IsFullBleed();
}

bool APaperSizeUnique::IsBanner() const
{
    auto const* size = dynamic_cast<trvutils::APaperSize const*>(GetValue());
    return size != nullptr && size->IsBanner();
}

bool APaperSizeUnique::IsAutoDuplex() const
{
    auto const* size = dynamic_cast<trvutils::APaperSize const*>(GetValue());
    return size != nullptr && size->IsAutoDuplex();
}

bool APaperSizeUnique::IsEdgeToEdge() const
{
    auto const* size = dynamic_cast<trvutils::APaperSize const*>(GetValue());
    return size != nullptr && size->IsEdgeToEdge();
}

// Reads an attribute of the engine value, so a size made by Named reports false here even under
// the custom code name.
bool APaperSizeUnique::IsCustom() const
{
    return GetFlag("IsCustom");
}

// From here on both rectangles come from these copies, and CreateEngineValue in ASetting.cpp no
// longer looks for the size in the setting's list.
void APaperSizeUnique::SetRects(PMRect const& paperRect, PMRect const& pageRect)
{
    ownRects_ = true;
    paperRect_ = paperRect;
    pageRect_ = pageRect;
}

// Makes a size that is only a code name, for use in comparisons. The typed null selects the
// constructor that takes an engine value.
APaperSizeUnique APaperSizeUnique::Named(AQVString const& codeName)
{
    return APaperSizeUnique(static_cast<ISettingValue*>(nullptr), codeName);
}

// Built during static initialization, so initializers of globals in other source files must not
// count on it being ready.
APaperSizeUnique const kCustomPaperSize = APaperSizeUnique::Named(AQVString("custom"));

// The code names must agree first. Two listed sizes with the same name must also have the same
// paper rectangle, while the page rectangle is not compared.
bool operator==(APaperSizeUnique const& a, APaperSizeUnique const& b)
{
    if (!SameNames(a.GetCodeName(), b.GetCodeName()))
        return false;
    // Custom sizes of any dimensions are one size.
    if (a.HasOwnRects() || b.HasOwnRects() || SameNames(a.GetCodeName(), kCustomPaperSize.GetCodeName()))
        return true;
    // The edges are compared exactly, without tolerance: a right edge of 612 and one of 612.01
    // make different sizes.
    PMRect const pa = a.GetPaperRect();
    PMRect const pb = b.GetPaperRect();
    return pa.top == pb.top && pa.left == pb.left && pa.bottom == pb.bottom && pa.right == pb.right;
}

APaperSourceUnique::~APaperSourceUnique() = default;

bool APaperSourceUnique::operator==(APaperSourceUnique const& other) const
{
    return SameNames(GetCodeName(), other.GetCodeName());
}

bool APaperSourceUnique::SupportsCustomPaperSizes() const
{
    return GetFlag("SupportCustomSizes");
}

namespace {

// Writes the attributes of the value to a dictionary and picks the strings out of one array. A
// missing key, another type and an empty array give the same empty list, so callers cannot tell
// them apart.
std::vector<AQVString> StringList(ISettingValue const* value, char const* key)
{
    std::vector<AQVString> list;
    if (value == nullptr)
        return list;
    ADictionary attributes;
    value->WriteAttributes(attributes);
    AQVString const name(key);
    if (!attributes.ContainsKey(name))
        return list;
    void const* item = nullptr;
    attributes.GetDataAsCFType(name, &item);
    // Core Foundation casts are unchecked in C++, so the type has to be confirmed before the item
    // is treated as an array.
    if (item == nullptr || CFGetTypeID(item) != CFArrayGetTypeID())
        return list;
    auto const array = static_cast<CFArrayRef>(item);
    for (CFIndex i = 0, n = CFArrayGetCount(array); i < n; ++i) {
        void const* element = CFArrayGetValueAtIndex(array, i);
        // Elements that are not strings are skipped, so the list can be shorter than the array.
        if (element != nullptr && CFGetTypeID(element) == CFStringGetTypeID())
            list.emplace_back(static_cast<CFStringRef>(element));
    }
    return list;
}

}  // namespace

std::vector<AQVString> APaperSourceUnique::GetAllowedMediaTypes() const
{
    return StringList(GetValue(), "AllowedTypes");
}

std::vector<AQVString> APaperSourceUnique::GetDisallowedMediaTypes() const
{
    return StringList(GetValue(), "DisallowedTypes");
}

std::vector<AQVString> APaperSourceUnique::GetAllowedMediaSizes() const
{
    return StringList(GetValue(), "AllowedSizes");
}

std::vector<AQVString> APaperSourceUnique::GetDisallowedMediaSizes() const
{
    return StringList(GetValue(), "DisallowedSizes");
}

APaperTypeUnique::~APaperTypeUnique() = default;

// Goes by code name alone, unlike LessThan in the base class, which puts the ordinal first.
bool APaperTypeUnique::IsLessThan(APaperTypeUnique const& other) const
{
    return GetCodeName().Compare(other.GetCodeName(), 0) == kCFCompareLessThan;
}

bool operator==(APaperTypeUnique const& a, APaperTypeUnique const& b)
{
    return SameNames(a.GetCodeName(), b.GetCodeName());
}

namespace {

AQVString ProfileURL(ISettingValue* value)
{
    auto const* profile = dynamic_cast<trvutils::AColorSyncProfile const*>(value);
    return profile != nullptr ? profile->GetURL() : AQVString();
}

}  // namespace

// The URL takes the place of the code name. A value that is not a profile, null included, gets an
// empty one.
AColorSyncProfileUnique::AColorSyncProfileUnique(ISettingValue* value)
    : ATamselValueTypeUnique(value, ProfileURL(value))
{
}

AColorSyncProfileUnique::~AColorSyncProfileUnique() = default;

bool AColorSyncProfileUnique::operator==(AColorSyncProfileUnique const& other) const
{
    return GetProfileID() == other.GetProfileID() && SameNames(GetCodeName(), other.GetCodeName());
}

// The profile number decides and the code name breaks ties, using the same two fields as
// operator== so that order and equality agree.
bool AColorSyncProfileUnique::IsLessThan(AColorSyncProfileUnique const& other) const
{
    if (GetProfileID() != other.GetProfileID())
        return GetProfileID() < other.GetProfileID();
    return GetCodeName().Compare(other.GetCodeName(), 0) == kCFCompareLessThan;
}

// A value that is not a profile counts as number 0.
long long AColorSyncProfileUnique::GetProfileID() const
{
    auto const* profile = dynamic_cast<trvutils::AColorSyncProfile const*>(GetValue());
    return profile != nullptr ? profile->GetProfileID() : 0;
}

// Without a profile it falls back to the stored code name, which is where the constructor puts the
// URL.
AQVString AColorSyncProfileUnique::GetURL() const
{
    auto const* profile = dynamic_cast<trvutils::AColorSyncProfile const*>(GetValue());
    return profile != nullptr ? profile->GetURL() : GetCodeName();
}

}  // namespace classic

/*
 * Reads the name, attributes and text of an XML element from Core Foundation XML nodes. An item
 * holds a reference to its node, and an element also owns the text items beneath it and deletes
 * them. Both attribute readers go through Attributes(), while GetText() only packs into bytes what
 * GetTextUnits() has joined from the text items, with entity references already turned into
 * characters.
 */
#include <printerdb/AXMLNode.h>

#include <trvutils/AQVException.h>

#include <CoreFoundation/CFDictionary.h>

#include <cstdio>
#include <cstring>

using trvutils::AQVString;

// Reader nodes are immutable, so holding the delivered node is as good as a copy.
AXMLItem::AXMLItem(CFXMLNodeRef node) : node_(node == nullptr ? nullptr : static_cast<CFXMLNodeRef>(CFRetain(node)))
{
    // CFRetain must not be given null, so the initializer lets a null node through and it is
    // rejected here.
    if (node_.get() == nullptr)
        throw std::bad_alloc();
}

AXMLItem::~AXMLItem() = default;

CFXMLNodeTypeCode AXMLItem::GetKind() const
{
    return CFXMLNodeGetTypeCode(node_.get());
}

AXMLNode::~AXMLNode()
{
    for (AXMLItem* item : textItems_)
        delete item;
}

AQVString AXMLNode::GetName() const
{
    CFStringRef name = CFXMLNodeGetString(GetXMLNode());
    if (name == nullptr)
        throw trvutils::AQVInternalException("CFXMLNodeGetString failed in AXMLNode::GetName");
    return AQVString(name);
}

// The dictionary is borrowed from the node and must not be released. Null means that there are no
// attributes to read, which both callers accept.
CFDictionaryRef AXMLNode::Attributes() const
{
    if (GetKind() != kCFXMLNodeTypeElement)
        return nullptr;
    auto const* info = static_cast<CFXMLElementInfo const*>(CFXMLNodeGetInfoPtr(GetXMLNode()));
    if (info == nullptr || info->isEmpty)
        return nullptr;
    return info->attributes;
}

// On false, value keeps what it held before, also when the attribute exists but is not a string.
bool AXMLNode::GetOwnXMLAttribute(AQVString const& name, AQVString& value) const
{
    CFDictionaryRef attributes = Attributes();
    if (attributes == nullptr)
        return false;
    void const* found = nullptr;
    if (!CFDictionaryGetValueIfPresent(attributes, name.GetCFString(), &found) || found == nullptr ||
        CFGetTypeID(found) != CFStringGetTypeID())
        return false;
    value = static_cast<CFStringRef>(found);
    return true;
}

trvutils::ADictionary AXMLNode::CopyXMLAttributes() const
{
    trvutils::ADictionary copy;
    CFDictionaryRef attributes = Attributes();
    if (attributes != nullptr)
        copy = attributes;  // a mutable copy
    return copy;
}

// Takes the reference without its "&" and ";". "#x41" and "#65" both give 0x41, and "amp" gives
// '&'.
unsigned short DecodeEntityReference(AQVString const& name)
{
    if (name.GetLength() >= 1 && name[0] == '#') {
        if (name.GetLength() >= 2 && name[1] == 'x') {
            // Stays 0 when sscanf finds no hexadecimal digit.
            unsigned int number = 0;
            std::sscanf(name.GetSubString(2, name.GetLength()).GetUTF8String(), "%x", &number);
            return static_cast<unsigned short>(number & 0xFFFF);
        }
        SInt32 number = CFStringGetIntValue(name.GetSubString(1, name.GetLength()).GetCFString());
        return static_cast<unsigned short>(static_cast<UInt32>(number) & 0xFFFF);
    }
    static struct {
        char const* name;
        unsigned short unit;
    } const kNamed[] = {{"amp", '&'}, {"apos", '\''}, {"gt", '>'}, {"lt", '<'}, {"quot", '"'}, {"quote", '"'}};
    for (auto const& entry : kNamed) {
        if (name.Compare(entry.name) == kCFCompareEqualTo)
            return entry.unit;
    }
    // An unknown name gives 0, which GetTextUnits appends like any other unit.
    return 0;
}

std::u16string AXMLNode::GetTextUnits() const
{
    std::u16string units;
    for (AXMLItem const* item : textItems_) {
        CFStringRef s = CFXMLNodeGetString(item->GetXMLNode());
        switch (item->GetKind()) {
        case kCFXMLNodeTypeText:
        case kCFXMLNodeTypeCDATASection:
            if (s != nullptr) {
                CFIndex length = CFStringGetLength(s);
                std::size_t at = units.size();
                // Grows the string before taking its address, as resizing may move the storage.
                // With 3 units present and a text of 5, the string becomes 8 long and the new
                // characters start at index 3.
                units.resize(at + static_cast<std::size_t>(length));
                CFStringGetCharacters(s, CFRangeMake(0, length), reinterpret_cast<UniChar*>(units.data() + at));
            }
            break;
        case kCFXMLNodeTypeEntityReference:
            units.push_back(static_cast<char16_t>(DecodeEntityReference(s ? AQVString(s) : AQVString())));
            break;
        default:
            break;  // entities contribute nothing
        }
    }
    return units;
}

// Stores the UTF-16 units in host byte order without a terminator, so "abc" takes 6 bytes.
void AXMLNode::GetText(trvutils::ABuffer& buffer) const
{
    std::u16string units = GetTextUnits();
    buffer.resize(units.size() * sizeof(char16_t), false);
    buffer.MakeUnique();
    // An empty text leaves no first element whose address could be taken.
    if (!units.empty())
        std::memcpy(&buffer[0], units.data(), units.size() * sizeof(char16_t));
}

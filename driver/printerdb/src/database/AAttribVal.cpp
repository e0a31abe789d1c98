/*
 * Holds one attribute value of varying type, converts it to and from Core Foundation objects, and
 * compares two such values. The tag type_ says which member is in use, and the getters, the
 * copying code, the conversions and the comparisons all go by it. Lists and picks contain further
 * values, so conversion and comparison recurse. An array read from Core Foundation is tried as a
 * pick first and as a plain list second, and ToCFType writes the layout that this reading expects.
 */
#include <printerdb/AAttribVal.h>

#include "BufferAccess.h"

#include <trvutils/AQVException.h>

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFString.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

using trvutils::AQVString;

AAttribVal::AAttribVal() = default;

AAttribVal::AAttribVal(double value) : type_(kTypeFloat), float_(value) {}

AAttribVal::AAttribVal(long long value) : type_(kTypeInteger), integer_(value) {}

AAttribVal::AAttribVal(AQVString const& value) : type_(kTypeString), string_(value) {}

AAttribVal::AAttribVal(bool value) : type_(kTypeBoolean), boolean_(value) {}

AAttribVal::AAttribVal(trvutils::ABuffer const& value) : type_(kTypeData), data_(value) {}

AAttribVal::AAttribVal(std::vector<AAttribVal> const& values) : type_(kTypeArray), array_(values) {}

AAttribVal::AAttribVal(AAttribValPick const& pick) : type_(kTypePick), pick_(new AAttribValPick(pick)) {}

AAttribVal::AAttribVal(AAttribVal const& other) : type_(other.type_)
{
    // Only the member chosen by type_ is copied. The pick gets a deep copy because each object
    // deletes its own pick_; a shared pointer would be deleted twice.
    switch (type_) {
    case kTypeFloat:
        float_ = other.float_;
        break;
    case kTypeInteger:
        integer_ = other.integer_;
        break;
    case kTypeString:
        string_ = other.string_;
        break;
    case kTypeBoolean:
        boolean_ = other.boolean_;
        break;
    case kTypeArray:
        array_ = other.array_;
        break;
    case kTypePick:
        if (other.pick_ != nullptr)
            pick_ = new AAttribValPick(*other.pick_);
        break;
    case kTypeData:
        data_ = other.data_;
        break;
    default:
        break;
    }
}

AAttribVal& AAttribVal::operator=(AAttribVal const& other)
{
    if (this != &other) {
        // Copying first means that an exception leaves this object unchanged. The swaps then hand
        // the old contents, including pick_, to copy, whose destructor frees them. A new member
        // has to be added to these swaps and to the copy constructor.
        AAttribVal copy(other);
        std::swap(type_, copy.type_);
        string_.Swap(copy.string_);
        std::swap(float_, copy.float_);
        std::swap(boolean_, copy.boolean_);
        std::swap(integer_, copy.integer_);
        array_.swap(copy.array_);
        std::swap(pick_, copy.pick_);
        std::swap(data_, copy.data_);
    }
    return *this;
}

AAttribVal::~AAttribVal()
{
    delete pick_;
}

double AAttribVal::GetFloat() const
{
    // The getters do not convert: a value holding integer 3 throws here rather than returning 3.0,
    // so callers look at GetType first.
    if (type_ != kTypeFloat)
        throw trvutils::AQVNotReadyException("Invalid type in AAttribVal::GetFloat");
    return float_;
}

std::int64_t AAttribVal::GetInteger() const
{
    if (type_ != kTypeInteger)
        throw trvutils::AQVNotReadyException("Invalid type in AAttribVal::GetInteger");
    return integer_;
}

AQVString AAttribVal::GetString() const
{
    if (type_ != kTypeString)
        throw trvutils::AQVNotReadyException("Invalid type in AAttribVal::GetString");
    return string_;
}

bool AAttribVal::GetBoolean() const
{
    if (type_ != kTypeBoolean)
        throw trvutils::AQVNotReadyException("Invalid type in AAttribVal::GetBoolean");
    return boolean_;
}

trvutils::ABuffer const& AAttribVal::GetData() const
{
    if (type_ != kTypeData)
        throw trvutils::AQVNotReadyException();
    // The reference points into this object, so it must not be used after the object is destroyed
    // or assigned to.
    return data_;
}

// --- Core Foundation forms ---------------------------------------------------

AAttribVal::AAttribVal(CFTypeRef object) : type_(kTypeNone)
{
    CFTypeID id = object == nullptr ? 0 : CFGetTypeID(object);
    // Each branch fills one member and records its type in this local, which reaches type_ once
    // the conversion has succeeded. A null object matches no branch and ends in the throw at the
    // bottom.
    int type = kTypeNone;
    if (object != nullptr && id == CFStringGetTypeID()) {
        string_ = AQVString(static_cast<CFStringRef>(object));
        type = kTypeString;
    } else if (object != nullptr && id == CFNumberGetTypeID()) {
        auto number = static_cast<CFNumberRef>(object);
        switch (CFNumberGetType(number)) {
        case kCFNumberFloat32Type:
        case kCFNumberFloat64Type:
        case kCFNumberFloatType:
        case kCFNumberDoubleType:
            CFNumberGetValue(number, kCFNumberDoubleType, &float_);
            type = kTypeFloat;
            break;
        default: {
            SInt64 value = 0;
            CFNumberGetValue(number, kCFNumberSInt64Type, &value);
            integer_ = value;
            type = kTypeInteger;
            break;
        }
        }
    } else if (object != nullptr && id == CFBooleanGetTypeID()) {
        // CFBoolean has its own type ID, apart from CFNumber, so true stays a Boolean and does not
        // become integer 1.
        boolean_ = CFBooleanGetValue(static_cast<CFBooleanRef>(object));
        type = kTypeBoolean;
    } else if (object != nullptr && id == CFArrayGetTypeID()) {
        // An array holding "ValuePick", "A4" and an inner array of "A4" and "Letter" gives a pick
        // of A4 out of two values; one holding just "A4" and "Letter" fails the marker test and
        // becomes a list. Reading into a separate object keeps a half-read pick out of this value,
        // and unique_ptr frees it when the attempt throws.
        auto attempt = std::make_unique<AAttribValPick>();
        try {
            FromCFType(object, *attempt);
            pick_ = attempt.release();
            type = kTypePick;
        } catch (...) {
            // Not a pick form: read it as a plain list.
            FromCFType(object, array_);
            type = kTypeArray;
        }
    } else if (object != nullptr && id == CFDataGetTypeID()) {
        auto data = static_cast<CFDataRef>(object);
        data_ = trvutils::ABuffer(CFDataGetBytePtr(data), static_cast<std::size_t>(CFDataGetLength(data)));
        type = kTypeData;
    } else {
        throw trvutils::AQVBadParameterException("Unknown CFTypeRef passed to AAttribVal::AAttribVal(CFTypeRef)");
    }
    type_ = type;
}

// Appends to values without clearing them first. Nested arrays recurse through the constructor,
// and an element of an unsupported type throws, leaving the elements before it in place.
void FromCFType(CFTypeRef object, std::vector<AAttribVal>& values)
{
    if (object == nullptr || CFGetTypeID(object) != CFArrayGetTypeID())
        throw trvutils::AQVBadParameterException("not-CFArrayRef object passed!");
    auto array = static_cast<CFArrayRef>(object);
    CFIndex count = CFArrayGetCount(array);
    for (CFIndex i = 0; i < count; ++i)
        values.push_back(AAttribVal(CFArrayGetValueAtIndex(array, i)));
}

void FromCFType(CFTypeRef object, AAttribValPick& pick)
{
    if (object == nullptr || CFGetTypeID(object) != CFArrayGetTypeID())
        throw trvutils::AQVBadParameterException("not-CFArrayRef object passed!");
    auto array = static_cast<CFArrayRef>(object);
    // CFArrayGetValueAtIndex must not be given an index past the end, so the length is tested on
    // each access. An empty or too short array therefore throws, which the constructor takes to
    // mean a plain list.
    auto element = [array](CFIndex index) {
        if (index >= CFArrayGetCount(array))
            throw trvutils::AQVBadParameterException();  // as the array wrapper's index failure
        return CFArrayGetValueAtIndex(array, index);
    };
    TRVCFOwner<CFStringRef> marker(CFStringCreateWithCString(kCFAllocatorDefault, "ValuePick", kCFStringEncodingUTF8));
    if (!CFEqual(element(0), marker.get()))
        throw trvutils::AQVBadParameterException("Non-ValuePick value passed to FromCFType(ValuePick)");
    // The pick is filled piece by piece, so it may be incomplete after an exception. Elements
    // after the third are ignored.
    pick.pick = AAttribVal(element(1));
    FromCFType(element(2), pick.values);
}

namespace {

// Appends the form of every value that has one (values of type none have none).
TRVCFOwner<CFTypeRef> ListForm(std::vector<AAttribVal> const& values)
{
    CFMutableArrayRef array = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    if (array == nullptr)
        throw std::bad_alloc();
    // Ownership is taken before the loop so that the array is released if converting an element
    // throws.
    TRVCFOwner<CFTypeRef> owner(array);
    for (AAttribVal const& value : values) {
        TRVCFOwner<CFTypeRef> form = ToCFType(value);
        // The array keeps its own reference to each form. Skipped values leave no gap: integer 1,
        // none, integer 2 gives an array of two elements.
        if (form.get() != nullptr)
            CFArrayAppendValue(array, form.get());
    }
    return owner;
}

}  // namespace

// Returns a form that the caller owns, built recursively for lists and picks. Type none and a pick
// without contents give an empty owner, so callers test get() before using it.
TRVCFOwner<CFTypeRef> ToCFType(AAttribVal const& value)
{
    switch (value.GetType()) {
    case AAttribVal::kTypeFloat: {
        double d = value.GetFloat();
        return TRVCFOwner<CFTypeRef>(CFNumberCreate(kCFAllocatorDefault, kCFNumberDoubleType, &d));
    }
    case AAttribVal::kTypeInteger: {
        auto low = static_cast<SInt32>(static_cast<std::uint32_t>(value.GetInteger() & 0xFFFFFFFF));
        return TRVCFOwner<CFTypeRef>(CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &low));
    }
    case AAttribVal::kTypeString:
        // GetString returns a copy that ends with this statement, so the extra reference keeps the
        // string alive and is the one the owner later releases. The Boolean constants below are
        // retained for the same balance.
        return TRVCFOwner<CFTypeRef>(CFRetain(value.GetString().GetCFString()));
    case AAttribVal::kTypeBoolean:
        return TRVCFOwner<CFTypeRef>(CFRetain(value.GetBoolean() ? kCFBooleanTrue : kCFBooleanFalse));
    case AAttribVal::kTypeArray:
        return ListForm(value.GetArrayElements());
    case AAttribVal::kTypePick: {
        AAttribValPick const* pick = value.GetPickValue();
        if (pick == nullptr)
            return TRVCFOwner<CFTypeRef>();
        TRVCFOwner<CFTypeRef> picked = ToCFType(pick->pick);
        if (picked.get() == nullptr)
            return TRVCFOwner<CFTypeRef>();  // a pick without a picked form has no form
        TRVCFOwner<CFTypeRef> values = ListForm(pick->values);
        TRVCFOwner<CFStringRef> marker(
            CFStringCreateWithCString(kCFAllocatorDefault, "ValuePick", kCFStringEncodingUTF8));
        // The order must match what FromCFType reads back: marker, picked value, list. The type
        // callbacks make the new array retain all three, so the local owners can release theirs on
        // return.
        void const* items[3] = {marker.get(), picked.get(), values.get()};
        CFArrayRef form = CFArrayCreate(kCFAllocatorDefault, items, 3, &kCFTypeArrayCallBacks);
        if (form == nullptr)
            throw std::bad_alloc();
        return TRVCFOwner<CFTypeRef>(form);
    }
    case AAttribVal::kTypeData: {
        trvutils::ABuffer const& data = value.GetData();
        CFDataRef form = CFDataCreate(kCFAllocatorDefault, BufferBytes(data), static_cast<CFIndex>(BufferSize(data)));
        if (form == nullptr)
            throw std::bad_alloc();
        return TRVCFOwner<CFTypeRef>(form);
    }
    default:
        return TRVCFOwner<CFTypeRef>();
    }
}

// --- Comparisons -------------------------------------------------------------

namespace {

bool SameBytes(trvutils::ABuffer const& a, trvutils::ABuffer const& b)
{
    // Empty buffers match on size alone, which keeps a possibly null data pointer away from
    // memcmp.
    return BufferSize(a) == BufferSize(b) &&
        (BufferSize(a) == 0 || std::memcmp(BufferBytes(a), BufferBytes(b), BufferSize(a)) == 0);
}

bool LessBytes(trvutils::ABuffer const& a, trvutils::ABuffer const& b)
{
    std::size_t common = std::min(BufferSize(a), BufferSize(b));
    // Compares the shared prefix as unsigned bytes, then lets the shorter buffer come first: 01 02
    // precedes 01 02 00, and 01 FF precedes 02.
    int order = common == 0 ? 0 : std::memcmp(BufferBytes(a), BufferBytes(b), common);
    return order < 0 || (order == 0 && BufferSize(a) < BufferSize(b));
}

bool LessList(std::vector<AAttribVal> const& a, std::vector<AAttribVal> const& b)
{
    // With elements of one type, the first differing pair decides, and a list that is a prefix of
    // another comes first: 1, 2 sorts before 1, 3 and also before 1, 2, 0.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](AAttribVal const& x, AAttribVal const& y) { return x < y; });
}

}  // namespace

bool operator==(AAttribVal const& a, AAttribVal const& b)
{
    // Types are never converted to each other, so integer 3 and float 3.0 are unequal.
    if (a.GetType() != b.GetType())
        return false;
    switch (a.GetType()) {
    case AAttribVal::kTypeNone:
        return true;
    case AAttribVal::kTypeFloat:
        return a.GetFloat() == b.GetFloat();
    case AAttribVal::kTypeInteger:
        return a.GetInteger() == b.GetInteger();
    case AAttribVal::kTypeBoolean:
        return a.GetBoolean() == b.GetBoolean();
    case AAttribVal::kTypeString:
        // Passing no options makes the comparison case-sensitive, so "A4" and "a4" differ.
        return CFStringCompare(a.GetString().GetCFString(), b.GetString().GetCFString(), 0) == kCFCompareEqualTo;
    case AAttribVal::kTypeArray:
        return a.GetArrayElements() == b.GetArrayElements();
    case AAttribVal::kTypePick: {
        AAttribValPick const* x = a.GetPickValue();
        AAttribValPick const* y = b.GetPickValue();
        // Two missing picks are equal, and a missing one does not equal a present one.
        if (x == nullptr || y == nullptr)
            return x == y;
        return x->pick == y->pick && x->values == y->values;
    }
    case AAttribVal::kTypeData:
        return SameBytes(a.GetData(), b.GetData());
    default:
        return false;
    }
}

bool operator<(AAttribVal const& a, AAttribVal const& b)
{
    if (a.GetType() != b.GetType())
        return false;
    switch (a.GetType()) {
    case AAttribVal::kTypeFloat:
        return a.GetFloat() < b.GetFloat();  // false when either is NaN
    case AAttribVal::kTypeInteger:
        return a.GetInteger() < b.GetInteger();
    case AAttribVal::kTypeString:
        return CFStringCompare(a.GetString().GetCFString(), b.GetString().GetCFString(), 0) == kCFCompareLessThan;
    case AAttribVal::kTypeBoolean:
        // False sorts before true, and equal Booleans are not less than each other.
        return !a.GetBoolean() && b.GetBoolean();
    case AAttribVal::kTypeArray:
        return LessList(a.GetArrayElements(), b.GetArrayElements());
    case AAttribVal::kTypePick: {
        AAttribValPick const* x = a.GetPickValue();
        AAttribValPick const* y = b.GetPickValue();
        // A missing pick sorts before a present one, and two missing picks are equivalent.
        if (x == nullptr || y == nullptr)
            return x == nullptr && y != nullptr;
        // Picked values first, then the lists of possible values. Both
        // directions of the picked comparison are made, so that the order
        // stays strict (a < b and b < a are never both true).
        if (x->pick < y->pick)
            return true;
        if (y->pick < x->pick)
            return false;
        // Reached when neither picked value is less than the other. With A4 picked in both, the
        // possible values A4 sort before A4, Letter.
        return LessList(x->values, y->values);
    }
    case AAttribVal::kTypeData:
        return LessBytes(a.GetData(), b.GetData());
    default:
        return false;  // values of type none are all equivalent
    }
}

/*
 * Reads one option from a name and a value string. The name carries the path: key, "..", type
 * letter and ".", repeated while the type is a container. A cursor enforces the order: keys and
 * types while in the name, then exactly one value, then nothing more. Calls out of order throw.
 */
#include <frontend/AOptionCoding.h>

#include <trvutils/AQVException.h>

#include <cstdlib>
#include <cstring>
#include <strings.h>

using trvutils::AQVBadParameterException;

namespace {

[[noreturn]] void ThrowSyntax()
{
    throw AQVBadParameterException("Invalid option syntax");
}

// Returns a new string that the caller must release.
CFStringRef MakeString(char const* bytes, std::size_t count)
{
    CFStringRef text = CFStringCreateWithBytes(nullptr, reinterpret_cast<UInt8 const*>(bytes),
                                               static_cast<CFIndex>(count), kCFStringEncodingUTF8, false);
    if (text == nullptr)
        ThrowSyntax();  // not UTF-8
    return text;
}

}  // namespace

AOptionDecoder::AOptionDecoder(char const* name, char const* value)
    : name_(name != nullptr ? name : ""), value_(value != nullptr ? value : "")
{
}

void AOptionDecoder::RequireName() const
{
    if (cursor_ != Cursor::InName)
        ThrowSyntax();
}

void AOptionDecoder::RequireValue() const
{
    if (cursor_ != Cursor::AtValue)
        ThrowSyntax();
}

// Takes the text up to the next ".." as the key and steps over the marker. In "a..d.b..n." the
// first call returns "a" and moves to index 3, and the second, after the type, returns "b" and
// moves to 8.
CFStringRef AOptionDecoder::DecodeKey()
{
    RequireName();
    std::size_t marker = name_.find("..", position_);
    std::size_t end = marker == std::string::npos ? name_.size() : marker;
    CFStringRef key = MakeString(name_.data() + position_, end - position_);
    position_ = marker == std::string::npos ? name_.size() : marker + 2;
    return key;
}

int AOptionDecoder::DecodeType()
{
    RequireName();
    int type = GetDefaultType();
    // A name that ends without a type letter gets the default type, and the value comes next.
    if (position_ >= name_.size()) {
        cursor_ = Cursor::AtValue;
        return type;
    }
    char letter = name_[position_];
    if (position_ + 1 >= name_.size() || name_[position_ + 1] != '.')
        ThrowSyntax();
    OptionTypeInfo const* info = GetOptionTypeInfoByLetter(static_cast<unsigned char>(letter));
    if (info == nullptr)
        throw AQVBadParameterException("Invalid option syntax: unknown entity type");
    if (info->container) {
        // Each container level adds a round of recursive decoding, so this limit also bounds the
        // stack used by a long name.
        if (++depth_ > kMaxDepth)
            throw AQVBadParameterException("Invalid option syntax: nested too deeply");
        // Skips the letter and its dot but stays in the name, because a container must be followed
        // by a child's key.
        position_ += 2;
    } else
        cursor_ = Cursor::AtValue;
    return info->type;
}

CFStringRef AOptionDecoder::DecodeString()
{
    RequireValue();
    CFStringRef text = MakeString(value_.data(), value_.size());
    cursor_ = Cursor::Done;
    return text;
}

CFNumberRef AOptionDecoder::DecodeNumber()
{
    RequireValue();
    cursor_ = Cursor::Done;
    // Only digits and signs make an integer: "12" is stored as int, "1.5" and "1e3" as double. An
    // empty value also counts as integral and gives 0.
    bool const integral = value_.find_first_not_of("0123456789-+") == std::string::npos;
    CFNumberRef number;
    if (integral) {
        int value = static_cast<int>(std::strtol(value_.c_str(), nullptr, 10));
        number = CFNumberCreate(nullptr, kCFNumberIntType, &value);
    } else {
        double value = std::strtod(value_.c_str(), nullptr);
        number = CFNumberCreate(nullptr, kCFNumberDoubleType, &value);
    }
    if (number == nullptr)
        throw std::bad_alloc();
    return number;
}

// Only "true", in any letter case, is true; "yes" and "1" are false. The result is a shared
// constant that the caller does not own.
CFBooleanRef AOptionDecoder::DecodeBoolean()
{
    RequireValue();
    cursor_ = Cursor::Done;
    return ::strcasecmp(value_.c_str(), "true") == 0 ? kCFBooleanTrue : kCFBooleanFalse;
}

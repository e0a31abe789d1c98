/*
 * Writes options as text. The callers supply key, type and value in that order; the base class
 * formats them through the append and begin/end hooks, and AToStringOptionEncoder collects the
 * pieces in one mutable string with a space between options. That string is created on first use
 * unless one was passed in.
 */
#include <frontend/AOptionCoding.h>

#include <trvutils/AQVException.h>

#include <cstdio>
#include <utility>

using trvutils::AQVBadParameterException;
using trvutils::AQVNotReadyException;

namespace {

void RequireValue(void const* value)
{
    if (value == nullptr)
        throw AQVBadParameterException("NULL pointer for value passed");
}

}  // namespace

void AOptionEncoder::EncodeKey(CFStringRef key)
{
    if (key == nullptr)
        throw AQVBadParameterException("NULL pointer for key passed");
    BeginOption();
    AppendString(key);
}

void AOptionEncoder::EncodeType(int type)
{
    OptionTypeInfo const* info = GetOptionTypeInfo(type);
    if (info == nullptr)
        throw AQVBadParameterException("Invalid option syntax: unknown entity type");
    // Strings go without a marker. Key "a" with the number 5 becomes "a..n.=5", while the string
    // "x" gives "a=x".
    if (type != entString)
        AppendString(info->marker);
}

void AOptionEncoder::EncodeString(CFStringRef value)
{
    RequireValue(value);
    AppendCString("=");
    AppendString(value);
    EndOption();
}

void AOptionEncoder::EncodeNumber(CFNumberRef value)
{
    RequireValue(value);
    char text[64];
    // Floating values are rounded to two decimals, so 1.239 is written as "1.24" and 2 stored as a
    // double as "2.00".
    if (CFNumberIsFloatType(value)) {
        double number = 0;
        CFNumberGetValue(value, kCFNumberDoubleType, &number);
        std::snprintf(text, sizeof text, "%-.2f", number);
    } else {
        int number = 0;
        CFNumberGetValue(value, kCFNumberIntType, &number);
        std::snprintf(text, sizeof text, "%i", number);
    }
    AppendCString("=");
    AppendCString(text);
    EndOption();
}

void AOptionEncoder::EncodeBoolean(CFBooleanRef value)
{
    RequireValue(value);
    AppendCString("=");
    AppendCString(CFBooleanGetValue(value) ? "true" : "false");
    EndOption();
}

// Retains a given string and appends to it, so the caller keeps its own reference and sees the
// additions.
AToStringOptionEncoder::AToStringOptionEncoder(CFMutableStringRef initial) : text_(initial)
{
    if (text_ != nullptr) {
        CFRetain(text_);
        optionStart_ = CFStringGetLength(text_);
    }
}

AToStringOptionEncoder::~AToStringOptionEncoder()
{
    if (text_ != nullptr)
        CFRelease(text_);
}

CFMutableStringRef AToStringOptionEncoder::Text()
{
    if (text_ == nullptr) {
        text_ = CFStringCreateMutable(nullptr, 0);
        if (text_ == nullptr)
            throw AQVNotReadyException("Cannot create buffer");
    }
    return text_;
}

// Writes the value as a bare name or a name with "no" in front. With "a=1 b" and an option start
// of 4, false gives "a=1 nob" and true changes nothing.
void AToStringOptionEncoder::EncodeBoolean(CFBooleanRef value)
{
    RequireValue(value);
    if (!CFBooleanGetValue(value))
        CFStringInsert(Text(), optionStart_, CFSTR("no"));
    EndOption();
}

void AToStringOptionEncoder::BeginOption()
{
    CFMutableStringRef text = Text();
    // The start must lie behind the separator, since EncodeBoolean() inserts there: after "a=1"
    // the space goes to index 3 and the option starts at 4.
    optionStart_ = CFStringGetLength(text);
    if (optionStart_ > 0) {
        CFStringAppend(text, CFSTR(" "));
        ++optionStart_;
    }
}

void AToStringOptionEncoder::AppendString(CFStringRef text)
{
    CFStringAppend(Text(), text);
}

void AToStringOptionEncoder::AppendCString(char const* text)
{
    CFStringAppendCString(Text(), text, kCFStringEncodingUTF8);
}

// The result is borrowed and stays owned by the encoder; TakeResult() is for callers that keep it.
CFMutableStringRef AToStringOptionEncoder::GetResult()
{
    return Text();
}

CFMutableStringRef AToStringOptionEncoder::TakeResult()
{
    // Makes sure a buffer exists, so the caller gets an empty string rather than null when nothing
    // was encoded. The caller then owns the reference.
    Text();
    return std::exchange(text_, nullptr);
}

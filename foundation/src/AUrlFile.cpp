// AUrl's file operations, over the Core Foundation resource functions.
#include <trvutils/AUrl.h>

#include <trvutils/ADictionary.h>

#include <CoreFoundation/CFNumber.h>

#include <limits.h>

#include <cerrno>

namespace com_trv_cups_disc_printer_util_1_0_0 {

// The caller must release the result. Null stands for an empty URL, a property that could not be
// had or a reported error, so test for it before asking for the type.
CFTypeRef AUrl::CopyProperty(CFStringRef key) const
{
    if (IsEmpty())
        return nullptr;
    SInt32 error = 0;
    CFTypeRef value = CFURLCreatePropertyFromResource(nullptr, GetCFUrl(), key, &error);
    if (value != nullptr && error != 0) {
        CFRelease(value);
        return nullptr;
    }
    return value;
}

// Null data leaves the contents alone and null properties set no attributes, so SetPOSIXMode can
// pass only a dictionary and WriteData only bytes.
bool AUrl::Write(CFDataRef data, CFDictionaryRef properties) const
{
    if (IsEmpty())
        return false;
    SInt32 error = 0;
    return CFURLWriteDataAndPropertiesToResource(GetCFUrl(), data, properties, &error) && error == 0;
}

// The caller must release the data; null means that the URL was empty or the read failed.
CFDataRef AUrl::CreateData() const
{
    if (IsEmpty())
        return nullptr;
    CFDataRef data = nullptr;
    SInt32 error = 0;
    Boolean ok = CFURLCreateDataAndPropertiesFromResource(nullptr, GetCFUrl(), &data, nullptr, nullptr, &error);
    if (!ok || error != 0) {
        if (data != nullptr)
            CFRelease(data);
        return nullptr;
    }
    return data;
}

bool AUrl::WriteDataWithProperties(__CFData const* data, ADictionary const& properties) const
{
    CFDictionaryRef dict = properties.Get();
    return Write(data, dict != nullptr && CFDictionaryGetCount(dict) > 0 ? dict : nullptr);
}

bool AUrl::WriteData(__CFData const* data) const
{
    return Write(data, nullptr);
}

bool AUrl::DeleteResource()
{
    SInt32 error = 0;
    return !IsEmpty() && CFURLDestroyResource(GetCFUrl(), &error) && error == 0;
}

bool AUrl::Exists() const
{
    TRVCFOwner<CFTypeRef> value(CopyProperty(kCFURLFileExists));
    // The type is checked before the cast, and a null from CopyProperty counts as not existing.
    return value.get() != nullptr && CFGetTypeID(value.get()) == CFBooleanGetTypeID() &&
        CFBooleanGetValue(static_cast<CFBooleanRef>(value.get()));
}

// 0 stands both for an empty file and for a length that could not be read, so it says nothing
// about whether the file exists.
unsigned int AUrl::GetFileLength() const
{
    TRVCFOwner<CFTypeRef> value(CopyProperty(kCFURLFileLength));
    SInt32 length = 0;
    if (value.get() == nullptr || CFGetTypeID(value.get()) != CFNumberGetTypeID() ||
        !CFNumberGetValue(static_cast<CFNumberRef>(value.get()), kCFNumberSInt32Type, &length))
        return 0;
    return static_cast<unsigned int>(length);
}

bool AUrl::GetPOSIXMode(unsigned short& mode) const
{
    // Cleared first, so that a false answer leaves 0 and not the caller's old value.
    mode = 0;
    TRVCFOwner<CFTypeRef> value(CopyProperty(kCFURLFilePOSIXMode));
    SInt32 read = 0;
    if (value.get() == nullptr || CFGetTypeID(value.get()) != CFNumberGetTypeID() ||
        !CFNumberGetValue(static_cast<CFNumberRef>(value.get()), kCFNumberSInt32Type, &read))
        return false;
    mode = static_cast<unsigned short>(read);
    return true;
}

bool AUrl::SetPOSIXMode(unsigned short mode)
{
    SInt32 value = mode;
    TRVCFOwner<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberSInt32Type, &value));
    if (number.get() == nullptr)
        return false;
    const void* key = kCFURLFilePOSIXMode;
    const void* item = number.get();
    TRVCFOwner<CFDictionaryRef> properties(
        CFDictionaryCreate(nullptr, &key, &item, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    return properties.get() != nullptr && Write(nullptr, properties.get());
}

// The caller must release the array. Null means failure, not an empty folder, and FilePathUtil's
// recursive delete stops on it.
CFArrayRef AUrl::CopyFolderContents() const
{
    CFTypeRef value = CopyProperty(kCFURLFileDirectoryContents);
    if (value != nullptr && CFGetTypeID(value) != CFArrayGetTypeID()) {
        CFRelease(value);
        return nullptr;
    }
    return static_cast<CFArrayRef>(value);
}

// Answers 0 on success, -1 for an empty URL, EINVAL when no path fits the buffer, otherwise the
// errno of lstat. lstat reports a final symbolic link itself, which IsSymLinkPresentAtURL and
// DeleteDirectoryAtURL depend on.
int AUrl::GetStatInfo(struct stat& info) const
{
    if (IsEmpty())
        return -1;
    UInt8 path[PATH_MAX];
    if (!CFURLGetFileSystemRepresentation(GetCFUrl(), true, path, sizeof path))
        return EINVAL;
    return lstat(reinterpret_cast<char const*>(path), &info) == 0 ? 0 : errno;
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0

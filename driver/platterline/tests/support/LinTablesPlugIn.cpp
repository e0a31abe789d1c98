// A device-management plug-in that answers only the linearisation tables:
// dye 3 {0x0F 0xFF 0x00 0x10}, dye 4 five bytes, dye 5 not a dictionary.
// The handle chooses the answer: 0 the tables, 1 a failure code, 2 none.
#include <dmfaccessor/DMFAccessorProcs.h>

#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>
#include <cstring>

namespace {

// The key is a CFNumber, which the dictionary's callbacks compare by value, so a lookup with
// another CFNumber of equal value finds it. The dictionary retains the key, hence the release.
void SetNumberKey(CFMutableDictionaryRef tables, int dye, CFTypeRef value)
{
    CFNumberRef key = CFNumberCreate(nullptr, kCFNumberIntType, &dye);
    CFDictionarySetValue(tables, key, value);
    CFRelease(key);
}

// Wraps the bytes in a dictionary under "Entries". Both local references are released at the end
// because the containers hold their own.
void SetEntries(CFMutableDictionaryRef tables, int dye, UInt8 const* bytes, CFIndex length)
{
    CFMutableDictionaryRef table =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFDataRef data = CFDataCreate(nullptr, bytes, length);
    CFDictionarySetValue(table, CFSTR("Entries"), data);
    CFDictionarySetValue(table, CFSTR("Name"), CFSTR("kept"));
    SetNumberKey(tables, dye, table);
    CFRelease(data);
    CFRelease(table);
}

// On success the caller owns the dictionary and must release it. An argument other than 7.0 fails
// like handle 1, leaving *result untouched.
int32_t CopyLinTables(void* handle, CFDictionaryRef* result, double argument)
{
    auto const mode = reinterpret_cast<std::intptr_t>(handle);
    if (mode == 1 || argument != 7.0)
        return -1;
    if (mode == 2) {
        *result = nullptr;
        return 0;
    }
    CFMutableDictionaryRef tables =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    UInt8 const three[] = {0x0F, 0xFF, 0x00, 0x10};
    UInt8 const four[] = {0x00, 0x01, 0x00, 0x02, 0xEE};
    SetEntries(tables, 3, three, sizeof three);
    SetEntries(tables, 4, four, sizeof four);
    SetNumberKey(tables, 5, CFSTR("not a table"));
    *result = tables;
    return 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void GetDMFAccessorProcs(DMFAccessorProcs* procs)
{
    std::memset(procs, 0, sizeof *procs);
    // The host reaches the function through this slot alone; the memset leaves the others null.
    procs->reserved0[1] = reinterpret_cast<void*>(&CopyLinTables);
}

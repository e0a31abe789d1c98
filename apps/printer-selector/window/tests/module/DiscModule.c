/*
 * A printer module for the icon tests. For USB it lists:
 *   "Disc 2" by name, red picture;
 *   "Disc 4" by name, without a picture;
 *   a device ID of model "Disc 4" followed by other fields, green picture;
 *   a device ID ending in model "Disc 3", blue picture.
 * Pictures are 2x2 portable pixmaps.
 */
#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFPlugInCOM.h>
#include <CoreFoundation/CFString.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* IUNKNOWN_C_GUTS expands to a reserved pointer followed by QueryInterface, AddRef and Release, so
   the module's own function comes after them. The initializer of gTable is positional and has to
   keep this order, with NULL for the reserved pointer. */
typedef struct PrinterModule {
    IUNKNOWN_C_GUTS;
    OSStatus (*PrinterBrowserInfo)(void* thisPointer, CFStringRef connectionType, CFArrayRef* entries);
} PrinterModule;

/* The table pointer has to stay the first member: a COM caller takes the address of the instance
   for a pointer to a pointer to the function table. */
typedef struct Instance {
    PrinterModule* vtable;
    ULONG references;
} Instance;

static CFUUIDRef ModuleType(void)
{
    return CFUUIDGetConstantUUIDWithBytes(NULL, 0x5D, 0x69, 0xED, 0x5E, 0xD5, 0xB5, 0x11, 0xD3, 0x9E, 0xFF, 0x00, 0x05,
                                          0x02, 0x09, 0xD9, 0xC1);
}

static CFUUIDRef ModuleInterface(void)
{
    return CFUUIDGetConstantUUIDWithBytes(NULL, 0x5E, 0xDE, 0xC4, 0xFA, 0xD5, 0xB5, 0x11, 0xD3, 0xAA, 0xF2, 0x00, 0x05,
                                          0x02, 0x09, 0xD9, 0xC1);
}

static ULONG AddRef(void* self)
{
    return ++((Instance*)self)->references;
}

/* The count left is kept in a local because the instance may be gone by the return. After the
   factory's 1 and one successful QueryInterface the count is 2, so the second Release frees it. */
static ULONG Release(void* self)
{
    Instance* instance = self;
    ULONG left = --instance->references;
    if (left == 0)
        free(instance);
    return left;
}

/* One pointer answers for both interfaces, since the table begins with the IUnknown functions. A
   successful call adds a reference that the caller has to release; a refused one sets the result
   to NULL and adds none. */
static HRESULT QueryInterface(void* self, REFIID iid, LPVOID* out)
{
    CFUUIDBytes wanted = CFUUIDGetUUIDBytes(ModuleInterface());
    CFUUIDBytes unknown = CFUUIDGetUUIDBytes(IUnknownUUID);
    if (memcmp(&iid, &wanted, sizeof iid) == 0 || memcmp(&iid, &unknown, sizeof iid) == 0) {
        AddRef(self);
        *out = self;
        return S_OK;
    }
    *out = NULL;
    return E_NOINTERFACE;
}

/* A NULL name, deviceID or colour leaves its key out of the entry. The dictionary and the list
   retain what they are given, so the references created here are released at once. */
static void Append(CFMutableArrayRef list, const char* name, const char* deviceID, const char* colour)
{
    CFMutableDictionaryRef entry =
        CFDictionaryCreateMutable(NULL, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    if (name) {
        CFStringRef text = CFStringCreateWithCString(NULL, name, kCFStringEncodingUTF8);
        CFDictionarySetValue(entry, CFSTR("Printer Browser Info"), text);
        CFRelease(text);
    }
    if (deviceID) {
        CFStringRef text = CFStringCreateWithCString(NULL, deviceID, kCFStringEncodingUTF8);
        CFDictionarySetValue(entry, CFSTR("Printer Browser DeviceID"), text);
        CFRelease(text);
    }
    if (colour) {
        char picture[128];
        size_t length = 0;
        /* The colour is written once for each of the four pixels. With "255 0 0" that is 11 bytes
           of header and two rows of 16, so 43 bytes, well inside the buffer; the terminating zero
           is not counted. */
        length +=
            (size_t)snprintf(picture, sizeof picture, "P3\n2 2\n255\n%s %s\n%s %s\n", colour, colour, colour, colour);
        CFDataRef data = CFDataCreate(NULL, (const UInt8*)picture, (CFIndex)length);
        CFDictionarySetValue(entry, CFSTR("Printer Browser Icons"), data);
        CFRelease(data);
    }
    CFArrayAppendValue(list, entry);
    CFRelease(entry);
}

/* For a connection type other than USB the caller gets -1 and a NULL list. On success the caller
   owns the array and has to release it. */
static OSStatus PrinterBrowserInfo(void* self, CFStringRef connectionType, CFArrayRef* entries)
{
    (void)self;
    *entries = NULL;
    if (CFStringCompare(connectionType, CFSTR("USB"), 0) != kCFCompareEqualTo)
        return -1;
    CFMutableArrayRef list = CFArrayCreateMutable(NULL, 0, &kCFTypeArrayCallBacks);
    Append(list, "Disc 2", NULL, "255 0 0");
    Append(list, "Disc 4", NULL, NULL);
    Append(list, NULL, "MFG:Maker;MODEL:Disc 4;CMD:PCL;", "0 255 0");
    Append(list, NULL, "MFG:Maker;MODEL:Disc 3", "0 0 255");
    *entries = list;
    return 0;
}

static PrinterModule gTable = {NULL, QueryInterface, AddRef, Release, PrinterBrowserInfo};

/* Default visibility keeps the factory exported even when the build hides symbols. The new
   instance starts with one reference, which belongs to the caller. */
__attribute__((visibility("default"))) void* DiscModuleFactory(CFAllocatorRef allocator, CFUUIDRef type)
{
    (void)allocator;
    CFUUIDBytes a = CFUUIDGetUUIDBytes(type), b = CFUUIDGetUUIDBytes(ModuleType());
    if (memcmp(&a, &b, sizeof a) != 0)
        return NULL;
    Instance* instance = malloc(sizeof *instance);
    if (!instance)
        return NULL;
    instance->vtable = &gTable;
    instance->references = 1;
    return instance;
}

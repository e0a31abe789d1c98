#include "PrinterSelector/DriverModules.h"

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFPlugInCOM.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <CFStringText.h>

#include <dirent.h>

#include <cstddef>
#include <map>
#include <mutex>

namespace selector {

namespace {

// Bundles looked at in one folder, entries taken from one module, bytes of
// one picture: a driver folder holds a few of each.
constexpr std::size_t kMaxModules = 64;
constexpr CFIndex kMaxEntries = 1024;
constexpr CFIndex kMaxIconBytes = 4 << 20;

// The printer-module interface: the plug-in header, then the browser
// information of a connection type (an array the caller releases).
struct PrinterModuleInterface {
    IUNKNOWN_C_GUTS;
    OSStatus (*PrinterBrowserInfo)(void* thisPointer, CFStringRef connectionType, CFArrayRef* entries);
};

CFUUIDRef PrinterModuleType()  // 5D69ED5E-D5B5-11D3-9EFF-00050209D9C1
{
    return CFUUIDGetConstantUUIDWithBytes(nullptr, 0x5D, 0x69, 0xED, 0x5E, 0xD5, 0xB5, 0x11, 0xD3, 0x9E, 0xFF, 0x00,
                                          0x05, 0x02, 0x09, 0xD9, 0xC1);
}

CFUUIDRef PrinterModuleInterfaceID()  // 5EDEC4FA-D5B5-11D3-AAF2-00050209D9C1
{
    return CFUUIDGetConstantUUIDWithBytes(nullptr, 0x5E, 0xDE, 0xC4, 0xFA, 0xD5, 0xB5, 0x11, 0xD3, 0xAA, 0xF2, 0x00,
                                          0x05, 0x02, 0x09, 0xD9, 0xC1);
}

std::optional<std::string> Utf8(const void* value)
{
    std::string text;
    if (!value || CFGetTypeID(value) != CFStringGetTypeID() || !cftext::CString(static_cast<CFStringRef>(value), text))
        return std::nullopt;
    return text;
}

bool IsPrinterModuleBundle(CFPlugInRef plugIn)
{
    const std::optional<std::string> identifier = Utf8(CFBundleGetIdentifier(CFPlugInGetBundle(plugIn)));
    return identifier && identifier->starts_with("com.qv.print") && identifier->find(".pm") != std::string::npos;
}

// The module's interface, or null; the plug-in and its instance stay.
PrinterModuleInterface** MakeModule(const std::string& path)
{
    TRVCFOwner<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(
        nullptr, reinterpret_cast<const UInt8*>(path.data()), static_cast<CFIndex>(path.size()), true));
    // The registry of plug-ins keeps its own reference.
    TRVCFOwner<CFPlugInRef> plugIn(url ? CFPlugInCreate(nullptr, url.get()) : nullptr);
    if (!plugIn || !IsPrinterModuleBundle(plugIn.get()))
        return nullptr;
    TRVCFOwner<CFArrayRef> factories(CFPlugInFindFactoriesForPlugInTypeInPlugIn(PrinterModuleType(), plugIn.get()));
    if (!factories || CFArrayGetCount(factories.get()) == 0)
        return nullptr;
    auto factory = static_cast<CFUUIDRef>(CFArrayGetValueAtIndex(factories.get(), 0));
    auto** instance = static_cast<IUnknownVTbl**>(CFPlugInInstanceCreate(nullptr, factory, PrinterModuleType()));
    if (!instance)
        return nullptr;
    PrinterModuleInterface** module = nullptr;
    (*instance)->QueryInterface(instance, CFUUIDGetUUIDBytes(PrinterModuleInterfaceID()),
                                reinterpret_cast<LPVOID*>(&module));
    (*instance)->Release(instance);
    return module;
}

// A module is made once per bundle and kept for the process.
PrinterModuleInterface** LoadModule(const std::string& path)
{
    static std::mutex lock;
    static auto* modules = new std::map<std::string, PrinterModuleInterface**>;
    const std::lock_guard<std::mutex> hold(lock);
    const auto known = modules->find(path);
    if (known != modules->end())
        return known->second;
    PrinterModuleInterface** module = MakeModule(path);
    if (module)
        (*modules)[path] = module;
    return module;
}

void AppendEntries(PrinterModuleInterface** module, std::vector<DriverEntry>& entries)
{
    if (!module || !(*module)->PrinterBrowserInfo)
        return;
    CFArrayRef answer = nullptr;
    if ((*module)->PrinterBrowserInfo(module, CFSTR("USB"), &answer) != 0 || !answer)
        return;
    TRVCFOwner<CFArrayRef> list(answer);
    if (CFGetTypeID(answer) != CFArrayGetTypeID())
        return;
    const CFIndex count = CFArrayGetCount(answer);
    for (CFIndex i = 0; i < count && i < kMaxEntries; ++i) {
        const void* item = CFArrayGetValueAtIndex(answer, i);
        if (!item || CFGetTypeID(item) != CFDictionaryGetTypeID())
            continue;
        const auto dict = static_cast<CFDictionaryRef>(item);
        DriverEntry entry;
        entry.modelName = Utf8(CFDictionaryGetValue(dict, CFSTR("Printer Browser Info")));
        entry.deviceID = Utf8(CFDictionaryGetValue(dict, CFSTR("Printer Browser DeviceID")));
        const void* icon = CFDictionaryGetValue(dict, CFSTR("Printer Browser Icons"));
        if (icon && CFGetTypeID(icon) == CFDataGetTypeID()) {
            const auto data = static_cast<CFDataRef>(icon);
            const CFIndex length = CFDataGetLength(data);
            if (length > 0 && length <= kMaxIconBytes)
                entry.icon.assign(CFDataGetBytePtr(data), CFDataGetBytePtr(data) + length);
        }
        entries.push_back(std::move(entry));
    }
}

}  // namespace

std::vector<DriverEntry> DriverEntriesInFolder(const std::string& folder)
{
    std::vector<DriverEntry> entries;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return entries;
    std::vector<std::string> modules;
    while (const dirent* item = readdir(dir)) {
        const std::string name = item->d_name;
        if (name.size() > 7 && name.ends_with(".plugin"))
            modules.push_back(folder + "/" + name);
        if (modules.size() >= kMaxModules)
            break;
    }
    closedir(dir);
    for (const std::string& path : modules)
        AppendEntries(LoadModule(path), entries);
    return entries;
}

std::optional<std::string> ModelOfDeviceID(std::string_view deviceID)
{
    const std::size_t at = deviceID.find("MODEL:");
    if (at == std::string_view::npos)
        return std::nullopt;
    const std::string_view rest = deviceID.substr(at + 6);
    return std::string(rest.substr(0, rest.find(';')));
}

}  // namespace selector

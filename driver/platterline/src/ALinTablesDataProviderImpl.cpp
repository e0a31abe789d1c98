// The tables are converted to host byte order once, when the provider is
// made; the plug-in's own dictionary is released right after.
#include <platterline/ILinTablesDataProvider.h>

#include <dmfaccessor/DMFAccessorProcs.h>
#include <io/IDye.h>
#include <trvutils/ADictionary.h>
#include <trvutils/AQVException.h>
#include <trvutils/AUrl.h>

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <cstring>
#include <new>
#include <vector>

using trvutils::AQVString;

namespace {

// The plug-in's second procedure: the tables of a service.
using CopyLinTablesProc = int32_t (*)(void* handle, CFDictionaryRef* tables, double argument);

// Serves the tables by the dye's clc-value. The dictionary is not changed after construction, so a
// pointer from GetEntries stays good as long as the provider lives.
class ALinTablesDataProviderImpl final : public ILinTablesDataProvider {
public:
    explicit ALinTablesDataProviderImpl(CFDictionaryRef tables)
    {
        if (tables == nullptr)
            throw trvutils::AQVInternalException("Passed invalid Dye2Table dictionary", __LINE__, __FILE__);
        // The copy is shallow: its inner dictionaries are still those of the plug-in, so each is
        // copied below before its Entries change. The loop reads keys and values from the
        // original, so replacing values in the copy cannot disturb it.
        tables_.reset(CFDictionaryCreateMutableCopy(nullptr, 0, tables));
        if (tables_.get() == nullptr)
            throw std::bad_alloc();
        CFIndex const count = CFDictionaryGetCount(tables);
        std::vector<void const*> keys(static_cast<std::size_t>(count));
        std::vector<void const*> values(static_cast<std::size_t>(count));
        CFDictionaryGetKeysAndValues(tables, keys.data(), values.data());
        for (CFIndex i = 0; i < count; ++i) {
            auto value = static_cast<CFTypeRef>(values[static_cast<std::size_t>(i)]);
            // Values of an unexpected type stay in the copy as they came, and Find checks the
            // types again for that reason.
            if (value == nullptr || CFGetTypeID(value) != CFDictionaryGetTypeID())
                continue;
            auto entries =
                static_cast<CFDataRef>(CFDictionaryGetValue(static_cast<CFDictionaryRef>(value), CFSTR("Entries")));
            if (entries == nullptr || CFGetTypeID(entries) != CFDataGetTypeID())
                continue;
            CFIndex const length = CFDataGetLength(entries);
            std::vector<UInt8> bytes(CFDataGetBytePtr(entries), CFDataGetBytePtr(entries) + length);
            // Each pair is stored high byte first: 0x0A 0xBC becomes 0x0ABC, which a little-endian
            // host stores as BC 0A. The bound b + 1 leaves an odd last byte alone and skips empty
            // data.
            for (std::size_t b = 0; b + 1 < bytes.size(); b += 2) {
                std::uint16_t const level = static_cast<std::uint16_t>((bytes[b] << 8) | bytes[b + 1]);
                std::memcpy(&bytes[b], &level, 2);
            }
            TRVCFOwner<CFDataRef> const converted(CFDataCreate(nullptr, bytes.data(), length));
            TRVCFOwner<CFMutableDictionaryRef> const entry(
                CFDictionaryCreateMutableCopy(nullptr, 0, static_cast<CFDictionaryRef>(value)));
            if (converted.get() == nullptr || entry.get() == nullptr)
                throw std::bad_alloc();
            // Both calls retain their values, so the owners above can release theirs at the end of
            // each pass.
            CFDictionarySetValue(entry.get(), CFSTR("Entries"), converted.get());
            CFDictionarySetValue(tables_.get(), keys[static_cast<std::size_t>(i)], entry.get());
        }
    }

    ALinTablesDataProviderImpl(ALinTablesDataProviderImpl const&) = delete;
    ALinTablesDataProviderImpl& operator=(ALinTablesDataProviderImpl const&) = delete;

    std::uint16_t const* GetEntries(IDye* dye) override
    {
        CFDataRef entries = Find(dye);
        // Fewer than two bytes hold no whole entry, so the caller gets null instead of a pointer
        // it could not read from.
        return entries != nullptr && CFDataGetLength(entries) >= 2
            ? reinterpret_cast<std::uint16_t const*>(CFDataGetBytePtr(entries))
            : nullptr;
    }

    std::uint16_t GetEntryCount(IDye* dye) override
    {
        CFDataRef entries = Find(dye);
        // Counts whole entries: 513 bytes give 256. A dye without a table gives 0, matching the
        // null from GetEntries.
        return entries != nullptr ? static_cast<std::uint16_t>(CFDataGetLength(entries) / 2) : 0;
    }

    // Fixed for every table, not measured from the entries: 4095, the largest 12-bit value.
    std::uint16_t GetMaxValue() override { return 0xFFF; }

private:
    // The result is borrowed from tables_ and must not be released. Null means no dye, no table
    // for its number, or a table without data under Entries.
    CFDataRef Find(IDye* dye) const
    {
        if (dye == nullptr)
            return nullptr;
        CFNumberRef number = nullptr;
        dye->GetDescription().GetData(AQVString("clc-value"), &number);
        auto table = static_cast<CFTypeRef>(CFDictionaryGetValue(tables_.get(), number));
        if (table == nullptr || CFGetTypeID(table) != CFDictionaryGetTypeID())
            return nullptr;
        auto entries =
            static_cast<CFTypeRef>(CFDictionaryGetValue(static_cast<CFDictionaryRef>(table), CFSTR("Entries")));
        return entries != nullptr && CFGetTypeID(entries) == CFDataGetTypeID() ? static_cast<CFDataRef>(entries)
                                                                               : nullptr;
    }

    TRVCFOwner<CFMutableDictionaryRef> tables_;
};

}  // namespace

// Finds and loads the DMFInfo plug-in in the bundle's plug-ins folder, asks it for its procedures,
// and has the second one copy the tables for the handle. A step that fails or throws gives null,
// so callers must be ready to work without a provider. The caller owns the result.
ILinTablesDataProvider* ILinTablesDataProvider::Create(void* handle, trvutils::ABundle const& bundle)
{
    try {
        if (bundle.GetCFBundle() == nullptr)
            return nullptr;
        trvutils::AUrl const plugins = bundle.GetPluginsUrl();
        if (!plugins.Exists())
            return nullptr;
        trvutils::AUrl const url(plugins, AQVString("DMFInfo.bundle"));
        if (!url.Exists())
            return nullptr;
        trvutils::ABundle plugin(url);
        // An executable that is already loaded is used as it is.
        if (plugin.GetCFBundle() == nullptr || (!plugin.IsExecutableLoaded() && !plugin.LoadExecutable()))
            return nullptr;
        auto get =
            reinterpret_cast<GetDMFAccessorProcsFunction>(plugin.GetFunctionForName(AQVString("GetDMFAccessorProcs")));
        if (get == nullptr)
            return nullptr;
        DMFAccessorProcs procs;
        // Zeroed first, so that a slot the plug-in does not fill reads as null and is caught by
        // the check below.
        std::memset(&procs, 0, sizeof procs);
        get(&procs);
        // The slot has no type of its own here, so CopyLinTablesProc must match the plug-in's
        // procedure exactly; the compiler cannot check it.
        auto copy = reinterpret_cast<CopyLinTablesProc>(procs.reserved0[1]);
        if (copy == nullptr)
            return nullptr;
        CFDictionaryRef copied = nullptr;
        int32_t const status = copy(handle, &copied, 7.0);
        // Takes ownership before the status is looked at, so a dictionary handed back along with
        // an error is released too.
        TRVCFOwner<CFDictionaryRef> const tables(copied);
        if (status != 0 || tables.get() == nullptr)
            return nullptr;
        return new ALinTablesDataProviderImpl(tables.get());
    } catch (...) {
        return nullptr;
    }
}

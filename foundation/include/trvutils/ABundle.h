// ABundle: a Core Foundation bundle (the driver bundle, its plug-ins) with
// its folders, information dictionary, localized strings and loadable code.
// Without a bundle every operation answers an empty value, null or false.
#ifndef TRVUTILS_ABUNDLE_H
#define TRVUTILS_ABUNDLE_H

#include <trvutils/AQVString.h>
#include <trvutils/AUrl.h>
#include <trvutils/TRVExport.h>

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/TRVCFOwner.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class AArray;

class TRV_EXPORT ABundle {
public:
    ABundle() = default;
    // Holds bundle, retaining it when retain is set (otherwise adopting it).
    ABundle(__CFBundle* bundle, bool retain);
    // The loaded bundle with that identifier, or no bundle.
    explicit ABundle(AQVString const& identifier);
    // The bundle of a bundle folder; no bundle for an empty URL.
    explicit ABundle(AUrl const& url);

    ABundle(ABundle const& other) = default;
    ABundle& operator=(ABundle const& other);
    void swap(ABundle& other) noexcept;

    // The process's main bundle, made on first use.
    static ABundle& MainBundle();

    __CFBundle* GetCFBundle() const { return bundle_.get(); }

    AUrl GetUrl() const;
    AUrl GetResourceUrl() const;
    AUrl GetPluginsUrl() const;
    AUrl GetFrameworksUrl() const;
    AUrl GetExecutableUrl() const;
    AUrl GetExecutableUrlForName(AQVString const& name) const;
    AUrl GetResourceForLocalization(AQVString const& name, AQVString const& type, AQVString const& localization) const;

    AQVString GetIdentifier() const;
    CFTypeRef GetValueForInfoKey(AQVString const& key) const;  // lent
    unsigned int GetVersionNumber() const;
    long GetRetainCount() const;

    bool LoadExecutable();
    void UnloadExecutable();
    bool IsExecutableLoaded() const;
    // One more retain that is never released: the bundle and its code stay
    // for the life of the process.
    void MakeResident() const;
    void* GetFunctionForName(AQVString const& name) const;
    void* GetDataForName(AQVString const& name) const;

    AArray GetLocalizationNames() const;
    // key, default value (empty: none), table (empty: the default table).
    AQVString LocalizedString(AQVString const& key, AQVString const& value, AQVString const& table) const;
    // The key's translation from the default table, the key itself when none.
    AQVString LocalizedString(AQVString const& key) const;

    // Component 3 of the bundle folder's path cut at "/" (the vendor folder
    // of /Library/Printers/<vendor>/...), empty with fewer components.
    AQVString GetVendorName() const;

private:
    TRVCFOwner<CFBundleRef> bundle_;
};

// Orders by bundle identifier (compared without options).
inline bool operator<(ABundle const& a, ABundle const& b)
{
    return CFStringCompare(a.GetIdentifier().GetCFString(), b.GetIdentifier().GetCFString(), 0) == kCFCompareLessThan;
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif

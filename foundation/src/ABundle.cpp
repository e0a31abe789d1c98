/*
 * Wraps a CFBundle reference and forwards queries, loading and symbol lookup to Core Foundation.
 * An object may hold no bundle, when the lookup or creation in a constructor failed; the methods
 * then answer an empty value, null, 0 or false. Ownership follows Core Foundation's naming:
 * results of Copy and Create calls are adopted, while bundles from Get calls are retained first.
 */
#include <trvutils/ABundle.h>

#include <trvutils/AArray.h>

#include "AUrlPrivate.h"

#include <utility>
#include <vector>

namespace com_trv_cups_disc_printer_util_1_0_0 {

namespace {

// Lets callers leave out an optional argument by passing an empty string, which reaches Core
// Foundation as null.
CFStringRef OrNull(AQVString const& text)
{
    return text.IsEmpty() ? nullptr : text.GetCFString();
}

}  // namespace

ABundle::ABundle(__CFBundle* bundle, bool retain)
    : bundle_(retain ? TRVCFOwner<CFBundleRef>::Retained(bundle) : TRVCFOwner<CFBundleRef>(bundle))
{
}

ABundle::ABundle(AQVString const& identifier)
{
    // The lookup returns a borrowed reference, so it needs a retain to balance the owner's
    // release. It finds only bundles already known to the process.
    bundle_ = TRVCFOwner<CFBundleRef>::Retained(CFBundleGetBundleWithIdentifier(identifier.GetCFString()));
}

ABundle::ABundle(AUrl const& url)
{
    // Create returns an owned reference, which is adopted without another retain. An empty URL
    // leaves the object without a bundle.
    if (!url.IsEmpty())
        bundle_.reset(CFBundleCreate(nullptr, url.GetCFUrl()));
}

ABundle& ABundle::operator=(ABundle const& other)
{
    // Copying first and then swapping also covers self-assignment without a test.
    ABundle copy(other);
    swap(copy);
    return *this;
}

void ABundle::swap(ABundle& other) noexcept
{
    std::swap(bundle_, other.bundle_);
}

ABundle& ABundle::MainBundle()
{
    // Made once, on the first call, and shared by all callers through the returned reference.
    static ABundle main(CFBundleGetMainBundle(), true);
    return main;
}

AUrl ABundle::GetUrl() const
{
    // The copied URL is already owned, so false makes AUrl adopt it; retaining it again would
    // leak. A null result becomes an empty AUrl. The other URL getters work the same way.
    return bundle_.get() ? AUrl(CFBundleCopyBundleURL(bundle_.get()), false) : AUrl();
}

AUrl ABundle::GetResourceUrl() const
{
    return bundle_.get() ? AUrl(CFBundleCopyResourcesDirectoryURL(bundle_.get()), false) : AUrl();
}

AUrl ABundle::GetPluginsUrl() const
{
    return bundle_.get() ? AUrl(CFBundleCopyBuiltInPlugInsURL(bundle_.get()), false) : AUrl();
}

AUrl ABundle::GetFrameworksUrl() const
{
    return bundle_.get() ? AUrl(CFBundleCopyPrivateFrameworksURL(bundle_.get()), false) : AUrl();
}

AUrl ABundle::GetExecutableUrl() const
{
    return bundle_.get() ? AUrl(CFBundleCopyExecutableURL(bundle_.get()), false) : AUrl();
}

AUrl ABundle::GetExecutableUrlForName(AQVString const& name) const
{
    return bundle_.get() ? AUrl(CFBundleCopyAuxiliaryExecutableURL(bundle_.get(), name.GetCFString()), false) : AUrl();
}

AUrl ABundle::GetResourceForLocalization(AQVString const& name, AQVString const& type,
                                         AQVString const& localization) const
{
    if (!bundle_.get())
        return AUrl();
    return AUrl(CFBundleCopyResourceURLForLocalization(bundle_.get(), name.GetCFString(), OrNull(type), nullptr,
                                                       OrNull(localization)),
                false);
}

AQVString ABundle::GetIdentifier() const
{
    return bundle_.get() ? AQVString(CFBundleGetIdentifier(bundle_.get())) : AQVString();
}

CFTypeRef ABundle::GetValueForInfoKey(AQVString const& key) const
{
    // The value is borrowed from the bundle: the caller must not release it, and must retain it to
    // keep it longer than the bundle.
    return bundle_.get() ? CFBundleGetValueForInfoDictionaryKey(bundle_.get(), key.GetCFString()) : nullptr;
}

unsigned int ABundle::GetVersionNumber() const
{
    return bundle_.get() ? CFBundleGetVersionNumber(bundle_.get()) : 0;
}

long ABundle::GetRetainCount() const
{
    // The count includes this object's own retain and those of other holders in the process.
    return bundle_.get() ? CFGetRetainCount(bundle_.get()) : 0;
}

bool ABundle::LoadExecutable()
{
    return bundle_.get() && CFBundleLoadExecutable(bundle_.get());
}

void ABundle::UnloadExecutable()
{
    if (bundle_.get())
        CFBundleUnloadExecutable(bundle_.get());
}

bool ABundle::IsExecutableLoaded() const
{
    return bundle_.get() && CFBundleIsExecutableLoaded(bundle_.get());
}

void ABundle::MakeResident() const
{
    // Each call adds one more retain, so the bundle object outlives its wrappers. UnloadExecutable
    // can still unload its code.
    if (bundle_.get())
        CFRetain(bundle_.get());  // never released, by design
}

void* ABundle::GetFunctionForName(AQVString const& name) const
{
    // Core Foundation loads the bundle's code if needed. The pointer is valid only while that code
    // stays loaded, so UnloadExecutable must not run while it is in use.
    return bundle_.get() ? CFBundleGetFunctionPointerForName(bundle_.get(), name.GetCFString()) : nullptr;
}

void* ABundle::GetDataForName(AQVString const& name) const
{
    return bundle_.get() ? CFBundleGetDataPointerForName(bundle_.get(), name.GetCFString()) : nullptr;
}

AArray ABundle::GetLocalizationNames() const
{
    if (!bundle_.get())
        return AArray(0);
    TRVCFOwner<CFArrayRef> names(CFBundleCopyBundleLocalizations(bundle_.get()));
    // The null test is needed because AArray throws on a null array. AArray retains the names
    // itself, so the copied array can be released on return.
    return names.get() ? AArray(names.get()) : AArray(0);
}

AQVString ABundle::LocalizedString(AQVString const& key, AQVString const& value, AQVString const& table) const
{
    if (!bundle_.get())
        return AQVString();
    // The copied string comes with its own retain, hence AdoptString instead of the plain
    // constructor used in GetIdentifier.
    return AdoptString(CFBundleCopyLocalizedString(bundle_.get(), key.GetCFString(), OrNull(value), OrNull(table)));
}

AQVString ABundle::LocalizedString(AQVString const& key) const
{
    // Passing the key as the default value makes a missing translation show the key itself. The
    // empty table name becomes null, which selects the default Localizable table.
    return LocalizedString(key, key, AQVString());
}

AQVString ABundle::GetVendorName() const
{
    AQVString path = GetUrl().GetSystemPath(kCFURLPOSIXPathStyle);
    std::vector<AQVString> components;
    path.ParseDelimitedString(CFSTR("/"), components);
    // Takes the fourth component of the bundle's path, so the answer depends on where the bundle
    // is installed. A path with three components or fewer gives an empty string.
    return components.size() >= 4 ? components[3] : AQVString();
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0

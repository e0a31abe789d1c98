#include <trvutils/ABundle.h>

#include <trvutils/AArray.h>

#include "AUrlPrivate.h"

#include <utility>
#include <vector>

namespace com_trv_cups_disc_printer_util_1_0_0 {

namespace {

CFStringRef OrNull(AQVString const& text)
{
    return text.IsEmpty() ? nullptr : text.GetCFString();
}

}  // namespace

ABundle::ABundle(__CFBundle* bundle, bool retain)
{
    bundle_.Reset(bundle, retain);
}

ABundle::ABundle(AQVString const& identifier)
{
    bundle_.Reset(CFBundleGetBundleWithIdentifier(identifier.GetCFString()), true);
}

ABundle::ABundle(AUrl const& url)
{
    if (!url.IsEmpty())
        bundle_.Reset(CFBundleCreate(nullptr, url.GetCFUrl()), false);
}

ABundle& ABundle::operator=(ABundle const& other)
{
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
    static ABundle main(CFBundleGetMainBundle(), true);
    return main;
}

AUrl ABundle::GetUrl() const
{
    return bundle_.Get() ? AUrl(CFBundleCopyBundleURL(bundle_.Get()), false) : AUrl();
}

AUrl ABundle::GetResourceUrl() const
{
    return bundle_.Get() ? AUrl(CFBundleCopyResourcesDirectoryURL(bundle_.Get()), false) : AUrl();
}

AUrl ABundle::GetPluginsUrl() const
{
    return bundle_.Get() ? AUrl(CFBundleCopyBuiltInPlugInsURL(bundle_.Get()), false) : AUrl();
}

AUrl ABundle::GetFrameworksUrl() const
{
    return bundle_.Get() ? AUrl(CFBundleCopyPrivateFrameworksURL(bundle_.Get()), false) : AUrl();
}

AUrl ABundle::GetExecutableUrl() const
{
    return bundle_.Get() ? AUrl(CFBundleCopyExecutableURL(bundle_.Get()), false) : AUrl();
}

AUrl ABundle::GetExecutableUrlForName(AQVString const& name) const
{
    return bundle_.Get() ? AUrl(CFBundleCopyAuxiliaryExecutableURL(bundle_.Get(), name.GetCFString()), false) : AUrl();
}

AUrl ABundle::GetResourceForLocalization(AQVString const& name, AQVString const& type,
                                         AQVString const& localization) const
{
    if (!bundle_.Get())
        return AUrl();
    return AUrl(CFBundleCopyResourceURLForLocalization(bundle_.Get(), name.GetCFString(), OrNull(type), nullptr,
                                                       OrNull(localization)),
                false);
}

AQVString ABundle::GetIdentifier() const
{
    return bundle_.Get() ? AQVString(CFBundleGetIdentifier(bundle_.Get())) : AQVString();
}

CFTypeRef ABundle::GetValueForInfoKey(AQVString const& key) const
{
    return bundle_.Get() ? CFBundleGetValueForInfoDictionaryKey(bundle_.Get(), key.GetCFString()) : nullptr;
}

unsigned int ABundle::GetVersionNumber() const
{
    return bundle_.Get() ? CFBundleGetVersionNumber(bundle_.Get()) : 0;
}

long ABundle::GetRetainCount() const
{
    return bundle_.Get() ? CFGetRetainCount(bundle_.Get()) : 0;
}

bool ABundle::LoadExecutable()
{
    return bundle_.Get() && CFBundleLoadExecutable(bundle_.Get());
}

void ABundle::UnloadExecutable()
{
    if (bundle_.Get())
        CFBundleUnloadExecutable(bundle_.Get());
}

bool ABundle::IsExecutableLoaded() const
{
    return bundle_.Get() && CFBundleIsExecutableLoaded(bundle_.Get());
}

void ABundle::MakeResident() const
{
    if (bundle_.Get())
        CFRetain(bundle_.Get());  // never released, by design
}

void* ABundle::GetFunctionForName(AQVString const& name) const
{
    return bundle_.Get() ? CFBundleGetFunctionPointerForName(bundle_.Get(), name.GetCFString()) : nullptr;
}

void* ABundle::GetDataForName(AQVString const& name) const
{
    return bundle_.Get() ? CFBundleGetDataPointerForName(bundle_.Get(), name.GetCFString()) : nullptr;
}

AArray ABundle::GetLocalizationNames() const
{
    if (!bundle_.Get())
        return AArray(0);
    TRVCFOwner<CFArrayRef> names(CFBundleCopyBundleLocalizations(bundle_.Get()));
    return names.Get() ? AArray(names.Get()) : AArray(0);
}

AQVString ABundle::LocalizedString(AQVString const& key, AQVString const& value, AQVString const& table) const
{
    if (!bundle_.Get())
        return AQVString();
    return AdoptString(CFBundleCopyLocalizedString(bundle_.Get(), key.GetCFString(), OrNull(value), OrNull(table)));
}

AQVString ABundle::LocalizedString(AQVString const& key) const
{
    return LocalizedString(key, key, AQVString());
}

AQVString ABundle::GetVendorName() const
{
    AQVString path = GetUrl().GetSystemPath(kCFURLPOSIXPathStyle);
    std::vector<AQVString> components;
    path.ParseDelimitedString(CFSTR("/"), components);
    return components.size() >= 4 ? components[3] : AQVString();
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0

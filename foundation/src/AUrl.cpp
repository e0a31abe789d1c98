/*
 * Holds a Core Foundation URL in url_ and hands out its parts as strings, numbers or further URLs.
 * The part getters test for an empty URL before calling Core Foundation and then answer with an
 * empty string, an empty URL, -1 or false. The editing calls build a changed copy of the immutable
 * CFURL and pass it to Replace, which keeps the present URL when the copy failed, and return the
 * object so that calls chain.
 */
#include <trvutils/AUrl.h>

#include "AUrlPrivate.h"

#include <utility>

namespace com_trv_cups_disc_printer_util_1_0_0 {

namespace {

// One part of the URL as a new string; empty for an empty URL.
AQVString CopiedPart(AUrl const& url, CFStringRef (*copy)(CFURLRef))
{
    return url.IsEmpty() ? AQVString() : AdoptString(copy(url.GetCFUrl()));
}

}  // namespace

// Pass true for a borrowed URL (a Get result), false for one the caller owns (a Create or Copy
// result), whose reference is taken over.
AUrl::AUrl(__CFURL const* url, bool retain)
    : url_(retain ? TRVCFOwner<CFURLRef>::Retained(url) : TRVCFOwner<CFURLRef>(url))
{
}

AUrl::AUrl(AQVString const& urlText) : url_(CFURLCreateWithString(nullptr, urlText.GetCFString(), nullptr)) {}

AUrl::AUrl(AQVString const& path, unsigned char isDirectory, long pathStyle)
    : url_(CFURLCreateWithFileSystemPath(nullptr, path.GetCFString(), pathStyle, isDirectory != 0))
{
}

// The relative text is kept apart from its base: GetString gives back only that text, while
// GetAbsolute resolves the two.
AUrl::AUrl(AUrl const& base, AQVString const& relative)
    : url_(CFURLCreateWithString(nullptr, relative.GetCFString(), base.GetCFUrl()))
{
}

AUrl& AUrl::operator=(AUrl const& other)
{
    url_ = other.url_;  // retains the new URL before releasing the old one
    return *this;
}

void AUrl::swap(AUrl& other) noexcept
{
    std::swap(url_, other.url_);
}

// Both sides are resolved first, so a relative URL can equal its absolute spelling.
bool AUrl::operator==(AUrl const& other) const
{
    return GetAbsolute().GetString() == other.GetAbsolute().GetString();
}

AQVString AUrl::GetString() const
{
    return IsEmpty() ? AQVString() : AQVString(CFURLGetString(GetCFUrl()));
}

AQVString AUrl::GetScheme() const
{
    return CopiedPart(*this, CFURLCopyScheme);
}

AQVString AUrl::GetNetLocation() const
{
    return CopiedPart(*this, CFURLCopyNetLocation);
}

AQVString AUrl::GetHostName() const
{
    return CopiedPart(*this, CFURLCopyHostName);
}

AQVString AUrl::GetUserName() const
{
    return CopiedPart(*this, CFURLCopyUserName);
}

AQVString AUrl::GetPassword() const
{
    return CopiedPart(*this, CFURLCopyPassword);
}

long AUrl::GetPortNumber() const
{
    return IsEmpty() ? -1 : CFURLGetPortNumber(GetCFUrl());
}

AQVString AUrl::GetUrlPath() const
{
    return CopiedPart(*this, CFURLCopyPath);
}

AQVString AUrl::GetSystemPath(long pathStyle) const
{
    if (IsEmpty())
        return AQVString();
    // CFURLCopyFileSystemPath would give a relative path for a relative URL, so the base is
    // applied first.
    TRVCFOwner<CFURLRef> absolute(CFURLCopyAbsoluteURL(GetCFUrl()));
    return absolute.get() ? AdoptString(CFURLCopyFileSystemPath(absolute.get(), pathStyle)) : AQVString();
}

AQVString AUrl::GetExtension() const
{
    return CopiedPart(*this, CFURLCopyPathExtension);
}

AQVString AUrl::GetLastComponent() const
{
    return CopiedPart(*this, CFURLCopyLastPathComponent);
}

bool AUrl::HasDirectoryPath() const
{
    return !IsEmpty() && CFURLHasDirectoryPath(GetCFUrl());
}

AUrl AUrl::GetAbsolute() const
{
    return IsEmpty() ? AUrl() : AUrl(CFURLCopyAbsoluteURL(GetCFUrl()), false);
}

AUrl AUrl::GetBase() const
{
    // CFURLGetBaseURL only lends its result, hence the retain; the copy made in GetAbsolute is
    // adopted instead.
    return IsEmpty() ? AUrl() : AUrl(CFURLGetBaseURL(GetCFUrl()), true);
}

// Drops three components from a copy: /A.app/Contents/MacOS/A becomes /A.app/Contents/MacOS/, then
// /A.app/Contents/, then /A.app/.
AUrl AUrl::GetBundlePathFromExecutable() const
{
    AUrl bundle(*this);
    bundle.DeleteLastComponent().DeleteLastComponent().DeleteLastComponent();
    return bundle;
}

// Takes over the caller's reference. The new URL must be complete by now, as it is derived from
// the one being replaced.
void AUrl::Replace(CFURLRef url)
{
    if (url != nullptr)
        url_.reset(url);
}

AUrl& AUrl::AppendComponent(AQVString const& name, unsigned char isDirectory)
{
    if (!IsEmpty())
        Replace(CFURLCreateCopyAppendingPathComponent(nullptr, GetCFUrl(), name.GetCFString(), isDirectory != 0));
    return *this;
}

AUrl& AUrl::DeleteLastComponent()
{
    if (!IsEmpty())
        Replace(CFURLCreateCopyDeletingLastPathComponent(nullptr, GetCFUrl()));
    return *this;
}

AUrl& AUrl::DeleteExtension()
{
    if (!IsEmpty())
        Replace(CFURLCreateCopyDeletingPathExtension(nullptr, GetCFUrl()));
    return *this;
}

AUrl& AUrl::AppendExtension(AQVString const& extension)
{
    if (!IsEmpty() && !GetLastComponent().IsEmpty())
        Replace(CFURLCreateCopyAppendingPathExtension(nullptr, GetCFUrl(), extension.GetCFString()));
    return *this;
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0

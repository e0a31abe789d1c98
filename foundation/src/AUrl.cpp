#include <trvutils/AUrl.h>

#include "AUrlPrivate.h"

#include <utility>

namespace com_trv_cups_disc_printer_util_1_0_0 {

AUrl::AUrl(__CFURL const* url, bool retain)
{
    url_.Reset(url, retain);
}

AUrl::AUrl(AQVString const& urlText) : url_(CFURLCreateWithString(nullptr, urlText.GetCFString(), nullptr)) {}

AUrl::AUrl(AQVString const& path, unsigned char isDirectory, long pathStyle)
    : url_(CFURLCreateWithFileSystemPath(nullptr, path.GetCFString(), pathStyle, isDirectory != 0))
{
}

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
    return IsEmpty() ? AQVString() : AdoptString(CFURLCopyScheme(GetCFUrl()));
}

AQVString AUrl::GetNetLocation() const
{
    return IsEmpty() ? AQVString() : AdoptString(CFURLCopyNetLocation(GetCFUrl()));
}

AQVString AUrl::GetHostName() const
{
    return IsEmpty() ? AQVString() : AdoptString(CFURLCopyHostName(GetCFUrl()));
}

AQVString AUrl::GetUserName() const
{
    return IsEmpty() ? AQVString() : AdoptString(CFURLCopyUserName(GetCFUrl()));
}

AQVString AUrl::GetPassword() const
{
    return IsEmpty() ? AQVString() : AdoptString(CFURLCopyPassword(GetCFUrl()));
}

long AUrl::GetPortNumber() const
{
    return IsEmpty() ? -1 : CFURLGetPortNumber(GetCFUrl());
}

AQVString AUrl::GetUrlPath() const
{
    return IsEmpty() ? AQVString() : AdoptString(CFURLCopyPath(GetCFUrl()));
}

AQVString AUrl::GetSystemPath(long pathStyle) const
{
    if (IsEmpty())
        return AQVString();
    ACFRef<CFURLRef> absolute(CFURLCopyAbsoluteURL(GetCFUrl()));
    return absolute.Get() ? AdoptString(CFURLCopyFileSystemPath(absolute.Get(), pathStyle)) : AQVString();
}

AQVString AUrl::GetExtension() const
{
    return IsEmpty() ? AQVString() : AdoptString(CFURLCopyPathExtension(GetCFUrl()));
}

AQVString AUrl::GetLastComponent() const
{
    return IsEmpty() ? AQVString() : AdoptString(CFURLCopyLastPathComponent(GetCFUrl()));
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
    return IsEmpty() ? AUrl() : AUrl(CFURLGetBaseURL(GetCFUrl()), true);
}

AUrl AUrl::GetBundlePathFromExecutable() const
{
    AUrl bundle(*this);
    bundle.DeleteLastComponent().DeleteLastComponent().DeleteLastComponent();
    return bundle;
}

void AUrl::Replace(CFURLRef url)
{
    if (url != nullptr)
        url_.Reset(url, false);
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

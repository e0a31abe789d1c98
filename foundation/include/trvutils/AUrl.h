// AUrl: a Core Foundation URL with whole-file reads and writes, file
// properties, folder listing and deletion. File operations answer false,
// null or an empty value on failure and never throw.
#ifndef TRVUTILS_AURL_H
#define TRVUTILS_AURL_H

#include <trvutils/AQVString.h>
#include <trvutils/TRVExport.h>

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFURL.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <sys/stat.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class ADictionary;

class TRV_EXPORT AUrl {
public:
    // An empty URL.
    AUrl() = default;
    // Holds url, retaining it when retain is set (otherwise adopting it).
    AUrl(__CFURL const* url, bool retain);
    // A URL from its text; empty when the text is not a URL.
    explicit AUrl(AQVString const& urlText);
    // A URL from a file-system path in a path style (0 POSIX; the others
    // are not supported here and give an empty URL).
    AUrl(AQVString const& path, unsigned char isDirectory, long pathStyle);
    // The text resolved against base (parsed alone when base is empty);
    // empty when the text is not a valid URL.
    AUrl(AUrl const& base, AQVString const& relative);

    AUrl(AUrl const& other) = default;
    AUrl& operator=(AUrl const& other);
    void swap(AUrl& other) noexcept;

    __CFURL const* GetCFUrl() const { return url_.get(); }
    bool IsEmpty() const { return url_.get() == nullptr; }

    // Equal when the absolute URL texts are equal (case-sensitive).
    bool operator==(AUrl const& other) const;
    bool operator!=(AUrl const& other) const { return !(*this == other); }

    // Parts: empty strings (or -1, an empty AUrl) when absent.
    AQVString GetString() const;
    AQVString GetScheme() const;
    AQVString GetNetLocation() const;
    AQVString GetHostName() const;
    AQVString GetUserName() const;
    AQVString GetPassword() const;
    long GetPortNumber() const;
    AQVString GetUrlPath() const;
    AQVString GetSystemPath(long pathStyle) const;
    AQVString GetExtension() const;
    AQVString GetLastComponent() const;
    bool HasDirectoryPath() const;
    AUrl GetAbsolute() const;
    AUrl GetBase() const;
    // Three components up: .../X.bundle/Contents/MacOS/x gives .../X.bundle.
    AUrl GetBundlePathFromExecutable() const;

    // Path changes (nothing happens to an empty URL).
    AUrl& AppendComponent(AQVString const& name, unsigned char isDirectory);
    AUrl& DeleteLastComponent();
    AUrl& DeleteExtension();
    AUrl& AppendExtension(AQVString const& extension);

    // File operations.
    CFDataRef CreateData() const;  // owned by the caller
    bool WriteDataWithProperties(__CFData const* data, ADictionary const& properties) const;
    bool WriteData(__CFData const* data) const;
    bool DeleteResource();
    bool Exists() const;
    unsigned int GetFileLength() const;
    bool GetPOSIXMode(unsigned short& mode) const;
    bool SetPOSIXMode(unsigned short mode);
    CFArrayRef CopyFolderContents() const;  // owned by the caller
    // lstat of the POSIX path: 0, the error number, or -1 for an empty URL.
    int GetStatInfo(struct stat& info) const;

private:
    bool Write(CFDataRef data, CFDictionaryRef properties) const;
    CFTypeRef CopyProperty(CFStringRef key) const;
    void Replace(CFURLRef url);

    TRVCFOwner<CFURLRef> url_;
};

// Orders by the absolute URL text (compared without options).
inline bool operator<(AUrl const& a, AUrl const& b)
{
    return CFStringCompare(a.GetAbsolute().GetString().GetCFString(), b.GetAbsolute().GetString().GetCFString(), 0) ==
        kCFCompareLessThan;
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif

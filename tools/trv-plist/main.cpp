// trv-plist: reads a property list (XML, binary or .strings text) and
// writes it to standard output as an XML property list, or binary with
// --binary.
#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <CFStringText.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kUsage[] = "usage: trv-plist [--binary|--xml] FILE\n";

// The short reason of a property-list error, on one line.
std::string Reason(CFErrorRef error)
{
    std::string text;
    if (error != nullptr) {
        // The description entry is tried first because CFErrorCopyDescription may wrap the reason
        // in a general sentence. The entry found is borrowed from this dictionary, so it must be
        // used while the dictionary is alive.
        TRVCFOwner<CFDictionaryRef> info(CFErrorCopyUserInfo(error));
        auto detail = static_cast<CFTypeRef>(CFDictionaryGetValue(info.get(), kCFErrorDescriptionKey));
        // A user info value can be of any type, so the type is checked before the cast to a
        // string.
        if (detail != nullptr && CFGetTypeID(detail) == CFStringGetTypeID()) {
            text = cftext::CString(static_cast<CFStringRef>(detail));
        } else {
            TRVCFOwner<CFStringRef> description(CFErrorCopyDescription(error));
            text = cftext::CString(description.get());
        }
    }
    // Reached with empty text when there is no error object, or when its description gave no
    // characters.
    if (text.empty())
        text = "unreadable property list";
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

int Fail(const char* path, const std::string& reason)
{
    std::fprintf(stderr, "trv-plist: %s: %s\n", path, reason.c_str());
    return 1;
}

// The whole file, or false with errno set.
bool ReadFile(const char* path, std::vector<UInt8>* bytes)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    UInt8 buf[65536];
    // Reads until the end without asking for the size first, so a pipe works as well as a regular
    // file. An empty file succeeds with no bytes.
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        // A signal that interrupts the read is no failure; the same read is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // close may overwrite errno, and main builds its message from the value the failed
            // read left.
            int saved = errno;
            close(fd);
            errno = saved;
            return false;
        }
        if (n == 0)
            break;
        bytes->insert(bytes->end(), buf, buf + n);
    }
    close(fd);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    CFPropertyListFormat format = kCFPropertyListXMLFormat_v1_0;
    const char* path = nullptr;
    // The last format option wins. A second path is refused, and so is any argument that begins
    // with a dash, a lone "-" included.
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--binary") == 0) {
            format = kCFPropertyListBinaryFormat_v1_0;
        } else if (std::strcmp(argv[k], "--xml") == 0) {
            format = kCFPropertyListXMLFormat_v1_0;
        } else if (argv[k][0] == '-' || path != nullptr) {
            std::fputs(kUsage, stderr);
            return 2;
        } else {
            path = argv[k];
        }
    }
    if (path == nullptr) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    std::vector<UInt8> bytes;
    if (!ReadFile(path, &bytes))
        return Fail(path, std::strerror(errno));
    // The data object points into the vector, and kCFAllocatorNull keeps it from freeing that
    // memory. The vector must therefore stay unchanged and outlive it, which the order of
    // declaration ensures.
    TRVCFOwner<CFDataRef> data(
        CFDataCreateWithBytesNoCopy(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size()), kCFAllocatorNull));
    TRVCFOwner<CFErrorRef> error;
    // No format is asked back, since the output format depends on the options alone. On failure
    // the result is null and the error holder receives the reason.
    TRVCFOwner<CFPropertyListRef> plist(
        CFPropertyListCreateWithData(nullptr, data.get(), kCFPropertyListImmutable, nullptr, error.out()));
    if (plist.get() == nullptr)
        return Fail(path, Reason(error.get()));

    TRVCFOwner<CFErrorRef> writeError;
    TRVCFOwner<CFDataRef> out(CFPropertyListCreateData(nullptr, plist.get(), format, 0, writeError.out()));
    if (out.get() == nullptr)
        return Fail(path, Reason(writeError.get()));
    const auto length = static_cast<size_t>(CFDataGetLength(out.get()));
    // fwrite may only fill the buffer, so a full disk can show up first at the flush; without that
    // test the program would return 0 for a truncated output.
    if (std::fwrite(CFDataGetBytePtr(out.get()), 1, length, stdout) != length || std::fflush(stdout) != 0)
        return Fail(path, std::string("cannot write the output: ") + std::strerror(errno));
    return 0;
}

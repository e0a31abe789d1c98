// trv-plugins FOLDER PROTOCOL [KEY=VALUE]...
// Shows which plug-in bundle of FOLDER, and which of its classes, the
// device model's plug-in manager uses for PROTOCOL with the matching
// dictionary {KEY: VALUE, ...}; or one error line and exit status 1.
#include <Core/DMPlugInManager.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The caller owns the returned string and must release it. The result is null when the bytes are
// not valid UTF-8, so each use below has a null check.
CFStringRef Str(const char* s)
{
    return CFStringCreateWithCString(nullptr, s, kCFStringEncodingUTF8);
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "trv-plugins: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Fail("usage: trv-plugins FOLDER PROTOCOL [KEY=VALUE]...");
    CFMutableDictionaryRef matching =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    std::string wanted;
    for (int i = 3; i < argc; ++i) {
        const char* equals = std::strchr(argv[i], '=');
        // The first '=' splits the argument: "A=B=C" gives key "A" and value "B=C", and "A=" gives
        // an empty value. An argument that starts with '=' has no key and is refused.
        if (!equals || equals == argv[i]) {
            CFRelease(matching);
            return Fail(std::string("not KEY=VALUE: ") + argv[i]);
        }
        std::string key(argv[i], static_cast<size_t>(equals - argv[i]));
        CFStringRef k = Str(key.c_str());
        CFStringRef v = Str(equals + 1);
        if (!k || !v) {
            if (k)
                CFRelease(k);
            if (v)
                CFRelease(v);
            CFRelease(matching);
            return Fail(std::string("not UTF-8: ") + argv[i]);
        }
        // The dictionary retains the key and the value, so the references made above are dropped
        // right after. A repeated key keeps its last value here, while wanted still lists each
        // argument for the error line.
        CFDictionarySetValue(matching, k, v);
        CFRelease(k);
        CFRelease(v);
        wanted += std::string(" ") + argv[i];
    }
    CFStringRef folder = Str(argv[1]);
    // The manager needs only the protocol's name.
    const objc::Protocol* protocol = objc::objc_registerProtocol(argv[2], {});
    CFBundleRef bundle = nullptr;
    // A folder name that is not UTF-8 skips the lookup and ends in the same "no plug-in" error as
    // a lookup without a match.
    objc::Class cls = folder
        ? ADMPlugInManager::sharedManager()->implementorForProtocolInFolder(protocol, matching, folder, &bundle)
        : nullptr;
    CFRelease(matching);
    if (folder)
        CFRelease(folder);
    if (!cls || !bundle) {
        return Fail(std::string("no plug-in in ") + argv[1] + " implements " + argv[2] +
                    (wanted.empty() ? "" : " for" + wanted));
    }
    // A Copy function hands over a reference, hence the release once the path is taken.
    CFURLRef url = CFBundleCopyBundleURL(bundle);
    UInt8 path[4096] = "";
    CFURLGetFileSystemRepresentation(url, true, path, sizeof path);
    CFRelease(url);
    std::printf("bundle: %s\nclass: %s\n", reinterpret_cast<const char*>(path), objc::class_getName(cls));
    return 0;
}

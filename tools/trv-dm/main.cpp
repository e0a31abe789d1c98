// trv-dm discover [--timeout S] [--type T]...
// trv-dm resolve URI
// trv-dm send URI FILE
// discover prints each service found (URI, service, model, state) by the connection
// types given (every type by default) within the idle time-out (2 s by
// default); resolve prints the state a service URI resolves to and what
// the device told; send writes the file through a generic data channel of
// the URI's "Print" service and prints what the device answers within a
// second. Errors: one line on standard error, status 1.
#include <Core/DMDataChannel.h>
#include <Core/DMDataChannelFactory.h>
#include <Core/DMDiscovery.h>
#include <Core/DMServiceInfo.h>

#include <objcruntime/AutoreleasePool.h>

#include <CFStringText.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A file sent is read whole; past this it is refused.
constexpr std::streamoff kMaxFileBytes = 256 << 20;

// The caller releases the string. Bytes that are not valid UTF-8 give null, so callers test the
// result before using it.
CFStringRef NewString(const std::string& s)
{
    return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(s.data()), static_cast<CFIndex>(s.size()),
                                   kCFStringEncodingUTF8, false);
}

// The text, or "-" for none.
std::string Text(CFStringRef s)
{
    std::string out;
    // When no text comes out, the dash still marks the place, so a missing name does not shift the
    // fields after it in a printed line.
    return cftext::CString(s, out) ? out : "-";
}

// Gives back the exit status 1, so a caller can report and leave in one step with "return
// Fail(...)".
int Fail(const std::string& message)
{
    std::fprintf(stderr, "trv-dm: %s\n", message.c_str());
    return 1;
}

int Usage()
{
    return Fail("usage: trv-dm discover [--timeout S] [--type T]... | resolve URI | send URI FILE");
}

// Gives null when the URI is not UTF-8 or no service info comes of it for the printer class.
// Otherwise the caller owns the result: Resolve and Send each release it.
ADMServiceInfo* ServiceFor(const char* uri)
{
    CFStringRef text = NewString(uri);
    ADMServiceInfo* info = text ? ADMServiceInfo::newServiceInfoWithURI(text, kPrinterDeviceClass) : nullptr;
    if (text)
        CFRelease(text);
    return info;
}

int Discover(int argc, char** argv)
{
    double timeout = 2;
    CFMutableArrayRef types = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    for (int i = 0; i < argc; ++i) {
        const std::string option = argv[i];
        // Both options take a value, so an option standing last is a usage error, just as an
        // unknown one is. The array made above has to be released on this way out too.
        if (i + 1 >= argc || (option != "--timeout" && option != "--type")) {
            CFRelease(types);
            return Usage();
        }
        const char* value = argv[++i];
        if (option == "--type") {
            CFStringRef type = NewString(value);
            if (type)
                CFArrayAppendValue(types, type);
            // The array was made with the CFType callbacks and holds its own reference, so this
            // one can go at once.
            if (type)
                CFRelease(type);
            continue;
        }
        char* end = nullptr;
        // strtod sets errno on overflow or underflow but does not clear it on success, so an old
        // error would otherwise refuse a good number.
        errno = 0;
        timeout = std::strtod(value, &end);
        // The whole value must be a number from 0 to 3600: "2.5" passes, while "2s" stops at the
        // "s" and is refused. The negated comparison also catches "nan", for which each ordinary
        // comparison is false; "inf" fails the upper limit.
        if (errno != 0 || end == value || *end != '\0' || !(timeout >= 0) || timeout > 3600) {
            CFRelease(types);
            return Fail(std::string("not a time-out in seconds: ") + value);
        }
    }
    ADMDataChannelFactory* factory = ADMDataChannelFactory::newDataChannelFactory();
    CFArrayRef channels = factory->copySupportedChannelNames();
    factory->release();
    ADMBaseDiscovery* discovery = ADMBaseDiscovery::newDiscoveryWithChannelNames(channels);
    CFRelease(channels);
    // An empty list of types is passed as null, which stands for no choice of types. The list has
    // to live until this call returns.
    CFArrayRef found =
        discovery->performDiscoveryForConnectionTypes(CFArrayGetCount(types) > 0 ? types : nullptr, timeout);
    CFRelease(types);
    if (!found) {
        discovery->release();
        return Fail("the discovery did not run");
    }
    // In URI order, so that a run prints the same as the next one.
    std::vector<std::string> lines;
    // The services are borrowed from the array, so their texts are copied into lines before the
    // array is released.
    for (CFIndex i = 0; i < CFArrayGetCount(found); ++i) {
        auto* service = static_cast<ADMServiceInfo*>(const_cast<void*>(CFArrayGetValueAtIndex(found, i)));
        lines.push_back(Text(service->uri()) + " " + Text(service->serviceName()) + " " + Text(service->modelName()) +
                        " " + std::to_string(service->serviceState()));
    }
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines)
        std::printf("%s\n", line.c_str());
    CFRelease(found);
    discovery->release();
    return 0;
}

// Ends the run loop when the resolution has its outcome.
class ResolutionWaiter : public ADMServiceInfoDelegate {
public:
    void serviceInfoDidResolve(ADMServiceInfo*) override { CFRunLoopStop(CFRunLoopGetCurrent()); }
    // The run loop stopped is that of the thread the callback runs on, so it has to be the thread
    // on which Resolve waits.
    void serviceInfoDidNotResolve(ADMServiceInfo*, CFDictionaryRef error) override
    {
        if (error) {
            CFTypeRef text = CFDictionaryGetValue(error, kDMErrorDescription);
            // The dictionary can hold any type under this key, so the type is checked before the
            // cast; anything but a string leaves the message empty.
            if (text && CFGetTypeID(text) == CFStringGetTypeID())
                message = Text(static_cast<CFStringRef>(text));
        }
        CFRunLoopStop(CFRunLoopGetCurrent());
    }
    std::string message;
};

int Resolve(const char* uri)
{
    ADMServiceInfo* info = ServiceFor(uri);
    if (!info)
        return Fail(std::string("not a service URI of the disc printer: ") + uri);
    ResolutionWaiter waiter;
    info->setDelegate(&waiter);
    info->resolveWithTimeout(10);
    // The wait is bounded at 30 s, longer than the 10 s given to the resolution, so a time-out
    // there can be reported before the wait here ends. If no callback comes at all, the program
    // still goes on.
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 30, false);
    // The waiter lives on this stack frame, so it is taken off before the frame goes away and a
    // late callback finds no dangling pointer.
    info->setDelegate(nullptr);
    const unsigned state = info->serviceState();
    std::printf("%s state %u vendor %s model %s name %s%s%s\n", uri, state, Text(info->vendorName()).c_str(),
                Text(info->modelName()).c_str(), Text(info->deviceName()).c_str(), waiter.message.empty() ? "" : ": ",
                waiter.message.c_str());
    info->release();
    // A state other than accepted gives status 1, though the line with that state has already been
    // printed on standard output.
    return state == kDMServiceStateAccepted ? 0 : 1;
}

int Send(const char* uri, const char* file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return Fail(std::string("cannot read ") + file);
    // The size is taken by seeking to the end, so that an over-large file is refused before memory
    // is set aside for it. A file of exactly 268435456 bytes (256 << 20) still passes.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || size > kMaxFileBytes)
        return Fail(std::string("too large to send: ") + file);
    in.seekg(0);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (size > 0 && !in.read(bytes.data(), size))
        return Fail(std::string("cannot read ") + file);
    ADMServiceInfo* info = ServiceFor(uri);
    if (!info)
        return Fail(std::string("not a service URI of the disc printer: ") + uri);
    // The pool lasts until the function returns, so objects autoreleased by the calls below
    // outlive the last use of the channel.
    objc::AutoreleasePool pool;
    auto* factory = ADMDataChannelFactory::newDataChannelFactory();
    // The cast gives null both for no channel and for a channel of another kind; the one test
    // below covers the two.
    auto* channel = dynamic_cast<ADMGenericDataChannel*>(factory->dataChannelWithServiceInfo(info, nullptr));
    factory->release();
    info->release();
    if (!channel || !channel->open())
        return Fail(std::string("cannot open the print channel of ") + uri);
    CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(size));
    // An empty file is not written at all: 0 bytes written equals the size 0, so the run goes
    // straight on to reading an answer.
    const long written = bytes.empty() ? 0 : channel->writeData(data);
    CFRelease(data);
    // A negative result is a status and a smaller count a partial write. Both close the channel
    // and end with an error that shows the number.
    if (written < 0 || written != static_cast<long>(size)) {
        channel->close();
        return Fail("the device did not take the file (status " + std::to_string(written) + ")");
    }
    CFMutableDataRef answer = CFDataCreateMutable(nullptr, 0);
    channel->readData(answer, 1.0);
    // The answer is written by length and not as a C string, since it may hold null bytes. An
    // empty answer prints nothing.
    std::fwrite(CFDataGetBytePtr(answer), 1, static_cast<std::size_t>(CFDataGetLength(answer)), stdout);
    CFRelease(answer);
    channel->close();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    // The program and command names are cut off, so Discover counts its options from 0. Resolve
    // and Send get their operands after an exact count; "resolve" with no URI has argc 2 and falls
    // through to the usage line.
    if (command == "discover")
        return Discover(argc - 2, argv + 2);
    if (command == "resolve" && argc == 3)
        return Resolve(argv[2]);
    if (command == "send" && argc == 4)
        return Send(argv[2], argv[3]);
    return Usage();
}

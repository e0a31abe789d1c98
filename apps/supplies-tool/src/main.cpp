// qvSuppliesTool QUEUE-ID [REPRESENTATION...]: the supplies report of a print
// queue's printer as an XML property list on standard output, made by the
// tool's "SuppliesTool.plugin" (PlugIns beside the program) from the queue's
// device URI and the representations (by default "prtMarkerSuppliesTable").
// Exit status: 0 written; 206 no queue ID, or no printer for it; 255 no device
// URI or no plug-in class; 220 no report, or writing it failed.
#include <KLDCommonLib/KLDFunctions.h>
#include <KLDCommonLib/KLDQueues.h>
#include <SuppliesTool/ASuppliesTool.h>
#include <objcruntime/Runtime.h>

#include <CoreFoundation/TRVCFOwner.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kNoPrinter = -50;
constexpr int kNoURIOrPlugIn = -1;
constexpr int kNoReport = -36;

// The command line, read once.
struct CommandLine {
    std::optional<std::string> printerID;
    std::vector<std::string> representations;
};

CommandLine ReadCommandLine(int argc, char** argv)
{
    CommandLine line;
    if (argc < 2) {
        kld::KLDLog("%s> Incorrect number of arguments. USAGE: qvSuppliesTool <DeviceID> [representation1 ...]",
                    "FATAL ERROR");
        return line;
    }
    line.printerID = argv[1];
    for (int i = 2; i < argc; ++i)
        line.representations.emplace_back(argv[i]);
    if (line.representations.empty())
        line.representations.emplace_back("prtMarkerSuppliesTable");
    return line;
}

// The principal class of the tool's plug-in, made, as a factory; or none.
objc::Object* NewPlugInFactory()
{
    TRVCFOwner<CFURLRef> plugins(CFBundleCopyBuiltInPlugInsURL(CFBundleGetMainBundle()));
    if (!plugins)
        return nullptr;
    TRVCFOwner<CFURLRef> url(
        CFURLCreateCopyAppendingPathComponent(nullptr, plugins, CFSTR("SuppliesTool.plugin"), true));
    TRVCFOwner<CFBundleRef> bundle(url ? CFBundleCreate(nullptr, url) : nullptr);
    objc::Class cls = bundle ? objc::objc_bundlePrincipalClass(bundle) : nullptr;
    return cls ? objc::class_createInstance(cls) : nullptr;
}

bool WriteAll(const UInt8* bytes, std::size_t length, std::string& error)
{
    for (std::size_t written = 0; written < length;) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes + written, length - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? std::strerror(errno) : "nothing written";
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

int Run(int argc, char** argv)
{
    const CommandLine line = ReadCommandLine(argc, argv);
    if (!line.printerID) {
        kld::KLDLog("%s> Can't get printer ID from argument list", "FATAL ERROR");
        return kNoPrinter;
    }
    const std::optional<std::string> uri = kld::SystemURIWithQueueID(*line.printerID);
    if (!uri) {
        kld::KLDLog("%s> Can't get printer from printer ID: %s", "FATAL ERROR", line.printerID->c_str());
        return kNoPrinter;
    }
    if (uri->empty())
        return kNoURIOrPlugIn;
    objc::Object* made = NewPlugInFactory();
    auto* factory = dynamic_cast<suppliestool::ASuppliesToolFactory*>(made);
    if (!factory) {
        if (made)
            made->release();
        return kNoURIOrPlugIn;
    }
    TRVCFOwner<CFStringRef> uriText(CFStringCreateWithCString(nullptr, uri->c_str(), kCFStringEncodingUTF8));
    TRVCFOwner<CFURLRef> url(uriText ? CFURLCreateWithString(nullptr, uriText, nullptr) : nullptr);
    TRVCFOwner<CFMutableArrayRef> representations(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    for (const std::string& name : line.representations) {
        TRVCFOwner<CFStringRef> text(CFStringCreateWithCString(nullptr, name.c_str(), kCFStringEncodingUTF8));
        if (text)
            CFArrayAppendValue(representations, text);
    }
    std::unique_ptr<suppliestool::ASuppliesTool> tool(url ? factory->newSuppliesTool(url, representations) : nullptr);
    TRVCFOwner<CFPropertyListRef> report(tool ? tool->copySuppliesInfo() : nullptr);
    tool.reset();
    made->release();
    TRVCFOwner<CFDataRef> data(
        report ? CFPropertyListCreateData(nullptr, report, kCFPropertyListXMLFormat_v1_0, 0, nullptr) : nullptr);
    if (!data || CFDataGetLength(data) == 0)
        return kNoReport;
    std::string error;
    if (!WriteAll(CFDataGetBytePtr(data), static_cast<std::size_t>(CFDataGetLength(data)), error)) {
        kld::KLDLog("%s> Unable to write data to output %s", "ERROR ", error.c_str());
        return kNoReport;
    }
    return 0;
}

// The standard descriptors that were closed at the start are held by
// /dev/null, so that no file or connection the tool opens takes their
// numbers; standard output read-only, so that writing the report fails
// as it would on the closed descriptor.
void HoldClosedStandardDescriptors()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int held = ::open("/dev/null", fd == STDOUT_FILENO ? O_RDONLY : O_RDWR);
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    HoldClosedStandardDescriptors();
    // A reader gone is a write error, not the end of the process.
    signal(SIGPIPE, SIG_IGN);
    return Run(argc, argv) & 0xff;
}

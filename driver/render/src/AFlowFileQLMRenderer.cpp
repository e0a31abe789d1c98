#include "render/AFlowFileQLMRenderer.h"

#include <dmf/ADMFAccessorBundle.h>
#include <printerinfo/IPrinterInformation.h>
#include <printerstatus/IPrinterStatus.h>

#include <trvutils/ACFRef.h>
#include <trvutils/AQVException.h>
#include <trvutils/AUrl.h>

#include <CoreFoundation/CoreFoundation.h>

#include <cmath>
#include <cstdint>

using trvutils::AQVString;

namespace {

// Resource files of the bundle are small; a larger one is refused unread.
constexpr unsigned int kMaxResourceBytes = 16u << 20;

// Tenths of a millimetre to dots of 1/2400 inch, halves to the even dot.
std::int32_t TenthsToDots(std::int64_t tenths)
{
    return static_cast<std::int32_t>(std::nearbyint(static_cast<double>(tenths) / 10.0 / 25.399999618530273 * 2400.0));
}

// The description's default offset in dots, 0 when it has none.
template <class Query>
std::int32_t DefaultOffset(Query query)
{
    try {
        return TenthsToDots(query());
    } catch (trvutils::AQVNotFoundException const&) {
        return 0;
    }
}

// The plug-in's number as a 32-bit integer, replacing `offset` when given.
void TakePlugInOffset(CFNumberRef number, std::int32_t& offset)
{
    if (number == nullptr)
        return;
    std::int32_t value = 0;
    if (CFGetTypeID(number) == CFNumberGetTypeID() && CFNumberGetValue(number, kCFNumberSInt32Type, &value))
        offset = value;
    CFRelease(number);
}

void ReplaceAll(std::string& text, std::string const& find, std::string const& replacement)
{
    for (std::size_t at = text.find(find); at != std::string::npos; at = text.find(find, at + replacement.size()))
        text.replace(at, find.size(), replacement);
}

bool IsUTF8(std::string const& bytes)
{
    ACFRef<CFStringRef> text(CFStringCreateWithBytes(nullptr, reinterpret_cast<UInt8 const*>(bytes.data()),
                                                     static_cast<CFIndex>(bytes.size()), kCFStringEncodingUTF8,
                                                     false));
    return text.Get() != nullptr;
}

bool IsASCII(std::string const& bytes)
{
    for (unsigned char c : bytes)
        if (c >= 0x80)
            return false;
    return true;
}

}  // namespace

void AFlowFileQLMRenderer::StartJob()
{
    std::int32_t const subtype = printerStatus_ != nullptr ? printerStatus_->GetDeviceSubtype() : 0;
    char const* flowFile = subtype == 2 ? "Quenby_Vorn_flows" : subtype == 1 ? "Quenby_Brask_flows" : nullptr;
    if (flowFile == nullptr)
        throw trvutils::AQVNotReadyException("Cannot determine the flow file needed");
    std::optional<std::string> const flow = ReadResource("FlowFiles", flowFile);
    if (!flow)
        throw trvutils::AQVNotReadyException("Cannot get the flow file data");
    SendBytes(AQVString("flow-file"), flow->data(), flow->size(), kCommandWhole);
    if (subtype == 1) {
        if (std::optional<std::string> const offsets = BuildSetOffsetsCommand())
            SendBytes(AQVString("set-offsets"), offsets->data(), offsets->size(), kCommandWhole);
    }
    AQLMRenderer::StartJob();
}

std::optional<std::string> AFlowFileQLMRenderer::BuildSetOffsetsCommand()
{
    ADMFAccessorBundle plugIn(bundle_);
    if (!plugIn.IsLoaded() || printerStatus_ == nullptr)
        return std::nullopt;
    AQVString const uri = printerStatus_->GetDeviceURI();
    DMObjectRef modelInfo = plugIn.DMCreateModelInfo(uri.GetCFString());
    if (modelInfo == nullptr)
        return std::nullopt;
    std::int32_t top = 0;
    std::int32_t left = 0;
    try {
        top = DefaultOffset([this] { return printerInfo_->GetDefaultTopOffset(); });
        TakePlugInOffset(plugIn.DMModelInfoCopyTopOffset(modelInfo), top);
        left = DefaultOffset([this] { return printerInfo_->GetDefaultLeftOffset(); });
        TakePlugInOffset(plugIn.DMModelInfoCopyLeftOffset(modelInfo), left);
    } catch (...) {
        plugIn.DMEngineRelease(modelInfo);
        throw;
    }
    plugIn.DMEngineRelease(modelInfo);

    std::optional<std::string> text = ReadResource("DataFiles", "Brask_set_offsets.pcl");
    if (!text || text->empty() || !IsUTF8(*text))
        throw trvutils::AQVNotReadyException("Cannot get set offsets command data");
    ReplaceAll(*text, "%topOffset", std::to_string(top));
    ReplaceAll(*text, "%leftOffset", std::to_string(left));
    if (!IsASCII(*text))
        return std::nullopt;
    return text;
}

CommandKeys AFlowFileQLMRenderer::GetBeginJobCommands()
{
    CommandKeys keys;
    for (char const* group : {"begin-job initial-reset", "begin-job pjl-job-header", "begin-job common-header",
                              "begin-job pcl-job-header"})
        AppendGroup(group, keys);
    return keys;
}

std::optional<std::string> AFlowFileQLMRenderer::ReadResource(char const* folder, char const* name) const
{
    trvutils::AUrl url = bundle_.GetResourceUrl();
    if (url.IsEmpty())
        return std::nullopt;
    url.AppendComponent(AQVString(folder), 1).AppendComponent(AQVString(name), 0);
    if (!url.Exists() || url.GetFileLength() > kMaxResourceBytes)
        return std::nullopt;
    ACFRef<CFDataRef> data(url.CreateData());
    if (data.Get() == nullptr)
        return std::nullopt;
    return std::string(reinterpret_cast<char const*>(CFDataGetBytePtr(data.Get())),
                       static_cast<std::size_t>(CFDataGetLength(data.Get())));
}

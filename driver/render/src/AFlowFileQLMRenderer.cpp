/*
 * Opens a job by sending a flow file chosen by the device subtype and, for subtype 1, a command
 * carrying the print offsets, before the base class starts the job. The offsets begin as the
 * printer description's defaults, may be replaced by the plug-in's values, and are checked in
 * tenths of a millimetre before being converted to dots and written into a text template. Both
 * files come from the bundle through ReadResource, which returns nothing on failure; the callers
 * turn that into an exception.
 */
#include "render/AFlowFileQLMRenderer.h"

#include <dmf/ADMFAccessorBundle.h>
#include <printerinfo/IPrinterInformation.h>
#include <printerstatus/IPrinterStatus.h>

#include <trvutils/AQVException.h>
#include <trvutils/AUrl.h>

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <cmath>
#include <cstdint>
#include <string>

using trvutils::AQVString;

namespace {

// Resource files of the bundle are small; a larger one is refused unread.
constexpr unsigned int kMaxResourceBytes = 16u << 20;

// Tenths of a millimetre to dots of 1/2400 inch, halves to the even dot.
std::int32_t TenthsToDots(std::int64_t tenths)
{
    // For example, 10 tenths are 1 mm, or 94.49 dots, which gives 94. OffsetInDots checks the
    // range before calling, so with its fallback limit of 1200 the result stays within 11339 dots
    // either way.
    return static_cast<std::int32_t>(std::nearbyint(static_cast<double>(tenths) / 10.0 / 25.399999618530273 * 2400.0));
}

// The description's default offset in tenths of a millimetre, 0 when it
// has none.
template <class Query>
std::int64_t DefaultOffset(Query query)
{
    // Only "not found" becomes 0; other exceptions pass through to the caller, which has a model
    // info to release.
    try {
        return query();
    } catch (trvutils::AQVNotFoundException const&) {
        return 0;
    }
}

// The plug-in's offset, in tenths of a millimetre as the description's,
// replacing `offset` when given.
void TakePlugInOffset(CFNumberRef number, std::int64_t& offset)
{
    if (number == nullptr)
        return;
    std::int64_t value = 0;
    // CFNumberGetValue reports false for a lossy conversion, such as 12.5 to an integer. The
    // approximate result then stays in `value` and `offset` keeps the default.
    if (CFGetTypeID(number) == CFNumberGetTypeID() && CFNumberGetValue(number, kCFNumberSInt64Type, &value))
        offset = value;
    // This function takes over the caller's reference and releases it whether or not the number
    // was usable.
    CFRelease(number);
}

// The offset in dots, when it moves the print by no more than the model's
// largest disc (its outer diameter; a 120 mm disc when it names none).
std::int32_t OffsetInDots(IPrinterInformation& info, std::int64_t tenths, char const* side)
{
    std::int64_t limit = 1200;
    try {
        // If this throws "not found", `limit` keeps its starting value.
        limit = info.GetDefaultOuterDiameter();
    } catch (trvutils::AQVNotFoundException const&) {
    }
    // The limits themselves are allowed: with 1200, an offset of -1200 passes and 1201 is refused.
    // An offset out of range is reported, not clamped.
    if (tenths < -limit || tenths > limit) {
        std::string const message = std::string("The printer's ") + side + " offset " + std::to_string(tenths) +
            " (tenths of a millimetre) is outside the model's limits " + std::to_string(-limit) + " to " +
            std::to_string(limit);
        throw trvutils::AQVBadParameterException(message.c_str());
    }
    return TenthsToDots(tenths);
}

void ReplaceAll(std::string& text, std::string const& find, std::string const& replacement)
{
    // The search resumes behind the inserted text, so a replacement is never searched again.
    // `find` must not be empty, or the loop would not end.
    for (std::size_t at = text.find(find); at != std::string::npos; at = text.find(find, at + replacement.size()))
        text.replace(at, find.size(), replacement);
}

bool IsUTF8(std::string const& bytes)
{
    // CFStringCreateWithBytes returns null when the bytes are not valid UTF-8, so creating the
    // string is the test.
    TRVCFOwner<CFStringRef> text(CFStringCreateWithBytes(nullptr, reinterpret_cast<UInt8 const*>(bytes.data()),
                                                         static_cast<CFIndex>(bytes.size()), kCFStringEncodingUTF8,
                                                         false));
    return text.get() != nullptr;
}

bool IsASCII(std::string const& bytes)
{
    // As unsigned char, bytes from 0x80 up compare as large values; a signed char would make them
    // negative and let them pass.
    for (unsigned char c : bytes)
        if (c >= 0x80)
            return false;
    return true;
}

}  // namespace

void AFlowFileQLMRenderer::StartJob()
{
    // Without a printer status the subtype counts as 0, which has no flow file, so the job is
    // refused.
    std::int32_t const subtype = printerStatus_ != nullptr ? printerStatus_->GetDeviceSubtype() : 0;
    char const* flowFile = subtype == 2 ? "Quenby_Vorn_flows" : subtype == 1 ? "Quenby_Brask_flows" : nullptr;
    if (flowFile == nullptr)
        throw trvutils::AQVNotReadyException("Cannot determine the flow file needed");
    std::optional<std::string> const flow = ReadResource("FlowFiles", flowFile);
    if (!flow)
        throw trvutils::AQVNotReadyException("Cannot get the flow file data");
    SendBytes(AQVString("flow-file"), flow->data(), flow->size(), kCommandWhole);
    if (subtype == 1) {
        // An empty result means there are no offsets to send, and the job goes on without them; a
        // bad offset or an unreadable template throws instead.
        if (std::optional<std::string> const offsets = BuildSetOffsetsCommand())
            SendBytes(AQVString("set-offsets"), offsets->data(), offsets->size(), kCommandWhole);
    }
    AQLMRenderer::StartJob();
}

std::optional<std::string> AFlowFileQLMRenderer::BuildSetOffsetsCommand()
{
    ADMFAccessorBundle plugIn(bundle_);
    // Without a loaded plug-in the offset command is left out altogether, even if the description
    // has default offsets.
    if (!plugIn.IsLoaded() || printerStatus_ == nullptr)
        return std::nullopt;
    AQVString const uri = printerStatus_->GetDeviceURI();
    DMObjectRef modelInfo = plugIn.DMCreateModelInfo(uri.GetCFString());
    if (modelInfo == nullptr)
        return std::nullopt;
    std::int64_t topTenths = 0;
    std::int64_t leftTenths = 0;
    try {
        // The default is read first, so it stands wherever the plug-in gives no usable number.
        topTenths = DefaultOffset([this] { return printerInfo_->GetDefaultTopOffset(); });
        TakePlugInOffset(plugIn.DMModelInfoCopyTopOffset(modelInfo), topTenths);
        leftTenths = DefaultOffset([this] { return printerInfo_->GetDefaultLeftOffset(); });
        TakePlugInOffset(plugIn.DMModelInfoCopyLeftOffset(modelInfo), leftTenths);
    } catch (...) {
        // The model info has no owner object, so it is released by hand on this path and again on
        // the normal one. The range checks, which can throw, come after both.
        plugIn.DMEngineRelease(modelInfo);
        throw;
    }
    plugIn.DMEngineRelease(modelInfo);
    std::int32_t const top = OffsetInDots(*printerInfo_, topTenths, "top");
    std::int32_t const left = OffsetInDots(*printerInfo_, leftTenths, "left");

    std::optional<std::string> text = ReadResource("DataFiles", "Brask_set_offsets.pcl");
    if (!text || text->empty() || !IsUTF8(*text))
        throw trvutils::AQVNotReadyException("Cannot get set offsets command data");
    // The numbers go in as decimal text, so a top offset of 94 dots turns each "%topOffset" into
    // "94".
    ReplaceAll(*text, "%topOffset", std::to_string(top));
    ReplaceAll(*text, "%leftOffset", std::to_string(left));
    // A template that is valid UTF-8 but not plain ASCII drops the command without an error.
    if (!IsASCII(*text))
        return std::nullopt;
    return text;
}

CommandKeys AFlowFileQLMRenderer::GetBeginJobCommands()
{
    CommandKeys keys;
    // There is no catch here, unlike in AFeltroonRenderer: a missing group stops the start of the
    // job instead of shortening the list.
    for (char const* group :
         {"begin-job initial-reset", "begin-job pjl-job-header", "begin-job common-header", "begin-job pcl-job-header"})
        AppendGroup(group, keys);
    return keys;
}

std::optional<std::string> AFlowFileQLMRenderer::ReadResource(char const* folder, char const* name) const
{
    trvutils::AUrl url = bundle_.GetResourceUrl();
    if (url.IsEmpty())
        return std::nullopt;
    url.AppendComponent(AQVString(folder), 1).AppendComponent(AQVString(name), 0);
    // The length is tested before loading, so an oversized file never reaches memory; a file of
    // exactly the limit is accepted.
    if (!url.Exists() || url.GetFileLength() > kMaxResourceBytes)
        return std::nullopt;
    TRVCFOwner<CFDataRef> data(url.CreateData());
    if (data.get() == nullptr)
        return std::nullopt;
    // The bytes are copied by length, so zero bytes survive and the string outlives the data
    // object released on return.
    return std::string(reinterpret_cast<char const*>(CFDataGetBytePtr(data.get())),
                       static_cast<std::size_t>(CFDataGetLength(data.get())));
}

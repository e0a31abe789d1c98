#include "KLDCommonLib/KLDDebugReport.h"

#include <unistd.h>

#include "KLDCommonLib/KLDRawDeviceIDParser.h"

namespace {

std::string AsUTF8(std::string text)
{
    if (!launchevent::IsUTF8(text))
        for (char& c : text)
            if (static_cast<unsigned char>(c) >= 0x80)
                c = '?';
    return text;
}

}  // namespace

std::string KLDDebugReportText(const std::optional<std::string>& deviceID)
{
    std::optional<std::string> id;
    if (deviceID)
        id = AsUTF8(deviceID->substr(0, kKLDDebugReportMaxDeviceIDBytes));
    std::string text = "Device information:\n\n";
    text += "Device id:\n" + id.value_or(std::string()) + "\n\n";
    if (const auto parser = KLDRawDeviceIDParser::withDeviceIDString(id)) {
        text += "Device id elements:\n\n";
        for (const auto& element : parser->elements())
            text += element.description + " = " + element.value + "\n";
    }
    return text;
}

bool KLDIsDebugUtilityRequest(const launchevent::Event& event)
{
    return event.eventClass == kKLDDebugUtilityEventClass && event.eventID == kKLDDebugUtilityRequest;
}

std::string KLDDebugUtilitySocketPath(std::string_view bundleIdentifier)
{
    if (!launchevent::IsValidBundleIdentifier(bundleIdentifier))
        return {};
    return launchevent::SocketPath(std::string(bundleIdentifier) + ".debug");
}

bool KLDDebugUtilityListener::startListening(std::string_view bundleIdentifier)
{
    stopListening();
    const std::string path = KLDDebugUtilitySocketPath(bundleIdentifier);
    if (!path.empty())
        socket_ = launchevent::Listener::AtPath(path, geteuid());
    return socket_.has_value();
}

bool KLDDebugUtilityListener::serviceSocket()
{
    if (!socket_)
        return false;
    auto request = socket_->ReceiveRequest(0);
    if (!request || !KLDIsDebugUtilityRequest(request->Taken()))
        return false;
    launchevent::Event answer{std::string(kKLDDebugUtilityEventClass), std::string(kKLDDebugUtilityResponse), {}};
    answer.AddText(kKLDDebugUtilityDataKeyword, KLDDebugReportText(source_ ? source_() : std::nullopt));
    return request->Answer(answer);
}

std::optional<std::string> KLDRequestDebugReport(const std::string& socketPath, int timeoutMs)
{
    const launchevent::Event request{std::string(kKLDDebugUtilityEventClass), std::string(kKLDDebugUtilityRequest), {}};
    const auto answer = launchevent::SendRequest(socketPath, request, timeoutMs);
    if (!answer || answer->eventClass != kKLDDebugUtilityEventClass || answer->eventID != kKLDDebugUtilityResponse)
        return std::nullopt;
    const launchevent::Parameter* data = answer->Find(kKLDDebugUtilityDataKeyword);
    if (!data || data->type == launchevent::kTypeList)
        return std::nullopt;
    return data->text;
}

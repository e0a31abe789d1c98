/*
 * Builds a plain text report about a device ID and serves it over a local socket, with a matching
 * client call. The listener takes a request, checks its class and ID, asks its source for the
 * device ID and answers with the report text. The device ID comes from a printer, so it is cut to
 * a maximum length, made valid UTF-8 and stripped of raw controls before it is put in the report.
 */
#include "KLDCommonLib/KLDDebugReport.h"

#include <unistd.h>

#include "KLDCommonLib/KLDRawDeviceIDParser.h"

namespace kld {

namespace {

std::string AsUTF8(std::string text)
{
    // One bad sequence turns each non-ASCII byte of the text into '?', not just the bad ones. A
    // character split by the caller's length cut has this effect too.
    if (!launchevent::IsUTF8(text))
        for (char& c : text)
            if (static_cast<unsigned char>(c) >= 0x80)
                c = '?';
    return text;
}

// A code point that moves or hides text where the report is shown: the C0
// and C1 controls, DEL, and the marks and overrides of the text direction.
bool IsControl(char32_t point)
{
    return point < 0x20 || (point >= 0x7F && point <= 0x9F) || point == 0x200E || point == 0x200F ||
        (point >= 0x202A && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069) || point == 0x061C;
}

// The printer's text as the asker sees it: each control as a visible
// escape ("\x1B", "\u202E"), a backslash doubled; everything else as it is
// (valid UTF-8 by then).
std::string Visible(const std::string& text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t point = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
            point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        if (c == '\\') {
            out += "\\\\";
        } else if (IsControl(point) && point < 0x100) {
            out += "\\x";
            out += digits[(point >> 4) & 0xF];
            out += digits[point & 0xF];
        } else if (IsControl(point)) {
            out += "\\u";
            // Four digits are enough, since the highest point that IsControl accepts is 0x2069.
            for (int shift = 12; shift >= 0; shift -= 4)
                out += digits[(point >> shift) & 0xF];
        } else {
            out.append(text, i, length);
        }
        i += length;
    }
    return out;
}

}  // namespace

std::string KLDDebugReportText(const std::optional<std::string>& deviceID)
{
    // Stays empty when there is no device ID; the report then has its heading with a blank value.
    std::optional<std::string> id;
    if (deviceID)
        id = AsUTF8(deviceID->substr(0, kKLDDebugReportMaxDeviceIDBytes));
    std::string text = "Device information:\n\n";
    text += "Device id:\n" + Visible(id.value_or(std::string())) + "\n\n";
    if (const auto parser = KLDRawDeviceIDParser::withDeviceIDString(id)) {
        text += "Device id elements:\n\n";
        for (const auto& element : parser->elements())
            text += Visible(element.description) + " = " + Visible(element.value) + "\n";
    }
    // Escapes take more room than the bytes they stand for: a report of a
    // device ID of controls is cut where one answer ends, at a character.
    if (text.size() > kKLDDebugReportMaxBytes) {
        // text[end] is the first byte to be dropped. While it is a continuation byte the cut lies
        // inside a character, so it moves back to the lead byte and the whole character goes.
        std::size_t end = kKLDDebugReportMaxBytes;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        text.resize(end);
    }
    return text;
}

bool KLDIsDebugUtilityRequest(const launchevent::Event& event)
{
    return event.eventClass == kKLDDebugUtilityEventClass && event.eventID == kKLDDebugUtilityRequest;
}

std::string KLDDebugUtilitySocketPath(std::string_view bundleIdentifier)
{
    // The empty path tells startListening() to open no socket.
    if (!launchevent::IsValidBundleIdentifier(bundleIdentifier))
        return {};
    return launchevent::SocketPath(std::string(bundleIdentifier) + ".debug");
}

bool KLDDebugUtilityListener::startListening(std::string_view bundleIdentifier)
{
    // A second call replaces the earlier socket, even if the new identifier is then refused.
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
    // A request of another class or ID is dropped without an answer, and the caller gets false.
    if (!request || !KLDIsDebugUtilityRequest(request->Taken()))
        return false;
    launchevent::Event answer{std::string(kKLDDebugUtilityEventClass), std::string(kKLDDebugUtilityResponse), {}};
    // Without a source the answer is still sent, with a report that has no device ID.
    answer.AddText(kKLDDebugUtilityDataKeyword, KLDDebugReportText(source_ ? source_() : std::nullopt));
    return request->Answer(answer);
}

std::optional<std::string> KLDRequestDebugReport(const std::string& socketPath, int timeoutMs)
{
    const launchevent::Event request{std::string(kKLDDebugUtilityEventClass), std::string(kKLDDebugUtilityRequest), {}};
    const auto answer = launchevent::SendRequest(socketPath, request, timeoutMs);
    // A reply counts only if both its class and its ID match; otherwise the result is the same as
    // for no reply.
    if (!answer || answer->eventClass != kKLDDebugUtilityEventClass || answer->eventID != kKLDDebugUtilityResponse)
        return std::nullopt;
    const launchevent::Parameter* data = answer->Find(kKLDDebugUtilityDataKeyword);
    // A list parameter is refused, because the report is expected as text.
    if (!data || data->type == launchevent::kTypeList)
        return std::nullopt;
    return data->text;
}

}  // namespace kld

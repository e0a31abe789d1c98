#include "JobRequest.h"

#include <cstdio>

namespace frontend {

std::string IPPLanguage(std::string const& language)
{
    std::string text = language.substr(0, language.find_first_of(".@"));
    if (text.empty() || text == "C" || text == "POSIX")
        return "en";
    for (char& c : text) {
        if (c == '_')
            c = '-';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool SendJobRequest(LibcupsIPP const& cups, JobRequestTarget const& target, int operation, char const* requested,
                    int connectMilliseconds, ipp_t*& response)
{
    response = nullptr;
    http_t* http = cups.httpConnect2(target.server.c_str(), target.port, nullptr, AF_UNSPEC, cups.cupsEncryption(), 1,
                                     connectMilliseconds, nullptr);
    if (http == nullptr)
        return false;
    ipp_t* request = cups.ippNew();
    cups.ippSetOperation(request, static_cast<ipp_op_t>(operation));
    cups.ippSetRequestId(request, 1);
    std::string const language = IPPLanguage(target.language);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_CHARSET, "attributes-charset", nullptr,
                      target.charset.c_str());
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_LANGUAGE, "attributes-natural-language", nullptr,
                      language.c_str());
    char uri[1024];
    std::snprintf(uri, sizeof uri, "ipp://%s:%d/printers/%s", target.server.c_str(), target.port, target.queue.c_str());
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    cups.ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", target.jobId);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, target.user.c_str());
    if (requested != nullptr)
        cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, requested);
    response = cups.cupsDoRequest(http, request, "/jobs/");
    cups.httpClose(http);
    return true;
}

std::string CollectionOptionText(LibcupsIPP const& cups, ipp_t* response, char const* name)
{
    // A collection of a few short members is all a job option holds.
    constexpr int kMostMembers = 16;
    constexpr std::size_t kMostText = 1024;
    std::string text;
    ipp_attribute_t* found = cups.ippFindAttribute(response, name, IPP_TAG_BEGIN_COLLECTION);
    ipp_t* collection = found != nullptr ? cups.ippGetCollection(found, 0) : nullptr;
    int members = 0;
    for (ipp_attribute_t* member = collection != nullptr ? cups.ippFirstAttribute(collection) : nullptr;
         member != nullptr && members < kMostMembers; member = cups.ippNextAttribute(collection), ++members) {
        char const* memberName = cups.ippGetName(member);
        std::string value;
        switch (cups.ippGetValueTag(member)) {
        case IPP_TAG_INTEGER:
        case IPP_TAG_ENUM:
            value = std::to_string(cups.ippGetInteger(member, 0));
            break;
        case IPP_TAG_KEYWORD:
        case IPP_TAG_NAME:
        case IPP_TAG_TEXT:
            if (char const* word = cups.ippGetString(member, 0, nullptr))
                value = word;
            break;
        default:
            break;
        }
        // Only plain words: a member's value never brings its own syntax.
        char const* const syntax = " \t{}=\"'\\";
        if (memberName == nullptr || *memberName == '\0' || value.empty() ||
            std::string(memberName).find_first_of(syntax) != std::string::npos ||
            value.find_first_of(syntax) != std::string::npos)
            continue;
        text += (text.empty() ? "" : " ") + std::string(memberName) + "=" + value;
    }
    if (text.empty() || text.size() > kMostText)
        return std::string();
    return "{" + text + "}";
}

}  // namespace frontend

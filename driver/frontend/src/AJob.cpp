#include <frontend/AJob.h>

#include <frontend/ACUPSEnvironment.h>
#include <frontend/SignalRelay.h>

#include "SchedulerLibcups.h"

#include <trvutils/AQVException.h>

#include <cstdio>
#include <string>

using trvutils::AQVBadParameterException;
using trvutils::AQVException;
using trvutils::AQVNotReadyException;
using trvutils::AQVString;

using frontend::LibcupsIPP;
using frontend::SchedulerLibcups;

namespace {

// The natural language as IPP writes it: "fr_FR.UTF-8" gives "fr-fr";
// "C", "POSIX" and an empty text give "en".
std::string IPPLanguage(AQVString const& language)
{
    std::string text = language.GetUTF8String();
    text = text.substr(0, text.find_first_of(".@"));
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

}  // namespace

AJob::AJob(char const* const* argv, int argc)
{
    if (argc == 0) {
        while (argv != nullptr && argv[argc] != nullptr)
            ++argc;
    }
    if (argc != 6 && argc != 7)
        throw AQVBadParameterException("Usage: printer-id jobId userName jobTitle copies options [file]");
    unsigned int const encoding = ACUPSEnvironment::Instance().GetEncoding();
    jobId_ = ToInteger(argv[1], 0);
    userName_ = AQVString(argv[2], encoding);
    title_ = AQVString(argv[3], encoding);
    copies_ = ToInteger(argv[4], 0);
    ACupsOptions options(AQVString(argv[5], encoding));
    options_.Swap(options);
    if (argc == 7) {
        if (argv[6] == nullptr || argv[6][0] == '\0')
            throw AQVBadParameterException("'AJob::AJob()' - job file is not a valid file url");
        fileName_ = AQVString(argv[6], encoding);
    }
    Validate();
}

AJob& AJob::operator=(AJob other) noexcept
{
    Swap(other);
    return *this;
}

AJob::~AJob() = default;

void AJob::Swap(AJob& other) noexcept
{
    options_.Swap(other.options_);
    std::swap(jobId_, other.jobId_);
    userName_.Swap(other.userName_);
    title_.Swap(other.title_);
    std::swap(copies_, other.copies_);
    fileName_.Swap(other.fileName_);
}

void AJob::Validate() const
{
    ACUPSEnvironment::Instance().Validate();
    if (jobId_ == 0)
        throw AQVNotReadyException("'AJob::Validate()' - invalid Job Id");
    if (userName_.IsEmpty())
        throw AQVNotReadyException("'AJob::Validate()' - invalid User Name");
    if (title_.IsEmpty())
        throw AQVNotReadyException("'AJob::Validate()' - invalid Job Title");
    if (copies_ == 0)
        throw AQVNotReadyException("'AJob::Validate()' - invalid Copies");
}

AStringArray AJob::CreateArgv() const
{
    Validate();
    ACUPSEnvironment const& environment = ACUPSEnvironment::Instance();
    unsigned int const encoding = environment.GetEncoding();
    AStringArray argv(fileName_.IsEmpty() ? 6 : 7);
    argv.Append(environment.GetQueueName().GetCString(encoding));
    argv.Append(ToText(jobId_).GetCString(encoding));
    argv.Append(userName_.GetCString(encoding));
    argv.Append(title_.GetCString(encoding));
    argv.Append(ToText(copies_).GetCString(encoding));
    argv.Append(options_.GetStringRepresentation().GetCString(encoding));
    if (!fileName_.IsEmpty())
        argv.Append(fileName_.GetCString(encoding));
    return argv;
}

ipp_t* AJob::DoJobRequest(int operation, char const* requested, int connectMilliseconds) const
{
    ARelayedSignalsBlock block;
    // libcups is loaded now, the first time the job asks; without it the
    // scheduler cannot be reached.
    LibcupsIPP const* const cups = SchedulerLibcups();
    ACUPSEnvironment const& environment = ACUPSEnvironment::Instance();
    std::string server = environment.GetServerName().GetUTF8String();
    int const port = static_cast<int>(environment.GetIPPPort());
    http_t* http = cups == nullptr ? nullptr
                                   : cups->httpConnect2(server.c_str(), port, nullptr, AF_UNSPEC,
                                                        cups->cupsEncryption(), 1, connectMilliseconds, nullptr);
    if (http == nullptr)
        throw AQVException(trvutils::kTamselTimeoutError, "'AJob::CancelJob()' - unable to connect to server", 0,
                           nullptr);
    ipp_t* request = cups->ippNew();
    cups->ippSetOperation(request, static_cast<ipp_op_t>(operation));
    cups->ippSetRequestId(request, 1);
    std::string charset = environment.GetCharsetName().GetUTF8String();
    std::string language = IPPLanguage(environment.GetLanguage());
    cups->ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_CHARSET, "attributes-charset", nullptr, charset.c_str());
    cups->ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_LANGUAGE, "attributes-natural-language", nullptr,
                       language.c_str());
    char uri[1024];
    std::snprintf(uri, sizeof uri, "ipp://%s:%d/printers/%s", server.c_str(), port,
                  environment.GetQueueName().GetUTF8String());
    cups->ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    cups->ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", static_cast<int>(jobId_));
    cups->ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                       userName_.GetUTF8String());
    if (requested != nullptr)
        cups->ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, requested);
    ipp_t* response = cups->cupsDoRequest(http, request, "/jobs/");
    cups->httpClose(http);
    return response;
}

void AJob::CancelJob() const
{
    if (ipp_t* response = DoJobRequest(IPP_OP_CANCEL_JOB, nullptr, 30000))
        SchedulerLibcups()->ippDelete(response);
}

std::string AJob::GetCollectionAttribute(char const* name) const
{
    // A collection of a few short members is all a job option holds.
    constexpr int kMostMembers = 16;
    constexpr std::size_t kMostText = 1024;
    std::string text;
    try {
        ipp_t* response = DoJobRequest(IPP_OP_GET_JOB_ATTRIBUTES, name, 2000);
        if (response == nullptr)
            return text;
        LibcupsIPP const& cups = *SchedulerLibcups();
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
        cups.ippDelete(response);
    } catch (AQVException const&) {
        return std::string();
    }
    if (text.empty() || text.size() > kMostText)
        return std::string();
    return "{" + text + "}";
}

std::optional<std::string> AJob::GetPrinterStateMessage() const
{
    std::optional<std::string> message;
    try {
        if (ipp_t* response = DoJobRequest(IPP_OP_GET_JOB_ATTRIBUTES, "job-printer-state-message", 2000)) {
            LibcupsIPP const& cups = *SchedulerLibcups();
            if (cups.ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE) {
                ipp_attribute_t* found = cups.ippFindAttribute(response, "job-printer-state-message", IPP_TAG_TEXT);
                char const* text = found != nullptr ? cups.ippGetString(found, 0, nullptr) : nullptr;
                message = text != nullptr ? text : "";
            }
            cups.ippDelete(response);
        }
    } catch (AQVException const&) {
    }
    return message;
}

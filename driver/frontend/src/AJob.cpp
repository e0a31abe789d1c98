/*
 * Turns the argument list that CUPS passes to a filter into a job object, and that object back
 * into such a list. Text is converted with the encoding of the shared ACUPSEnvironment, which also
 * supplies the queue, server and language. Validate() guards both directions, so neither a
 * constructed job nor a generated list lacks an id, user, title or copy count. The scheduler
 * requests all go through DoJobRequest(), whose callers own the response and must delete it with
 * the same libcups table. Cancelling reports failure by exception, while the two queries turn a
 * failed connection into an empty result.
 */
#include <frontend/AJob.h>

#include <frontend/ACUPSEnvironment.h>
#include <frontend/SignalRelay.h>

#include "JobRequest.h"
#include "SchedulerLibcups.h"

#include <trvutils/AQVException.h>

#include <string>

using trvutils::AQVBadParameterException;
using trvutils::AQVException;
using trvutils::AQVNotReadyException;
using trvutils::AQVString;

using frontend::JobRequestTarget;
using frontend::LibcupsIPP;
using frontend::SchedulerLibcups;

AJob::AJob(char const* const* argv, int argc)
{
    // An argc of 0 asks for counting up to the terminating null. A null argv leaves the count at
    // 0, which the size check below rejects.
    if (argc == 0) {
        while (argv != nullptr && argv[argc] != nullptr)
            ++argc;
    }
    // Six entries mean the job has no file argument, seven mean argv[6] names one. argv[0] is
    // counted but not read.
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
    // Runs last, when the fields are filled, so a zero id or copy count or an empty user or title
    // makes construction fail.
    Validate();
}

// Taking the argument by value does the copying before the body runs, so the body only swaps and
// can be noexcept; the old contents go away with the parameter.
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

// Builds the list in the order the constructor reads it, with the queue name as entry 0. A job 12
// with 2 copies and no file gives six entries, with "12" at index 1 and "2" at index 4.
AStringArray AJob::CreateArgv() const
{
    Validate();
    ACUPSEnvironment const& environment = ACUPSEnvironment::Instance();
    unsigned int const encoding = environment.GetEncoding();
    // Reserving the final size here lets the Append() calls below fill the slots without
    // reallocating.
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

// Sends one IPP operation for this job and returns the response, which the caller must delete. The
// result can be null, so callers test it before use. A missing library and a failed request both
// end in the same exception.
ipp_t* AJob::DoJobRequest(int operation, char const* requested, int connectMilliseconds) const
{
    // Relayed signals stay blocked until this function returns or throws, covering the library
    // load as well as the exchange.
    ARelayedSignalsBlock block;
    // libcups is loaded now, the first time the job asks; without it the
    // scheduler cannot be reached.
    LibcupsIPP const* const cups = SchedulerLibcups();
    ACUPSEnvironment const& environment = ACUPSEnvironment::Instance();
    JobRequestTarget target;
    target.server = environment.GetServerName().GetUTF8String();
    target.port = static_cast<int>(environment.GetIPPPort());
    target.queue = environment.GetQueueName().GetUTF8String();
    target.jobId = static_cast<int>(jobId_);
    target.user = userName_.GetUTF8String();
    target.charset = environment.GetCharsetName().GetUTF8String();
    target.language = environment.GetLanguage().GetUTF8String();
    ipp_t* response = nullptr;
    // The null test must come first: the second operand dereferences cups.
    if (cups == nullptr ||
        !frontend::SendJobRequest(*cups, target, operation, requested, connectMilliseconds, response))
        throw AQVException(trvutils::kTamselTimeoutError, "'AJob::CancelJob()' - unable to connect to server", 0,
                           nullptr);
    return response;
}

void AJob::CancelJob() const
{
    // Once DoJobRequest() has returned, SchedulerLibcups() has already delivered a table in this
    // call, so it is used without a null check. The timeout is 30 seconds here against 2 for the
    // queries.
    if (ipp_t* response = DoJobRequest(IPP_OP_CANCEL_JOB, nullptr, 30000))
        SchedulerLibcups()->ippDelete(response);
}

// Returns an empty string both when the scheduler cannot be reached and when it sends no response,
// so a caller cannot tell these cases apart.
std::string AJob::GetCollectionAttribute(char const* name) const
{
    std::string text;
    try {
        ipp_t* response = DoJobRequest(IPP_OP_GET_JOB_ATTRIBUTES, name, 2000);
        if (response == nullptr)
            return text;
        LibcupsIPP const& cups = *SchedulerLibcups();
        text = frontend::CollectionOptionText(cups, response, name);
        cups.ippDelete(response);
    } catch (AQVException const&) {
        return std::string();
    }
    return text;
}

// Distinguishes two kinds of missing text: nullopt means no successful answer was received, an
// empty string means the scheduler answered without a message.
std::optional<std::string> AJob::GetPrinterStateMessage() const
{
    std::optional<std::string> message;
    try {
        if (ipp_t* response = DoJobRequest(IPP_OP_GET_JOB_ATTRIBUTES, "job-printer-state-message", 2000)) {
            LibcupsIPP const& cups = *SchedulerLibcups();
            // IPP success codes form the low range that ends at this constant; anything above it
            // is an error status and leaves the message unset.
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

/*
 * Starts a job's filters as a pipeline and treats them as one process. Each filter reads from the
 * pipe its predecessor writes to, and the read end of the last pipe replaces the chain's stdIn_,
 * where the final output can then be read. The chain owns its filters and deletes them when they
 * decline the job or when it ends itself.
 */
#include <frontend/AFilterChain.h>

#include <trvutils/AQVException.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Resetting to -1 makes a second call on the same variable harmless.
void CloseIfOpen(int& descriptor)
{
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
}

[[noreturn]] void ThrowSystemError(char const* what)
{
    std::string message = std::string("'AFilterChain::Launch()' - ") + what + ": " + std::strerror(errno);
    throw trvutils::AQVInternalException(message.c_str());
}

}  // namespace

AFilterChain::AFilterChain()
{
    filters_.reserve(2);
}

AFilterChain::~AFilterChain()
{
    for (AFilter* filter : filters_)
        delete filter;
}

void AFilterChain::AddFilter(AFilter* filter)
{
    filters_.push_back(filter);
}

void AFilterChain::Validate() const
{
    for (AFilter const* filter : filters_)
        filter->Validate();
}

// Runs before Launch: filters that decline are deleted and the rest keep their order. False means
// that none is left.
bool AFilterChain::PrepareOptions(IJobSettingsServer* server, IPrinterInformation* information)
{
    std::vector<AFilter*> kept;
    for (AFilter* filter : filters_) {
        if (filter->PrepareOptions(server, information))
            kept.push_back(filter);
        else
            delete filter;
    }
    filters_.swap(kept);
    return !filters_.empty();
}

void AFilterChain::Launch()
{
    if (filters_.empty())
        return;
    // Only the first filter gets the file name; the others must read their pipe.
    for (AFilter* filter : filters_)
        filter->SetFileName(trvutils::AQVString());
    filters_.front()->SetFileName(fileName_);
    if (adopted_) {
        if (filters_.size() != 1)
            throw trvutils::AQVInternalException("'AFilterChain::Launch()' - a chain taken over is one filter");
        filters_.front()->Start(-1, stdIn_, stdErr_);
        return;
    }

    // With a file the first filter's standard input is empty. Otherwise a duplicate of stdIn_ is
    // used, because the loop closes source and stdIn_ itself must stay open for the dup2 at the
    // end.
    int source = fileName_.IsEmpty() ? ::fcntl(stdIn_, F_DUPFD_CLOEXEC, 0) : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (source < 0)
        ThrowSystemError("no input");
    for (AFilter* filter : filters_) {
        int ends[2] = {-1, -1};
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            // close may overwrite errno, which the message still needs.
            int saved = errno;
            CloseIfOpen(source);
            errno = saved;
            ThrowSystemError("no pipe");
        }
        try {
            filter->Start(source, ends[1], stdErr_);
        } catch (...) {
            CloseIfOpen(source);
            CloseIfOpen(ends[0]);
            CloseIfOpen(ends[1]);
            throw;
        }
        // The child has its own copies. A write end left open here would keep the next reader from
        // ever seeing the end of its input.
        CloseIfOpen(source);
        CloseIfOpen(ends[1]);
        source = ends[0];
    }
    ::dup2(source, stdIn_);
    ::close(source);
}

void AFilterChain::WaitForExit()
{
    for (AFilter* filter : filters_)
        filter->Wait();
    AProcess::WaitForExit();
}

void AFilterChain::SendSignal(int signal)
{
    for (AFilter* filter : filters_) {
        // A signal that cannot be sent to one filter must not keep it from the others.
        try {
            filter->Terminate(signal);
        } catch (...) {
        }
    }
}

void AFilterChain::Terminate(int signal)
{
    ChangeState(pstaTerminating);
    SendSignal(signal);
    OnSignal(signal);
}

// As in a shell pipeline, the last filter decides the chain's exit reason.
void AFilterChain::UpdateExitReason()
{
    if (!filters_.empty())
        SetExitReason(filters_.back()->GetExitReason());
}

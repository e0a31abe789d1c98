/*
 * Runs one filter program of a print job as a child process and logs its start and its end. Launch
 * either spawns the program with the job's arguments and the filter's own copy of the environment,
 * or takes over a process that already runs. The end can be noticed by the signal relay through
 * OnExit or by a caller in Wait; both lead to ReportExit, which writes one report. The process
 * registry lock keeps the relay away while a pid is being stored.
 */
#include <frontend/AFilter.h>

#include <frontend/ACUPSLogStream.h>
#include <frontend/SignalRelay.h>
#include <frontend/SystemProcess.h>

#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include <signal.h>

using trvutils::AQVString;

namespace {

// An environment entry for the log: a device URI's password is masked.
std::string Loggable(char const* entry)
{
    static char const kDeviceURI[] = "DEVICE_URI=";
    if (std::strncmp(entry, kDeviceURI, sizeof kDeviceURI - 1) != 0)
        return entry;
    // If masking fails, only the name is logged, so the unmasked URI does not reach the log.
    try {
        return std::string(kDeviceURI) + MaskURIPassword(AQVString(entry + sizeof kDeviceURI - 1)).GetUTF8String();
    } catch (std::exception const&) {
        return kDeviceURI;
    }
}

}  // namespace

// Takes the raw status of wait apart. 256 has low bits 0 and code 1: " exited with 1 status." 139
// is signal 11 with the core bit 0x80 set: " terminated on signal 11 core dump created!" 0x137F
// means stopped, by signal 19.
std::string DescribeWaitStatus(int status)
{
    int const low = status & 0x7F;
    if (low == 0) {
        int const code = (status >> 8) & 0xFF;
        if (code == 0)
            return " exited with no errors.";
        return " exited with " + std::to_string(code) + " status.";
    }
    if (low != 0x7F) {
        std::string text = " terminated on signal " + std::to_string(low);
        if ((status & 0x80) != 0)
            text += " core dump created";
        return text + "!";
    }
    if ((status >> 8) != SIGCONT)
        return " stopped with signal " + std::to_string(status >> 8) + "!";
    return std::string();
}

// The shared environment is copied, so setting the process path here changes only what this
// filter's child receives.
AFilter::AFilter(AJob const& job, AQVString const& programPath)
    : childPid_(kNoProcessID), job_(job), environment_(ACUPSEnvironment::Instance())
{
    environment_.SetProcessPath(programPath);
}

AFilter::~AFilter()
{
    // The relay reports a child's end after the filter is finished, under
    // the registry lock: the filter goes only once no report is running.
    std::lock_guard<std::recursive_mutex> hold(GetProcessRegistryLock());
    Unregister();
}

// True keeps the filter in its chain. An override that returns false makes AFilterChain delete the
// filter.
bool AFilter::PrepareOptions(IJobSettingsServer*, IPrinterInformation*)
{
    return true;
}

AStringArray AFilter::CreateEnvironment()
{
    return environment_.CreateEnvironmentArray(true);
}

AStringArray AFilter::CreateArgv()
{
    return job_.CreateArgv();
}

void AFilter::Launch()
{
    // A process taken over already runs with its own arguments and streams, so only its pid is
    // stored and nothing is spawned.
    if (adoptedPid_ != kNoProcessID) {
        {
            ARelayedSignalsBlock block;
            std::lock_guard<std::recursive_mutex> hold(GetProcessRegistryLock());
            childPid_.store(adoptedPid_);
        }
        ACUPSLogStream(lkDebug, 2, false) << "Took over filter: " << GetProgramPath().GetUTF8String() << " PID "
                                          << adoptedPid_ << " for job " << job_.GetJobId() << std::endl;
        return;
    }
    AStringArray argv = CreateArgv();
    AStringArray envp = CreateEnvironment();
    std::string path = GetProgramPath().GetUTF8String();
    // A child that ends at once is reported only after its pid is stored
    // and its start is logged: the relay finds processes, and writes their
    // exit reports, under this lock.
    ARelayedSignalsBlock block;
    // Declared after the signal block and therefore released before it, so the signals stay
    // blocked for as long as the lock is held.
    std::lock_guard<std::recursive_mutex> hold(GetProcessRegistryLock());
    int const pid = System::Process::Spawn(path.c_str(), argv.Get(), envp.Get(), stdIn_, stdOut_, stdErr_);
    childPid_.store(pid);
    ACUPSLogStream log(lkDebug, 2, false);
    for (std::size_t i = 0; i < argv.GetCount(); ++i)
        log << "argv[" << i << "]=\"" << argv[i] << "\"" << std::endl;
    for (std::size_t i = 0; i < envp.GetCount(); ++i)
        log << "envp[" << i << "]=\"" << Loggable(envp[i]) << "\"" << std::endl;
    log << "Started filter: " << path << " PID " << pid << " for job " << job_.GetJobId() << std::endl;
}

void AFilter::OnExit(int value)
{
    AProcess::OnExit(value);
    ReportExit();
}

void AFilter::Wait()
{
    AProcess::Wait();
    // A filter that was never launched has no pid and gets no report.
    if (childPid_.load() != kNoProcessID)
        ReportExit();
}

// Whichever of OnExit and Wait comes first writes the report. The other waits for the lock and
// returns, so the report is finished by then. A failure while logging is dropped and not tried
// again.
void AFilter::ReportExit()
{
    std::lock_guard<std::mutex> hold(reportLock_);
    if (std::exchange(reported_, true))
        return;
    try {
        ACUPSLogStream log(lkDebug, 2, false);
        int const status = GetExitReason();
        log << "PID " << GetPID() << " (" << GetProgramPath().GetUTF8String() << ") " << DescribeWaitStatus(status)
            << std::endl;
        PrintResourceUsage(log, GetResourceUsage());
    } catch (...) {
    }
}

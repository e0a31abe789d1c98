// A CUPS filter built on the front-end classes, for tests on a private
// scheduler. It validates the job and the environment exactly as cupsd
// handed them, opens the queue PPD, reports to the scheduler ("INFO:",
// "STATE: +", "ATTR:") and runs a child filter through a filter chain,
// copying the chain's output to standard output. The job option
// "trv-test" picks the child:
//   (absent)  the system's pdftoraster from CUPS_SERVERBIN/filter
//   options   trv-test-child listing the options it was given
//   slow      trv-test-child sleeping until the job is cancelled
// SIGTERM (a cancel) terminates the chain.
// Run by hand with TRV_TEST_CANCEL set, it sends Cancel-Job for its job
// and exits.
#include <frontend/ACUPSEnvironment.h>
#include <frontend/ACUPSLogStream.h>
#include <frontend/AFilter.h>
#include <frontend/AFilterChain.h>
#include <frontend/AJob.h>
#include <frontend/SignalRelay.h>

#include "TestFilterMain.h"

#include <cups/ppd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <signal.h>
#include <unistd.h>

using trvutils::AQVString;

namespace {

// The filter job itself: relayed SIGTERM reaches it by the own pid.
class TestJob : public AProcess {
public:
    explicit TestJob(AFilterChain& chain) : chain_(chain) {}
    int GetPID() override { return static_cast<int>(::getpid()); }
    void OnSignal(int signal) override
    {
        if (signal != SIGTERM)
            return;
        ACUPSLogStream(lkDebug) << "Cancelling the filter chain" << std::endl;
        try {
            chain_.Terminate(SIGTERM);
        } catch (std::exception const& error) {
            ACUPSLogStream(lkDebug) << "Terminate: " << error.what() << std::endl;
        }
    }

private:
    AFilterChain& chain_;
};

int Run(int argc, char** argv)
{
    AJob job(argv, argc);
    ACUPSEnvironment& environment = ACUPSEnvironment::Instance();
    ACUPSLogStream(lkDebug) << "Validated job " << job.GetJobId() << " of " << job.GetUserName().GetUTF8String()
                            << " on " << environment.GetQueueName().GetUTF8String() << " (CUPS version 0x" << std::hex
                            << environment.GetCUPSVersion() << std::dec << ", fonts "
                            << environment.GetFontPath().GetUTF8String() << ")" << std::endl;
    if (std::getenv("TRV_TEST_CANCEL") != nullptr) {
        job.CancelJob();
        return 0;
    }
    ppd_file_t* ppd = nullptr;
    try {
        ppd = environment.GetPPD();
    } catch (std::exception const& error) {
        ACUPSLogStream(lkError) << error.what() << std::endl;
        return 1;
    }
    ACUPSLogStream(lkDebug) << "Opened the queue PPD of " << (ppd->nickname != nullptr ? ppd->nickname : "?")
                            << std::endl;
    ACUPSLogStream(lkInfo) << "TRV test filter printing job " << job.GetJobId() << std::endl;
    ACUPSLogStream(lkStateAdd) << "com.trv.test-report" << std::endl;
    ACUPSLogStream(lkAttr) << "marker-colors=#000000 marker-levels=42 marker-names=TRVTestInk marker-types=ink"
                           << std::endl;

    std::string serverBin = std::getenv("CUPS_SERVERBIN") != nullptr ? std::getenv("CUPS_SERVERBIN") : "";
    char const* mode = job.GetOptions().Get("trv-test");
    AJob childJob(job);
    std::string program = serverBin + "/filter/pdftoraster";
    if (mode != nullptr) {
        program = serverBin + "/filter/trv-test-child";
        childJob.GetOptions().Set("mode", std::strcmp(mode, "slow") == 0 ? "sleep" : "options");
    }
    AFilterChain chain;
    chain.AddFilter(new AFilter(childJob, AQVString(program.c_str())));
    chain.SetFileName(job.GetFileName());
    TestJob self(chain);
    self.Start(0, 1, 2);
    chain.Start(0, 1, 2);

    char buffer[65536];
    ssize_t got;
    long long total = 0;
    while ((got = ::read(0, buffer, sizeof buffer)) > 0) {
        total += got;
        if (::write(1, buffer, static_cast<std::size_t>(got)) != got)
            break;
    }
    chain.Wait();
    int const status = chain.GetExitReason();
    ACUPSLogStream(lkDebug) << "Copied " << total << " bytes; chain status " << status << std::endl;
    self.ChangeState(pstaFinished);
    return status == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    return RunTestFilter(argc, argv, Run);
}

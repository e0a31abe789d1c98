// AFilter: a process that runs one filter program as a child, with its own
// copy of the job and of the CUPS environment (whose process path is the
// program's path); reports the child's start and end in the CUPS log.
#ifndef FRONTEND_AFILTER_H
#define FRONTEND_AFILTER_H

#include <frontend/ACUPSEnvironment.h>
#include <frontend/AJob.h>
#include <frontend/AProcess.h>
#include <frontend/AStringArray.h>
#include <frontend/SignalRelay.h>

#include <atomic>
#include <mutex>

class IJobSettingsServer;
class IPrinterInformation;

class AFilter : public AProcess {
public:
    AFilter(AJob const& job, trvutils::AQVString const& programPath);
    ~AFilter() override;

    int GetPID() override { return childPid_.load(); }
    // Waits for the child; reports its end unless the relay already did.
    void Wait() override;

    // Adds or changes the job's options before the start; false drops the
    // filter from its chain.
    virtual bool PrepareOptions(IJobSettingsServer* server, IPrinterInformation* information);
    virtual AStringArray CreateEnvironment();
    virtual AStringArray CreateArgv();

    AJob const& GetJob() const { return job_; }
    AJob& GetJob() { return job_; }
    trvutils::AQVString const& GetProgramPath() const { return environment_.GetProcessPath(); }
    trvutils::AQVString const& GetFileName() const { return job_.GetFileName(); }
    void SetFileName(trvutils::AQVString const& name) { job_.SetFileName(name); }
    void Validate() const { job_.Validate(); }
    // The program already runs as this process's child `pid` (started before
    // this process ran its program): the start takes it over, spawns nothing.
    void AdoptChild(int pid) { adoptedPid_ = pid; }

protected:
    // Spawns the child; its pid is stored before a signal can look for it.
    void Launch() override;
    // Collects the child and writes the exit report with its resource usage
    // (once, whether the relay or a wait finishes the filter).
    void OnExit(int value) override;
    void ReportExit();

    ACUPSEnvironment& GetEnvironment() { return environment_; }

private:
    std::atomic<int> childPid_;
    int adoptedPid_ = kNoProcessID;
    // The exit is reported once; a second caller (the relay thread or Wait)
    // returns only when the report is written.
    std::mutex reportLock_;
    bool reported_ = false;
    AJob job_;
    ACUPSEnvironment environment_;
};

// The exit report's middle part for a wait status: " exited with no
// errors.", " exited with 3 status.", " terminated on signal 9!" ...
std::string DescribeWaitStatus(int status);

#endif

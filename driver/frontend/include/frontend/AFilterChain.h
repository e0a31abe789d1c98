// AFilterChain: a process that owns several filters and joins them with
// pipes: the first reads the print data, each feeds the next, and the last
// one's output replaces the chain's input descriptor.
#ifndef FRONTEND_AFILTERCHAIN_H
#define FRONTEND_AFILTERCHAIN_H

#include <frontend/AFilter.h>
#include <frontend/AProcess.h>

#include <trvutils/AQVString.h>

#include <vector>

class AFilterChain : public AProcess {
public:
    AFilterChain();
    ~AFilterChain() override;

    void Terminate(int signal) override;
    int GetPID() override { return 0; }

    virtual bool PrepareOptions(IJobSettingsServer* server, IPrinterInformation* information);

    // Takes ownership.
    void AddFilter(AFilter* filter);
    void SetFileName(trvutils::AQVString const& name) { fileName_ = name; }
    trvutils::AQVString const& GetFileName() const { return fileName_; }
    void Validate() const;
    std::vector<AFilter*> const& GetFilters() const { return filters_; }
    // The chain is one filter that runs already (AFilter::AdoptChild) and
    // writes into the chain's input descriptor: the start joins nothing.
    void SetAdopted(bool adopted) { adopted_ = adopted; }

protected:
    void Launch() override;
    void WaitForExit() override;
    void SendSignal(int signal) override;
    void UpdateExitReason() override;

private:
    std::vector<AFilter*> filters_;
    trvutils::AQVString fileName_;
    bool adopted_ = false;
};

#endif

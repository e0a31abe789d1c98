// The job's status interpreter as the reading of a job ticket sees it: the
// keeper of the job-state code that the job reports (0 none; 4 and 7 from the
// raster job; 5 a paper source that takes no custom sizes; 6 a custom size
// out of range, or a paper size marked invalid). The filter job keeps it
// and hands the code on to its status interpreter.
#ifndef TICKETSETTINGS_IJOBSTATEKEEPER_H
#define TICKETSETTINGS_IJOBSTATEKEEPER_H

#include <cstdint>

namespace classic {

class IJobStateKeeper {
public:
    virtual ~IJobStateKeeper();
    virtual void SetJobState(std::int32_t state) = 0;
    virtual std::int32_t GetJobState() const = 0;
};

// The plain keeper: the last code set, 0 before any.
class AJobStateHolder final : public IJobStateKeeper {
public:
    void SetJobState(std::int32_t state) override { state_ = state; }
    std::int32_t GetJobState() const override { return state_; }

private:
    std::int32_t state_ = 0;
};

}  // namespace classic

#endif

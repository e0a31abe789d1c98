// The job's status interpreter as the reading of a job ticket sees it: the
// keeper of the job-state code that the job reports (0 none; 4 and 7 from the
// raster job; 5 a paper source that takes no custom sizes; 6 a custom size
// out of range, or a paper size marked invalid). The printer-status
// interpreters implement it.
#ifndef TICKETSETTINGS_ISTATUSINTERPRETER_H
#define TICKETSETTINGS_ISTATUSINTERPRETER_H

#include <cstdint>

namespace classic {

class IStatusInterpreter {
public:
    virtual ~IStatusInterpreter();
    virtual void SetJobState(std::int32_t state) = 0;
    virtual std::int32_t GetJobState() const = 0;
};

}  // namespace classic

#endif

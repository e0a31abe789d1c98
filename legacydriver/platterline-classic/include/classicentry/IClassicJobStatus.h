// What the older filter job tells its status component at fixed points of
// the job: the job's value for the interpreter, once the status is set up,
// and the driver's internal error (7 while the printer connection opens, 0
// once it is open, 4 just before the job fails on data that gives no
// raster, and the paper checks' 5 and 6).
#ifndef CLASSICENTRY_ICLASSICJOBSTATUS_H
#define CLASSICENTRY_ICLASSICJOBSTATUS_H

#include <cstdint>

class IStatusInterpreter;

namespace classic {

class IClassicJobStatus {
public:
    virtual ~IClassicJobStatus() = default;
    virtual void SetJobValue(std::int32_t value) = 0;
    virtual void SetInternalError(std::int32_t code) = 0;
};

// The status of the job's own interpreter, which keeps the internal error
// and has no job value.
class AInterpreterJobStatus final : public IClassicJobStatus {
public:
    // Borrows the interpreter.
    explicit AInterpreterJobStatus(::IStatusInterpreter& interpreter) : interpreter_(interpreter) {}
    void SetJobValue(std::int32_t /*value*/) override {}
    void SetInternalError(std::int32_t code) override;

private:
    ::IStatusInterpreter& interpreter_;
};

}  // namespace classic

#endif

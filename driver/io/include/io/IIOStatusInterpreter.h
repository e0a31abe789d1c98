// What the IO interfaces ask of the job's status interpreter. The status
// library's interpreter implements it; io never depends on status.
#ifndef IO_IIOSTATUSINTERPRETER_H
#define IO_IIOSTATUSINTERPRETER_H

#include <cstdint>

class IIOStatusInterpreter {
public:
    // True while the printer reports an error the user can clear.
    virtual bool IsRecoverableErrorPending() = 0;
    virtual void SetInternalError(std::int32_t code) = 0;
    virtual std::int32_t GetInternalError() = 0;

protected:
    ~IIOStatusInterpreter() = default;
};

#endif

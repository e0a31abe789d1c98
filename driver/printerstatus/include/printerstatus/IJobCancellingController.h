// What the status reporter asks of the job it reports for.
#ifndef STATUS_IJOBCANCELLINGCONTROLLER_H
#define STATUS_IJOBCANCELLINGCONTROLLER_H

class IJobCancellingController {
public:
    // The printer reports an error that ends the job (stop level 2).
    virtual void StopJobOnPrinterError() = 0;
    // Whether the job is stopping or stopped (stop level above 0).
    virtual bool IsJobStopped() = 0;
    // The job is cancelled (stop level 1).
    virtual void CancelJob() = 0;

protected:
    ~IJobCancellingController() = default;
};

#endif

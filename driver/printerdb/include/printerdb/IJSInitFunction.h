// A setting initialisation function: fills the values and valid values of a
// setting whose description names it ("initialization-function") from the
// job settings and the model's printer information.
#ifndef PRINTERDB_IJSINITFUNCTION_H
#define PRINTERDB_IJSINITFUNCTION_H

#include <jobsettings/IJobSettings.h>
#include <jobsettings/ISetting.h>

class IPrinterInformation;

class IJSInitFunction {
public:
    virtual long Retain() = 0;
    virtual long Release() = 0;
    // Failures are exceptions.
    virtual void Initialize(trvutils::ISetting* setting, trvutils::IJobSettings* jobSettings,
                            IPrinterInformation* printerInfo) = 0;
    virtual ~IJSInitFunction() = default;
};

#endif

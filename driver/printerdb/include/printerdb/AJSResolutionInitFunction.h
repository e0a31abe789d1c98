// The initialisation function of the resolution settings
// "QVInputColorResolution", "QVInputKResolution" and "QVOutputResolution":
// their valid values follow "QVPaperType" and "QVPrintQuality" as the
// model's printer information gives them. Part of driver_printerdb_parser.
#ifndef PRINTERDB_AJSRESOLUTIONINITFUNCTION_H
#define PRINTERDB_AJSRESOLUTIONINITFUNCTION_H

#include <printerdb/IJSInitFunction.h>

class AJSResolutionInitFunction : public IJSInitFunction {
public:
    // Registers the function as "AJSResolutionInitFunction" (the first
    // registration of the name stays); answers whether it added it.
    static bool Register();

    void Initialize(trvutils::ISetting* setting, trvutils::IJobSettings* jobSettings,
                    IPrinterInformation* printerInfo) override;
};

#endif

// What qvSuppliesTool asks of "SuppliesTool.plugin": the bundle's principal
// class, made by the object runtime, is a supplies-tool factory; the tool it
// makes for a printer's device URI and the report's representations answers
// the report as a property list.
#ifndef TRV_APPS_SUPPLIESTOOL_ASUPPLIESTOOL_H
#define TRV_APPS_SUPPLIESTOOL_ASUPPLIESTOOL_H

#include <CoreFoundation/CoreFoundation.h>

namespace suppliestool {

class __attribute__((visibility("default"))) ASuppliesTool {
public:
    virtual ~ASuppliesTool() = default;
    // The report (new), or NULL.
    virtual CFPropertyListRef copySuppliesInfo() = 0;
};

class __attribute__((visibility("default"))) ASuppliesToolFactory {
public:
    virtual ~ASuppliesToolFactory() = default;
    // A new tool for the printer (the caller deletes it), or NULL.
    virtual ASuppliesTool* newSuppliesTool(CFURLRef printerURI, CFArrayRef representations) = 0;
};

}  // namespace suppliestool

#endif

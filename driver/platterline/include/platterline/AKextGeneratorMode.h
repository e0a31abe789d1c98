// "kextGen <USB printing class> <property list>": collects the USB
// kernel-extension personality of every model that has one and stores them
// under "IOKitPersonalities" of the existing property-list file, whose other
// keys stay as they are.
#ifndef PLATTERLINE_AKEXTGENERATORMODE_H
#define PLATTERLINE_AKEXTGENERATORMODE_H

#include <platterline/AExtraFilterRunMode.h>

#include <string>

class AAttribute;
struct __CFDictionary;

class AKextGeneratorMode : public AExtraFilterRunMode {
public:
    AKextGeneratorMode(int argc, char** argv);
    // The number of models whose personality failed (0 when all were
    // handled); 1 when the database or the file cannot be read or written.
    int Run() override;

private:
    // Raises on failure; a model without a personality adds nothing.
    void AddPersonality(AAttribute* node, __CFDictionary* personalities);

    std::string usbPrintingClass_;
    std::string propertyListPath_;
};

#endif

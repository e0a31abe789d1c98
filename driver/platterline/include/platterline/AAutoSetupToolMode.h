// The auto-setup tool "<device URI> <PPD path> [<printer>]": regenerates the
// PPD of the model the given PPD names, for the CUPS version and languages
// that PPD was made for, lets the model's PPD updaters adapt it to the
// printer, and writes it to standard output.
#ifndef PLATTERLINE_AAUTOSETUPTOOLMODE_H
#define PLATTERLINE_AAUTOSETUPTOOLMODE_H

#include <platterline/AExtraFilterRunMode.h>

#include <string>

class AAutoSetupToolMode : public AExtraFilterRunMode {
public:
    AAutoSetupToolMode(int argc, char** argv);
    ~AAutoSetupToolMode() override;
    // 0 with the PPD written; 1, with nothing written, on any failure.
    int Run() override;

private:
    std::string deviceURI_;
    std::string ppdPath_;
    std::string printer_;
};

#endif

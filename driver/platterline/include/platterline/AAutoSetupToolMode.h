// The auto-setup tool "<device URI> <PPD path> [<printer>]": regenerates the
// PPD of the model the given PPD names, for the CUPS version and languages
// that PPD was made for, lets the model's PPD updaters adapt it to the
// printer, and writes it to standard output.
#ifndef PLATTERLINE_AAUTOSETUPTOOLMODE_H
#define PLATTERLINE_AAUTOSETUPTOOLMODE_H

#include <platterline/AExtraFilterRunMode.h>

#include <string>

struct ppd_file_s;

class AAutoSetupToolMode : public AExtraFilterRunMode {
public:
    AAutoSetupToolMode(int argc, char** argv);
    ~AAutoSetupToolMode() override;
    // 0 with the PPD written; 1, with nothing written and an "ERROR:" line
    // on standard error saying why, on any failure.
    int Run() override;

protected:
    IAttributeMgr* LoadDatabase() override;

private:
    // The value of the first attribute with the keyword; empty when the PPD
    // is not open or has none.
    std::string GetPPDAttribute(char const* keyword) const;
    // The PPD the scheduler holds for the printer identifier, or null.
    ppd_file_s* OpenPrinterPPD() const;

    std::string deviceURI_;
    std::string ppdPath_;
    std::string printer_;
    ppd_file_s* ppd_ = nullptr;
};

#endif

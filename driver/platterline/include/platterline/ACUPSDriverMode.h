// The CUPS driver interface: "list" prints one line per model and product
// name the bundle's database describes, "cat URI" and "cat_all URI" print
// the model's PPD. The URI scheme is "QV" and the bundle's executable name.
#ifndef PLATTERLINE_ACUPSDRIVERMODE_H
#define PLATTERLINE_ACUPSDRIVERMODE_H

#include <platterline/AExtraFilterRunMode.h>

#include <string>
#include <vector>

class ACUPSDriverMode : public AExtraFilterRunMode {
public:
    ACUPSDriverMode(int argc, char** argv);

    int Run() override;
    // The bundle of the process path of the filter environment
    // ("CFProcessPath", else the running executable).
    trvutils::ABundle GetDriverBundle() override;

protected:
    IAttributeMgr* LoadDatabase() override;

private:
    int List();
    int Cat();
    void WriteListLine(std::string const& model, std::string const& product);
    int WritePPD(std::string const& model, std::string const& language);
    void WriteError(std::string const& message) const;
    std::string DriverName();
    std::vector<std::string> Languages();

    std::string uri_;
    std::string modeName_ = "list";
    // The listed model's IEEE 1284 device ID, the listing's last field (as
    // its PPD's *1284DeviceID gives it): a desktop matches a printer by it.
    std::string deviceID_;
};

#endif

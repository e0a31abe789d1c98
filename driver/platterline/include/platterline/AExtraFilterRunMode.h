// The base of the run modes other than the raster filter: the running
// executable, the driver bundle it lies in and the bundle's
// printer-description database, loaded once on first use.
#ifndef PLATTERLINE_AEXTRAFILTERRUNMODE_H
#define PLATTERLINE_AEXTRAFILTERRUNMODE_H

#include <frontend/IFilterRunMode.h>

#include <trvutils/ABundle.h>
#include <trvutils/AUrl.h>

#include <string>

class IAttributeMgr;

class AExtraFilterRunMode : public IFilterRunMode {
public:
    // The executable is the real path of the running program: CUPS's driver
    // daemon hands the URI scheme as argv[0], so argv[0] is not trusted.
    AExtraFilterRunMode(int argc, char** argv);
    ~AExtraFilterRunMode() override;

    AExtraFilterRunMode(AExtraFilterRunMode const&) = delete;
    AExtraFilterRunMode& operator=(AExtraFilterRunMode const&) = delete;

    // The database of the driver bundle's "Resources/XMLData" (printer files
    // under "Printers"), borrowed; loaded on the first call, whose errors
    // reach the caller. The whole database is loaded whatever the mode.
    virtual IAttributeMgr* GetAttributeMgr(int loadMode);
    // The folder three components above the executable
    // (<bundle>/Contents/MacOS/<program>).
    virtual trvutils::ABundle GetDriverBundle();

    trvutils::AUrl const& GetExecutableUrl() const { return executable_; }
    // The name of the bundle's program (the last path component of the
    // executable outside a bundle), for error lines.
    std::string GetExecutableName() const;

protected:
    // A new database (count 1) of the driver bundle; raises when it cannot
    // be loaded. The modes that print PPDs load it with the installed
    // bundle's paths (the profile folder the PPD names).
    virtual IAttributeMgr* LoadDatabase();

private:
    IAttributeMgr* database_ = nullptr;
    trvutils::AUrl executable_;
};

#endif

// The older driver's repository server: loads the printer descriptions of one
// repository folder and answers line commands from standard input (LIST,
// GETDPN, GETJS, DEBUG, RESTART, EXIT). Every answer puts its payload on
// standard output (or into the file of its "-o" option) and closes with one
// "FIN <command>" or "ERR <message>" line on standard error, which the
// server makes a copy of standard output unless it is started with
// "-nostatus".
#ifndef REPOSITORY_AREPOSITORYSERVER_H
#define REPOSITORY_AREPOSITORYSERVER_H

#include <repository/AStringTable.h>

#include <legacyprinterinfo/IPrinterInformation.h>
#include <legacyutility/AJobSettings.h>
#include <legacyutility/ClassicTypes.h>

#include <trvutils/ASharedObject.h>

#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <string>
#include <vector>

class AAttribute;
class IAttributeMgr;

namespace classic {

class ARepositoryServer {
public:
    using Handler = std::int32_t (ARepositoryServer::*)(std::istream&);

    // argv[0] is "server", the last argument the repository folder, the
    // ones between options. Raises AQVException (or another std::exception)
    // when the arguments or the repository are not usable.
    ARepositoryServer(int argc, char const* const* argv);
    ~ARepositoryServer();
    ARepositoryServer(ARepositoryServer const&) = delete;
    ARepositoryServer& operator=(ARepositoryServer const&) = delete;

    // Answers the lines of the input until EXIT or its end; the result of
    // the last command (-1 for a failed one), 0 without any.
    std::int32_t Run(std::istream& input);
    std::int32_t Run();

    AQVString const& GetManufacturer() const { return fManufacturer; }
    AStringTable& GetStringTable() { return fStringTable; }
    AQVString const& GetRepositoryRoot() const { return fRepositoryRoot; }
    AQVString const& GetPrinterKind() const { return fPrinterKind; }
    AQVString const& GetICCRoot() const { return fICCRoot; }

    // The model's node; AQVInternalException "Unknow printer model." when
    // the repository has no such model.
    AAttribute* GetPrinterNode(std::string const& model) const;
    // AQVException -1 "Invalid region name." for a name not in the table.
    std::int32_t GetRegionCode(std::string const& region) const;

    // Selects the model (and a non-empty region and version) unless it is
    // the current setup, and lends its printer information and job
    // settings, made on first use.
    void SetupPrinter(std::string const& model, std::string const* region, std::string const* version,
                      IPrinterInformation** info, AJobSettings** settings);
    bool IsCurrentPrinter(std::string const& model, std::string const* region, std::string const* version) const;
    void SelectPrinter(std::string const& model, std::string const* region, std::string const* version);
    IPrinterInformation* GetPrinterInformation();
    AJobSettings* GetJobSettings();

    std::int32_t HandleList(std::istream& in);
    std::int32_t HandleGetPPD(std::istream& in);
    std::int32_t HandleGetDPN(std::istream& in);
    std::int32_t HandleGetJS(std::istream& in);
    std::int32_t HandleDebug(std::istream& in);
    std::int32_t HandleRestart(std::istream& in);

private:
    void ParseOptions(int argc, char const* const* argv, bool& noStatus, bool& discovery);

    std::map<std::string, Handler> fCommands;
    AQVString fProgramPath;
    AQVString fRepositoryRoot;
    AQVString fPrinterKind;
    AQVString fICCRoot;
    AQVString fManufacturer;
    AStringTable fStringTable;
    std::map<AQVString, std::int32_t, AQVStringLess> fRegions;
    std::map<AQVString, AAttribute*, AQVStringLess> fModels;
    AQVString fCurrentModel;
    AQVString fCurrentRegion;
    AQVString fCurrentVersion;
    ASharedObjectPtr<IPrinterInformation> fPrinterInformation;
    std::unique_ptr<AJobSettings> fJobSettings;
    ASharedObjectPtr<IAttributeMgr> fAttributeMgr;
};

// Points standard output at the file of a command's "-o", or back at the
// process's own without one. A file that does not open leaves standard
// output the process's own and raises AQVException with the path and the
// system's reason.
void RedirectCommandOutput(std::string const& path);

// The region names of the older library, in the order of their region codes.
std::vector<AQVString> GetPossibleRegionNames();

// The entry's server mode: argv[0] is "server". "server -v" writes the
// version; otherwise the server runs over standard input. The process status.
int RunServerEntry(int argc, char const* const* argv);

}  // namespace classic

#endif

/*
 * Answers text commands about the printers of a repository, one command per input line. The
 * constructor reads the options, loads the database and fills the region, model and command
 * tables; Run then looks up the first word of a line and hands the rest to a handler. Handlers
 * parse their options, point standard output at the requested file, write, and end with a finish
 * message. The selected model, region and version outlive a command, and the printer information
 * and job settings built for them are kept until another printer is selected.
 */
#include <repository/ARepositoryServer.h>

#include <repository/AGenerator.h>
#include <repository/CommandArguments.h>
#include <repository/JobSettingsPPD.h>
#include <repository/ModelNames.h>

#include <legacyprinterinfo/PrinterInfoDefs.h>
#include <legacyutility/ADataContainer.h>
#include <legacyutility/AJobSettingsContainerCache.h>
#include <ticketsettings/APDEManager.h>

#include <ppdmodel/AStdoutRedirector.h>
#include <ppdmodel/PPDReplyLines.h>

#include <printerdb/AAttribVal.h>
#include <printerdb/AAttribute.h>
#include <printerdb/AAttributeMgr.h>
#include <printerdb/AAttributePath.h>
#include <printerdb/DriverDatabase.h>
#include <printerdb/IAttributeMgr.h>

#include <trvutils/AUrl.h>

#include <CoreServices/Script.h>

#include <fcntl.h>

#include <algorithm>
#include <filesystem>
#include <cstring>
#include <iostream>
#include <sstream>
#include <system_error>

namespace classic {

namespace {

// The descriptions name profile files under "$pm-res$/ICCProfiles".
char const kPMResourcesSpecialLocationKeyword[] = "$pm-res$";
// As a number this is 0x01008000: major 1, minor 0, fix 0, stage 0x80, revision 0.
char const kDefaultVersion[] = "1.0";

// The Script Manager's region code of each position of the region list.
constexpr std::int32_t kRegionCodes[] = {0, 11, 37, 14, 2, 71};

// Command-line mistakes throw out of the constructor, so no server comes to exist with half its
// options read.
[[noreturn]] void InvalidArguments(char const* message)
{
    throw AQVException(TamselError(-1), message, 0, nullptr);
}

// Points standard output at the file, or back at the process's own without
// one. A file that does not open leaves standard output the process's own
// and fails the command with the path and the system's reason.
void RedirectOutput(std::string const& path)
{
    // Text still buffered belongs to the old destination, so it has to leave the stream before the
    // descriptor changes.
    std::cout.flush();
    AStdoutRedirector::ASavedDescriptor& out = AStdoutRedirector::Instance().fStdout;
    if (path.empty()) {
        out.RedirectTo(nullptr, 0, 0);
        return;
    }
    try {
        // An existing file loses its content here, even when the command fails later on.
        out.RedirectTo(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    } catch (std::system_error const& error) {
        out.RedirectTo(nullptr, 0, 0);
        std::string const message = "Unable to open \"" + path + "\": " + error.code().message();
        throw AQVException(TamselError(-1), message.c_str(), 0, nullptr);
    }
}

// One word of the line; empty at its end.
std::string Word(std::istream& in)
{
    // Extraction skips leading blanks and leaves the string empty at the end of the line, which is
    // what ends the handlers' option loops. Quotes have no meaning here; ReadArgument handles
    // those.
    std::string word;
    in >> word;
    return word;
}

// The flush hands each line over at once, so the lines written before a failure in the middle of a
// list are already out.
void WriteLine(AQVString const& text)
{
    std::cout << text.GetUTF8String() << '\n';
    std::cout.flush();
}

// The stream is flushed first so that the command's own output is not still buffered when the
// finish message is printed.
void Finish(char const* command)
{
    std::cout.flush();
    PPD::PrintFinish(AQVString(command));
}

// A folder's path as the text of its file URL, without a trailing "/".
AQVString FolderURLText(std::string const& path)
{
    std::string text = trvutils::AUrl(AQVString(path.c_str()), 1, 0).GetString().GetUTF8String();
    if (!text.empty() && text.back() == '/')
        text.pop_back();
    return AQVString(text.c_str());
}

}  // namespace

// Gives code outside this file the same redirection the handlers here use.
void RedirectCommandOutput(std::string const& path)
{
    RedirectOutput(path);
}

// The order matters as much as the names: the constructor pairs each position with the same
// position of kRegionCodes.
std::vector<AQVString> GetPossibleRegionNames()
{
    // The older library lists "Europe-other" before "Brazil-Portugus"; the
    // other names keep the foundation's order.
    std::vector<AQVString> names = RegionUtils::GetPossibleRegionNames();
    auto const other = std::find(names.begin(), names.end(), AQVString("Europe-other"));
    auto const brazil = std::find(names.begin(), names.end(), AQVString("Brazil-Portugus"));
    // Moves one name and keeps the order of the rest: X, Brazil-Portugus, Y, Europe-other becomes
    // X, Europe-other, Brazil-Portugus, Y. A list that lacks either name, or already has them in
    // this order, stays as it is.
    if (other != names.end() && brazil != names.end() && brazil < other)
        std::rotate(brazil, other, other + 1);
    return names;
}

// The last argument is the repository root and those between the program path and the root are
// options. The steps depend on each other: options come before the database load, and the region
// table before the first SelectPrinter.
ARepositoryServer::ARepositoryServer(int argc, char const* const* argv) : fPrinterKind("Generic Printer")
{
    if (argc < 2 || argv == nullptr)
        InvalidArguments("Invalid command line arguments in ARepositoryServer::ARepositoryServer");
    fProgramPath = AQVString(argv[0]);
    std::string root = argv[argc - 1];
    // The ending slash also matters to the profile lookup below. For "/a/Resources/XMLData/" the
    // first parent_path removes just the slash and the second gives "/a/Resources"; without the
    // slash the result would be one folder too high.
    if (root.empty() || root.back() != '/')
        root += '/';
    fRepositoryRoot = AQVString(root.c_str());
    bool noStatus = false;
    bool discovery = false;
    ParseOptions(argc, argv, noStatus, discovery);
    // Without -icc-root the profiles are those of the bundle whose
    // repository this is (Resources/ICCProfiles beside Resources/XMLData),
    // so that a PPD names profile files that exist.
    if (fICCRoot.IsEmpty()) {
        // The error code keeps a missing or unreadable folder from throwing; the ICC root then
        // simply stays empty.
        std::error_code error;
        std::filesystem::path const profiles =
            std::filesystem::absolute(std::filesystem::path(root).parent_path().parent_path() / "ICCProfiles", error);
        if (!error && std::filesystem::is_directory(profiles, error))
            fICCRoot = FolderURLText(profiles.string());
    }

    // Status output shares descriptor 1 with the answers unless -nostatus discards it.
    AStdoutRedirector::ASavedDescriptor& status = AStdoutRedirector::Instance().fStderr;
    if (noStatus)
        status.RedirectTo("/dev/null", O_RDWR | O_CREAT, 0777);
    else
        status.RedirectToDescriptor(1);

    fAttributeMgr.Reset(LoadDatabase(fRepositoryRoot, discovery ? kLoadTypeDiscovery : kLoadTypeFull), false);
    // The variable's name includes the folder, so its value is the profile folder itself and not
    // the folder above it.
    AQVString variable(kPMResourcesSpecialLocationKeyword);
    variable.Append("/ICCProfiles");
    fAttributeMgr->SetVariable(variable, fICCRoot);

    std::vector<AQVString> const regions = GetPossibleRegionNames();
    for (std::size_t i = 0; i < regions.size(); ++i) {
        // A region without a code stops the start instead of getting a wrong one. A list shorter
        // than the table is accepted.
        if (i >= std::size(kRegionCodes))
            throw AQVInternalException("Unknown region index.", 0, nullptr);
        fRegions[regions[i]] = kRegionCodes[i];
    }
    // The first region and the default version become the current ones, with an empty model. Later
    // commands that leave out region or version build on these values. With no regions the string
    // is empty and SelectPrinter leaves the region alone.
    std::string const firstRegion = regions.empty() ? std::string() : regions.front().GetUTF8String();
    std::string const version = kDefaultVersion;
    SelectPrinter(std::string(), &firstRegion, &version);

    AAttribute* const printers = fAttributeMgr->GetAttribute(AAttributePath(PrinterInfoDefs::kPrinterInfoAttr));
    if (printers == nullptr)
        throw AQVNotFoundException("No printers in the repository", 0, nullptr);
    // The model table holds plain pointers to nodes of the database, so they are good just as long
    // as fAttributeMgr keeps it loaded.
    unsigned long const count = printers->GetNumChildren(true);
    for (unsigned long i = 0; i < count; ++i)
        if (AAttribute* const child = printers->GetIndexedChild(i, true))
            fModels[child->GetName()] = child;

    // A new command needs an entry here and a handler with the same signature. EXIT has no entry
    // because Run must leave its loop for it.
    fCommands["RESTART"] = &ARepositoryServer::HandleRestart;
    fCommands["LIST"] = &ARepositoryServer::HandleList;
    fCommands["GETPPD"] = &ARepositoryServer::HandleGetPPD;
    fCommands["GETJS"] = &ARepositoryServer::HandleGetJS;
    fCommands["GETDPN"] = &ARepositoryServer::HandleGetDPN;
    fCommands["DEBUG"] = &ARepositoryServer::HandleDebug;
}

// Reads the arguments between the program path and the root. The two flags go back to the caller;
// the other options are stored in members or loaded into the string table at once.
void ARepositoryServer::ParseOptions(int argc, char const* const* argv, bool& noStatus, bool& discovery)
{
    int const last = argc - 1;
    for (int i = 1; i < last; ++i) {
        std::string const option = argv[i];
        // The root cannot serve as an option's value. With "prog -kind /root", last is 2 and i is
        // 1, so 2 < 2 fails and the value counts as missing.
        bool const hasValue = i + 1 < last;
        if (option == "-manufacturer") {
            if (!hasValue)
                InvalidArguments("Invalid command line arguments. Manufacturer value is missing");
            fManufacturer = AQVString(argv[++i]);
        } else if (option == "-icc-root") {
            if (!hasValue)
                InvalidArguments("Invalid command line arguments.");
            fICCRoot = FolderURLText(argv[++i]);
        } else if (option == "-localization-root") {
            if (!hasValue)
                InvalidArguments("Invalid command line arguments.");
            // With no table name given, Localizable.strings is read from each language folder, and
            // a root that cannot be opened throws. Repeating the option adds dictionaries, and the
            // lookup takes the first one holding the key, so an earlier root wins.
            fStringTable.Load(argv[++i], nullptr);
        } else if (option == "-non-localizable-strings") {
            if (!hasValue)
                InvalidArguments("Invalid command line arguments.");
            // Unlike the localization root, a file that cannot be read is passed over silently.
            fStringTable.LoadNonLocalizableStrings(argv[++i]);
        } else if (option == "-nostatus") {
            noStatus = true;
        } else if (option == "-kind") {
            if (!hasValue)
                InvalidArguments("Invalid command line arguments.");
            fPrinterKind = AQVString(argv[++i]);
        } else if (option == "-d") {
            discovery = true;
        } else {
            InvalidArguments("Invalid command line arguments. Unknown option.");
        }
    }
}

ARepositoryServer::~ARepositoryServer()
{
    // What the setup made refers into the database: it goes first.
    fJobSettings.reset();
    fPrinterInformation.Reset();
    fAttributeMgr.Reset();
}

std::int32_t ARepositoryServer::Run()
{
    return Run(std::cin);
}

// Handles lines until EXIT or the end of the input and returns the result of the last command, so
// a later success replaces an earlier -1. A final line without a line feed is still handled.
std::int32_t ARepositoryServer::Run(std::istream& input)
{
    std::int32_t result = 0;
    try {
        std::string line;
        while (std::getline(input, line)) {
            // Just a truly empty line is skipped. One made of blanks yields an empty command word
            // and is answered as unknown.
            if (line.empty())
                continue;
            std::istringstream arguments(line);
            std::string const command = Word(arguments);
            if (command == "EXIT")
                break;
            auto const handler = fCommands.find(command);
            if (handler == fCommands.end()) {
                PPD::PrintError(AQVString(("Unknow command " + command).c_str()));
                result = -1;
                continue;
            }
            // A failing command is reported and the loop goes on with the next line. The outer
            // handlers catch what is thrown outside a command, and that ends the loop.
            try {
                // The stream stands just after the command word, so the handler reads its
                // arguments from there.
                result = (this->*handler->second)(arguments);
            } catch (std::exception const& error) {
                PPD::PrintError(AQVString(error.what()));
                result = -1;
            } catch (...) {
                PPD::PrintError(AQVString(("unexpected error occur while handle command: " + command).c_str()));
                result = -1;
            }
        }
    } catch (std::exception const& error) {
        PPD::PrintError(AQVString(error.what()));
        result = -1;
    } catch (...) {
        PPD::PrintError(AQVString("Unknown error in ARepositoryServer::Run"));
        result = -1;
    }
    return result;
}

// Reads the table made by the constructor and leaves the selected printer alone. The node still
// belongs to the database; the caller must not free it.
AAttribute* ARepositoryServer::GetPrinterNode(std::string const& model) const
{
    auto const found = fModels.find(AQVString(model.c_str()));
    if (found == fModels.end())
        throw AQVInternalException("Unknow printer model.", 0, nullptr);
    return found->second;
}

// An unknown name throws, which is how a wrong region given to a command reaches the user.
std::int32_t ARepositoryServer::GetRegionCode(std::string const& region) const
{
    auto const found = fRegions.find(AQVString(region.c_str()));
    if (found == fRegions.end())
        throw AQVException(TamselError(-1), "Invalid region name.", 0, nullptr);
    return found->second;
}

// A null or empty region or version matches whatever is current. A command that names just the
// model therefore reuses the printer an earlier command set up, including the region chosen then.
bool ARepositoryServer::IsCurrentPrinter(std::string const& model, std::string const* region,
                                         std::string const* version) const
{
    return fCurrentModel.Compare(model.c_str()) == kCFCompareEqualTo &&
        (region == nullptr || region->empty() || fCurrentRegion.Compare(region->c_str()) == kCFCompareEqualTo) &&
        (version == nullptr || version->empty() || fCurrentVersion.Compare(version->c_str()) == kCFCompareEqualTo);
}

// Stores the selection without checking the model or building anything; the getters below do the
// building on demand. A null or empty region or version keeps its present value.
void ARepositoryServer::SelectPrinter(std::string const& model, std::string const* region, std::string const* version)
{
    // The cached objects go before the fields change. If the region name then proves invalid and
    // throws, nothing built for the previous model is left beside the new model name.
    fJobSettings.reset();
    fPrinterInformation.Reset();
    fCurrentModel = AQVString(model.c_str());
    if (region != nullptr && !region->empty()) {
        // The name is looked up before the system's region variable is set, so an invalid one
        // changes neither that variable nor fCurrentRegion.
        SetScriptManagerVariable(smRegionCode, GetRegionCode(*region));
        fCurrentRegion = AQVString(region->c_str());
    }
    if (version != nullptr && !version->empty())
        fCurrentVersion = AQVString(version->c_str());
}

// Selects the printer if it differs from the current one and builds what the caller asks for; a
// null output pointer skips that part. The returned pointers remain the server's and end with the
// next SelectPrinter that changes the printer.
void ARepositoryServer::SetupPrinter(std::string const& model, std::string const* region, std::string const* version,
                                     IPrinterInformation** info, AJobSettings** settings)
{
    if (!IsCurrentPrinter(model, region, version))
        SelectPrinter(model, region, version);
    if (info != nullptr)
        *info = GetPrinterInformation();
    if (settings != nullptr)
        *settings = GetJobSettings();
}

// Builds the object on first use after a selection and returns the kept one afterwards. The caller
// gets no ownership.
IPrinterInformation* ARepositoryServer::GetPrinterInformation()
{
    if (!fPrinterInformation) {
        fPrinterInformation.Reset(ACRPrinterInformation::Create(fCurrentModel, fAttributeMgr.Get(), nullptr), false);
        fPrinterInformation->SetPrinterKind(fPrinterKind);
        // Text that does not parse as a version arrives here as 0.
        fPrinterInformation->SetVersion(StringToNumVersion(fCurrentVersion));
    }
    return fPrinterInformation.Get();
}

// Creating the settings needs the printer information, which is built first if no command has
// asked for it yet.
AJobSettings* ARepositoryServer::GetJobSettings()
{
    if (!fJobSettings)
        fJobSettings = APDEManager().CreateJobSettings(*GetPrinterInformation());
    return fJobSettings.get();
}

// The options are read to the end of the line before the output is redirected, so a bad option
// leaves an existing output file untouched.
std::int32_t ARepositoryServer::HandleList(std::istream& in)
{
    enum class Mode { Plain, MakeAndModel, DeviceID } mode = Mode::Plain;
    // The kind has to come first. In "LIST -o x" the kind would be "-o", and "x" would then be
    // refused as an option.
    std::string const kind = Word(in);
    std::string output;
    for (std::string option = Word(in); !option.empty(); option = Word(in)) {
        if (option == "-o") {
            ReadArgument(in, output);
        } else if (option == "-m" || option == "-n") {
            bool const makeAndModel = option == "-m";
            if (kind != "models")
                throw AQVInternalException(
                    makeAndModel ? "Invalid arguments for LIST command: use \"-m\" option only with \"models\""
                                 : "Invalid arguments for LIST command: use \"-n\" option only with \"models\"",
                    0, nullptr);
            // Compares with the opposite mode, so repeating the same option is accepted while
            // mixing the two is not.
            if (mode == (makeAndModel ? Mode::DeviceID : Mode::MakeAndModel))
                throw AQVInternalException(
                    "Invalid arguments for LIST command:\"-m\" and \"-n\" options are mutually exclusive.", 0, nullptr);
            mode = makeAndModel ? Mode::MakeAndModel : Mode::DeviceID;
        } else {
            throw AQVInternalException("Invalid arguments for LIST command.", 0, nullptr);
        }
    }
    // Called even with an empty path, because the previous command's redirection is still in force
    // and must be undone.
    RedirectOutput(output);
    if (kind == "models") {
        if (mode == Mode::Plain) {
            for (auto const& model : fModels)
                WriteLine(model.first);
        } else if (mode == Mode::MakeAndModel) {
            AAttributePath path(PrinterInfoDefs::kPrinterTicketStdAttr);
            path.AddPathComponent(AQVString("PMMakeAndModelName"));
            for (auto const& model : fModels) {
                AAttribVal const value = model.second->GetRelativeChild(path, true)->GetValue(true);
                // A value of another type ends the command; models listed before it have already
                // been written.
                if (value.GetType() != AAttribVal::kTypeString)
                    throw AQVNotReadyException("Invalid type in AAttribVal::GetString", 0, nullptr);
                WriteLine(value.GetString());
            }
        } else {
            // Names are gathered from every model before the first is written, and the
            // manufacturer from the command line is applied on output.
            ModelNameSet names;
            for (auto const& model : fModels)
                CollectModelNames(*model.second, names);
            for (AQVString const& name : names)
                WriteLine(MakeFullModelName(name, fManufacturer));
        }
    } else if (kind == "regions") {
        for (auto const& region : fRegions)
            WriteLine(region.first);
    } else if (kind == "languages") {
        // The string table starts out with an English entry, so English is listed even when no
        // localization root was given.
        for (AQVString const& language : fStringTable.GetLanguages())
            WriteLine(language);
    } else {
        throw AQVException(TamselError(-1), "Invalid arguments for LIST command.", 0, nullptr);
    }
    Finish("LIST");
    return 0;
}

// Writes either the icon path or the profile paths of one model. The model comes first on the
// line, and one of -icon and -icc is required.
std::int32_t ARepositoryServer::HandleGetDPN(std::istream& in)
{
    enum class Links { None, Icon, ICC } links = Links::None;
    std::string model;
    ReadArgument(in, model);
    std::string output;
    for (std::string option = Word(in); !option.empty(); option = Word(in)) {
        if (option == "-o") {
            ReadArgument(in, output);
        } else if (option == "-icon" || option == "-icc") {
            // Even the same option given twice is refused, since just one kind of link can be
            // written.
            if (links != Links::None)
                throw AQVInternalException("Multiple definition of links type.", 0, nullptr);
            links = option == "-icon" ? Links::Icon : Links::ICC;
        } else {
            throw AQVInternalException("Invalid arguments for GETDPN command.", 0, nullptr);
        }
    }
    RedirectOutput(output);
    if (links == Links::Icon) {
        // The icon is read straight from the model's node, so the current printer and its cached
        // objects stay as they are. A model without an icon gives no line, yet the command still
        // finishes normally.
        AAttributePath path(PrinterInfoDefs::kPBMInfoAttr);
        path.AddPathComponent(AQVString(PrinterInfoDefs::kDefaultTagAttr));
        path.AddPathComponent(AQVString(PrinterInfoDefs::kIconFileAttr));
        if (AAttribute* const icon = GetPrinterNode(model)->GetRelativeChildNoThrow(path, true))
            WriteLine(icon->GetValueText(true));
    } else if (links == Links::ICC) {
        IPrinterInformation* info = nullptr;
        // Profiles need the full printer information. Null region and version mean that those of
        // earlier commands, or the defaults, apply.
        SetupPrinter(model, nullptr, nullptr, &info, nullptr);
        for (AColorSyncProfileUnique const& profile : info->GetColorSyncProfiles()) {
            // Profiles without a URL have no file to name and are left out.
            trvutils::AUrl const url(profile.GetURL());
            if (url.IsEmpty())
                continue;
            WriteLine(url.GetAbsolute().GetSystemPath(0));
        }
    } else {
        throw AQVInternalException("Invalid links type.", 0, nullptr);
    }
    Finish("GETDPN");
    return 0;
}

// Writes a printer's job settings in the form chosen by -f. Region, version and form are not
// checked until the output has been redirected.
std::int32_t ARepositoryServer::HandleGetJS(std::istream& in)
{
    std::string model, output, region, version, form, compression;
    ReadArgument(in, model);
    for (std::string option = Word(in); !option.empty(); option = Word(in)) {
        // The path and the version may be quoted and must be present, or ReadArgument throws. The
        // other values are single words, and a missing one reads as empty, the same as leaving the
        // option out.
        if (option == "-o")
            ReadArgument(in, output);
        else if (option == "-r")
            region = Word(in);
        else if (option == "-v")
            ReadArgument(in, version);
        else if (option == "-f")
            form = Word(in);
        else if (option == "-c")
            compression = Word(in);
        else
            throw AQVException(TamselError(-1), "Invalid arguments for GETJS command.", 0, nullptr);
    }
    RedirectOutput(output);
    AJobSettings* settings = nullptr;
    SetupPrinter(model, &region, &version, nullptr, &settings);
    // The property list is the default form.
    if (form.empty() || form == "plist") {
        // Compression applies just to a named output file. With "-c gz" and no -o, the plain form
        // goes to standard output.
        if (!output.empty() && compression == "gz") {
            // The settings pass through the archive container into the file, opened by its own
            // path and not through std::cout.
            AURLDataContainer file(trvutils::AUrl(AQVString(output.c_str()), 0, 0));
            AArchiveDataContainer archive(file);
            AJobSettingsContainerCache(archive).Save(*settings);
        } else {
            WriteJobSettingsCache(std::cout, *settings);
        }
    } else if (form == "ppd") {
        WriteJobSettingsToPPD(std::cout, *settings);
    } else {
        throw AQVException(TamselError(-1), "Invalid -f option value for GETJS command.", 0, nullptr);
    }
    Finish("GETJS");
    return 0;
}

// The generator parses the rest of the line itself and calls back into this server for what it
// needs; its result becomes the command's.
std::int32_t ARepositoryServer::HandleGetPPD(std::istream& in)
{
    PPD::AGenerator generator(in, *this);
    return generator.Generate();
}

std::int32_t ARepositoryServer::HandleDebug(std::istream&)
{
    Finish("DEBUG");
    return 0;
}

std::int32_t ARepositoryServer::HandleRestart(std::istream&)
{
    PPD::PrintError(AQVString("RESTART command is not implemented"));
    return -1;
}

// Commands report their own errors inside Run, so what arrives in the handlers below comes mainly
// from the constructor, such as bad options or a repository without printers.
int RunServerEntry(int argc, char const* const* argv)
{
    // The version query is answered before a server exists and so needs no repository. It must be
    // the sole argument; otherwise "-v" is an option or the root.
    if (argc == 2 && std::strcmp(argv[1], "-v") == 0) {
        std::cout << "8.0" << std::endl;
        return 0;
    }
    try {
        ARepositoryServer server(argc, argv);
        return server.Run();
    } catch (std::exception const& error) {
        std::cerr << "ERR " << error.what() << std::endl;
        return -1;
    } catch (...) {
        return -1;
    }
}

}  // namespace classic

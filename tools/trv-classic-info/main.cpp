// trv-classic-info REPOSITORY MODEL: prints what the older driver's printer
// information answers for one model of a repository (an XMLData folder):
// the value lists with their defaults, the flags, the colour profiles, the
// custom paper range and margins of each source, and the ticket mappings.
#include <legacyprinterinfo/IPrinterInformation.h>
#include <legacyprinterinfo/PrinterInfoDefs.h>

#include <printerdb/AAttribute.h>
#include <printerdb/AAttributeMgr.h>
#include <printerdb/AAttributePath.h>
#include <printerdb/DriverDatabase.h>
#include <printerdb/IAttributeMgr.h>

#include <trvutils/ASharedObject.h>
#include <trvutils/SystemVersion.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>

using classic::AQVString;

namespace {

char const kUsage[] = "usage: trv-classic-info REPOSITORY MODEL\n"
                      "  REPOSITORY  an XMLData folder (its description files in REPOSITORY/Printers)\n"
                      "  MODEL       the model (its node name below \"tamsel printers\" or its name)\n";

std::string Text(AQVString const& text)
{
    char const* bytes = text.GetUTF8String();
    return bytes != nullptr ? bytes : "";
}

// Two decimals, so 612 prints as 612.00. A number too long for the buffer is cut at 63 characters
// by snprintf.
std::string Number(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

// The order is top, left, bottom, right: a rectangle from the origin with bottom 792 and right 612
// prints as "0.00 0.00 792.00 612.00".
std::string Rect(PMRect const& r)
{
    return Number(r.top) + " " + Number(r.left) + " " + Number(r.bottom) + " " + Number(r.right);
}

std::string YesNo(bool flag)
{
    return flag ? "yes" : "no";
}

// Prints "name: value"; a failing query prints its error instead.
void Line(std::string const& name, std::function<std::string()> const& value)
{
    std::string text;
    // The query runs here, before Line returns, so the lambdas may capture the caller's locals by
    // reference, and a later Line can use what an earlier one stored.
    try {
        text = value();
    } catch (std::exception const& e) {
        text = std::string("error: ") + e.what();
    }
    std::printf("%s: %s\n", name.c_str(), text.c_str());
}

// Prints a title with the default's code name, then one line for each value, ending in whatever
// `describe` adds. List has to be named at the call, because it cannot be deduced from a lambda
// passed as a std::function. If `get` throws, the error line stands alone; if `describe` throws,
// the lines already printed stay, the error follows them and the rest of the list is left out.
template <class List, class Describe>
void PrintList(char const* title, std::function<List()> const& get, Describe describe)
{
    try {
        List const list = get();
        // A default without a code name shows as "-", so that the brackets are not left blank.
        std::printf("%s (default %s)\n", title,
                    list.defaultValue.GetCodeName().IsEmpty() ? "-" : Text(list.defaultValue.GetCodeName()).c_str());
        for (auto const& value : list.values)
            std::printf("  %s \"%s\"%s\n", Text(value.GetCodeName()).c_str(), Text(value.GetUserName()).c_str(),
                        describe(value).c_str());
    } catch (std::exception const& e) {
        std::printf("%s: error: %s\n", title, e.what());
    }
}

// A ready-made `describe` for the enumerated lists: identifier 3 gives " id 3", with the leading
// space that parts it from the quoted user name.
template <class T>
std::string Identifier(T const& value)
{
    return " id " + std::to_string(value.GetIdentifier());
}

// Runs the queries in a fixed order and prints as it goes. Most sections catch their own
// exceptions, so one failing query costs a line or a section and the run still ends with status 0.
// The three lines at the top and the walk over the ticket mappings have no catch of their own: an
// exception there reaches main and ends the run with status 1.
void Print(classic::APrinterInformation& info)
{
    std::printf("model: %s\n", Text(info.GetModelName()).c_str());
    std::printf("default model name: %s\n",
                Text(classic::PrinterInfoXMLUtility::MakeDefaultModelName(info.GetModelAttribute())).c_str());
    // Only the file name is printed, so the line does not change with the folder the repository
    // lies in.
    std::printf(
        "first file: %s\n",
        std::filesystem::path(Text(info.GetModelAttribute()->GetFirstFileForThisAttribute())).filename().c_str());

    PrintList<classic::AValueList<classic::APaperSizeUnique>>(
        "paper sizes", [&] { return info.GetPaperSizes(); },
        [&](classic::APaperSizeUnique const& size) {
            std::string text = " paper " + Rect(size.GetPaperRect()) + " page " + Rect(size.GetPageRect());
            if (size.IsFullBleed())
                text += " full-bleed";
            if (size.IsBanner())
                text += " banner";
            if (size.IsAutoDuplex())
                text += " auto-duplex";
            if (size.IsEdgeToEdge())
                text += " edge-to-edge";
            std::vector<AQVString> names;
            info.GetDisallowedPaperTypeList(size.GetCodeName(), names);
            for (AQVString const& name : names)
                text += " no-type:" + Text(name);
            // Emptied between the two queries, so that no paper type left in the vector can be
            // printed again as a quality.
            names.clear();
            info.GetDisallowedQualitiesForPaperSize(size.GetCodeName(), names);
            for (AQVString const& name : names)
                text += " no-quality:" + Text(name);
            // A size whose overspray query throws just goes without that part. Without this catch
            // the exception would reach PrintList and end the list of sizes.
            try {
                text += " overspray " + Rect(info.GetOverspraySize(size.GetCodeName(), 4));
            } catch (std::exception const&) {
                // no overspray
            }
            return text;
        });
    PrintList<classic::AValueList<classic::APaperTypeUnique>>(
        "paper types", [&] { return info.GetPaperTypes(); },
        [&](classic::APaperTypeUnique const& type) {
            std::string text;
            // Caught for each type, so a failure is noted on that type's line and the types after
            // it are still listed.
            try {
                for (auto const& quality : info.GetPrintQualitiesForPaperType(type.GetCodeName()))
                    text += " quality:" + Text(quality.GetCodeName());
            } catch (std::exception const& e) {
                text += std::string(" qualities: error: ") + e.what();
            }
            return text;
        });
    PrintList<classic::AValueList<classic::APaperSourceUnique>>(
        "paper sources", [&] { return info.GetPaperSources(); },
        [&](classic::APaperSourceUnique const& source) {
            return std::string(info.SupportsCustomPaperSize(source.GetCodeName()) ? " custom-sizes" : "");
        });
    // The template argument is spelled out because the bare name of a function template would
    // leave PrintList nothing to deduce `describe` from.
    PrintList<classic::AValueList<classic::AEnumeratedValueType<classic::PrintQualityMode>>>(
        "print qualities", [&] { return info.GetPrintQualities(); },
        Identifier<classic::AEnumeratedValueType<classic::PrintQualityMode>>);
    PrintList<classic::AValueList<classic::AEnumeratedValueType<classic::ColorOptions>>>(
        "colour modes", [&] { return info.GetColorModes(); },
        Identifier<classic::AEnumeratedValueType<classic::ColorOptions>>);
    PrintList<classic::AValueList<classic::AEnumeratedValueType<classic::InstalledPensType>>>(
        "pen configurations", [&] { return info.GetPenConfigurations(); },
        Identifier<classic::AEnumeratedValueType<classic::InstalledPensType>>);

    Line("supports colour", [&] { return YesNo(info.SupportsColor()); });
    Line("supports brightness", [&] { return YesNo(info.SupportsBrightness()); });
    Line("supports saturation", [&] { return YesNo(info.SupportsSaturation()); });
    Line("supports colour tone", [&] { return YesNo(info.SupportsColorTone()); });
    Line("supports auto duplex", [&] { return YesNo(info.SupportsAutoDuplex()); });
    Line("ships with auto duplexer", [&] { return YesNo(info.ShipsWithAutoDuplexer()); });
    Line("supports auto cutter", [&] { return YesNo(info.SupportsAutoCutter()); });
    Line("supports pen configuration", [&] { return YesNo(info.SupportsPenConfigUI()); });
    Line("reverse page order", [&] { return YesNo(info.IsReversePageOrderDefault()); });
    Line("supports optimisation", [&] { return YesNo(info.SupportsOptimization()); });
    Line("duplexer custom paper info", [&] { return YesNo(info.HasDuplexerCustomPaperInfo()); });
    Line("no custom paper validation", [&] { return YesNo(info.DontValidateCustomPaperSize()); });
    // Three answers are possible: "absent" when the table has no such key, otherwise yes or no
    // from its boolean.
    Line("borderless printing panel", [&] {
        classic::AttributeTable const pdes = info.GetPDEs();
        auto const found = pdes.find(AQVString("BorderlessPrintingPde"));
        return found == pdes.end() ? std::string("absent") : YesNo(found->second.GetBoolean());
    });

    try {
        // The heading goes out before the query, so a failure shows the heading first and then the
        // error line.
        std::printf("colour profiles\n");
        for (classic::AColorSyncProfileUnique const& profile : info.GetColorSyncProfiles())
            std::printf("  %lld \"%s\" %s\n", profile.GetProfileID(), Text(profile.GetUserName()).c_str(),
                        Text(profile.GetURL()).c_str());
    } catch (std::exception const& e) {
        std::printf("colour profiles: error: %s\n", e.what());
    }

    try {
        for (classic::APaperSourceUnique const& source : info.GetPaperSources().values) {
            // The same test that prints "custom-sizes" in the list of sources, so the sources with
            // range and margin lines are the ones marked there.
            if (!info.SupportsCustomPaperSize(source.GetCodeName()))
                continue;
            std::string const name = Text(source.GetCodeName());
            // Declared outside both lambdas because the margins query needs what the range query
            // found. It starts as zeros: if the range query throws, the margins are asked for a
            // rectangle of 0 0 0 0.
            PMRect range = {};
            Line("custom range " + name, [&] {
                range = info.GetCustomPaperRange(source.GetCodeName(), {72, 72});
                return Rect(range);
            });
            // Must come after the range line. The rectangle passed starts at 0 0 and takes its
            // bottom and right from the range; the range's own top and left are not used.
            Line("custom margins " + name, [&] {
                return Rect(
                    info.GetCustomPaperMargins(source.GetCodeName(), {0, 0, range.bottom, range.right}, {72, 72}));
            });
        }
    } catch (std::exception const& e) {
        std::printf("custom paper: error: %s\n", e.what());
    }

    // Every mapping of the description, asked back through the query.
    AAttribute* const mappings = info.GetModelAttribute()->GetRelativeChildNoThrow(
        AAttributePath(classic::PrinterInfoDefs::kMarvishSettingsAttr), true);
    std::printf("ticket mappings%s\n", mappings == nullptr ? ": none" : "");
    if (mappings == nullptr)
        return;
    for (unsigned long i = 0; i < mappings->GetNumChildren(true); ++i) {
        AAttribute* const setting = mappings->GetIndexedChild(i, true);
        for (unsigned long j = 0; j < setting->GetNumChildren(true); ++j) {
            AAttribute* const entry = setting->GetIndexedChild(j, true);
            AAttribute* const marvish =
                entry->GetNamedChildNoThrow(AQVString(classic::PrinterInfoDefs::kMarvishAttr), true);
            // An entry without this child has no number to ask the query with, so it is passed
            // over without a line.
            if (marvish == nullptr)
                continue;
            // The description supplies the number and the setting's name, and the text after the
            // colon is the query's answer to that pair. The label is built before Line is entered,
            // so only a failure inside the lambda is turned into an error text.
            Line("  " + Text(setting->GetName()) + " " + Text(marvish->GetValueText(true)), [&] {
                return Text(info.GetTicketMapping(static_cast<std::int32_t>(marvish->GetValue(true).GetInteger()),
                                                  setting->GetName()));
            });
        }
    }
}

// Returns the exit status, so that main can report and leave in one statement.
int Fail(std::string const& message)
{
    std::fprintf(stderr, "trv-classic-info: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return Fail(std::string("wrong number of arguments\n") + kUsage);
    std::filesystem::path const folder = argv[1];
    // Tested before loading, so that a wrong path gets a message naming the folder that was looked
    // for.
    if (!std::filesystem::is_directory(folder / "Printers"))
        return Fail("no description folder " + (folder / "Printers").string());
    try {
        // Set before the database is loaded, so that the load and the queries after it run under
        // the same system version.
        trvutils::SetSystemVersion(AQVString("10.6.8"));
        ASharedObjectPtr<IAttributeMgr> manager(LoadDatabase(AQVString(folder.c_str())), false);
        // Declared after the manager it is created from, so it is destroyed first when the block
        // is left.
        ASharedObjectPtr<classic::APrinterInformation> info(
            classic::ACRPrinterInformation::Create(AQVString(argv[2]), manager.Get(), nullptr), false);
        Print(*info);
        return 0;
    } catch (std::exception const& e) {
        return Fail(e.what());
    }
}

// trv-printerinfo FOLDER MODEL: prints what printer information answers for
// one model of a description database, one "name: value" line each.
#include <printerinfo/APrinterInformation.h>
#include <printerinfo/IPrinterInformation.h>

#include <printerdb/AAttribLoadPolicy.h>
#include <printerdb/AAttributeMgr.h>
#include <printerdb/IAttributeMgr.h>

#include <raster/IRasterFormat.h>

#include <trvutils/AQVException.h>
#include <trvutils/ASharedObject.h>
#include <testsupport/TestDatabase.h>
#include <trvutils/UTF8Text.h>

#include <cstdio>
#include <exception>
#include <functional>
#include <string>

using trvutils::AQVString;

namespace {

template <class T>
using Owned = ASharedObjectPtr<T>;

// Ten significant digits without trailing zeros: 612.0 prints as "612" and 8.50 as "8.5", so whole
// numbers look like integers.
std::string Number(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.10g", value);
    return buffer;
}

// The order is top, left, bottom, right, not x, y, width, height: a sheet 612 wide and 792 high
// from the origin prints as "0 0 792 612".
std::string Rect(PMRect const& r)
{
    return Number(r.top) + " " + Number(r.left) + " " + Number(r.bottom) + " " + Number(r.right);
}

std::string Resolution(PMResolution const& r)
{
    return Number(r.hRes) + "x" + Number(r.vRes);
}

// Takes each value as a callable rather than a finished string, so that an exception from the
// query is caught inside Line. One failing query costs its own line only; the following ones still
// print, and failed_, which is never reset, turns the exit status to 1.
class Printer {
public:
    // Prints "name: value"; a failing query prints its error and marks the run.
    void Line(std::string const& name, std::function<std::string()> const& value)
    {
        try {
            // The value is worked out before anything is printed, so a failure cannot leave half a
            // line in front of the error line.
            std::string text = value();
            std::printf("%s: %s\n", name.c_str(), text.c_str());
        } catch (std::exception const& e) {
            std::printf("%s: error: %s\n", name.c_str(), e.what());
            failed_ = true;
        }
    }

    bool Failed() const { return failed_; }

private:
    bool failed_ = false;
};

std::string FormatText(APrinterInformation& info, AQVString const& media, AQVString const& quality,
                       AQVString const& colorMode)
{
    Owned<IRasterFormat> format(info.GetConverterRasterFormat(media, quality, AQVString(), colorMode, false), false);
    // Having no format for a combination is an answer, not an error: it prints "none" and does not
    // mark the run as failed.
    if (!format)
        return "none";
    char code[32];
    std::snprintf(code, sizeof code, "0x%X ", format->GetDataFormat());
    return code + UTF8Text(format->GetName());
}

// Queries made inside Line report their own failure and let the run go on. The name lists are
// fetched outside it, because the loops need them; an exception there leaves this function and
// ends the run in main.
void PrintModel(IPrinterInformation& info, Printer& out)
{
    out.Line("model node", [&] { return UTF8Text(info.GetModelNodeName()); });
    for (char const* role :
         {"APrinterInformation", "ARenderer", "APDLServer", "APrinterStatus", "AStatusInterpreter", "AImager"})
        out.Line(std::string("class ") + role, [&] { return UTF8Text(info.GetClassName(role)); });
    NameList factories;
    info.GetIOInterfaceFactoryNames(factories);
    for (AQVString const& name : factories)
        out.Line("io interface factory", [&] { return UTF8Text(name); });

    NameSet names;
    info.GetPaperSizeNames(names);
    for (AQVString const& size : names)
        out.Line("paper size " + UTF8Text(size), [&] { return Rect(info.GetPhysicalPaperSize(size)); });
    NameSet types;
    info.GetPaperTypeNames(types);
    for (AQVString const& type : types)
        out.Line("paper type", [&] { return UTF8Text(type); });
    NameSet sources;
    info.GetPaperSourceNames(sources);
    for (AQVString const& source : sources) {
        out.Line("paper source", [&] { return UTF8Text(source); });
        if (!info.SupportsCustomPaper(source))
            continue;
        // Line calls its callable at once, so the first query has filled limits before the second
        // reads it. The largest sheet, from the origin to limits.bottom and limits.right, is the
        // paper whose margins are asked for. If the first query fails, limits stays zero and the
        // margins are asked for an empty sheet.
        PMRect limits = {};
        out.Line("custom limits " + UTF8Text(source), [&] {
            limits = info.GetCustomPaperLimits(source, {72, 72});
            return Rect(limits);
        });
        out.Line("custom margins " + UTF8Text(source), [&] {
            return Rect(info.GetCustomPaperMargins(source, {0, 0, limits.bottom, limits.right}, {72, 72}));
        });
    }
    PMRect limits = {0, 0, 0, 0};
    PMRect margins = {0, 0, 0, 0};
    out.Line("custom range", [&] {
        info.GetCustomPaperRange(limits, margins);
        return Rect(limits) + " margins " + Rect(margins);
    });

    out.Line("default inner diameter", [&] { return std::to_string(info.GetDefaultInnerDiameter()); });
    out.Line("default outer diameter", [&] { return std::to_string(info.GetDefaultOuterDiameter()); });
    out.Line("default top offset", [&] { return std::to_string(info.GetDefaultTopOffset()); });
    out.Line("default left offset", [&] { return std::to_string(info.GetDefaultLeftOffset()); });

    // The raster format query is made through the concrete class. For another implementation of
    // the interface the cast gives null, and the "data format" lines are left out while the
    // resolutions still print.
    auto* concrete = dynamic_cast<APrinterInformation*>(&info);
    NameSet colorModes;
    info.GetColorModeNames(colorModes);
    for (AQVString const& type : types) {
        // A fresh set for each paper type keeps the qualities of one type from showing up under
        // the next. A type with 2 qualities and 3 colour modes gives 2 resolution lines and up to
        // 6 data format lines.
        NameSet qualities;
        info.GetPrintQualitiesForPaperType(type, qualities);
        for (AQVString const& quality : qualities) {
            std::string const key = UTF8Text(type) + " " + UTF8Text(quality);
            out.Line("resolution " + key, [&] {
                return "converter " + Resolution(info.GetInputResolutionFor(type, quality, AQVString())) +
                    " renderer-K " + Resolution(info.GetInputKResolutionFor(type, quality, AQVString())) +
                    " device-CMY " + Resolution(info.GetOutputCMYResolutionFor(type, quality, AQVString()));
            });
            if (concrete == nullptr)
                continue;
            for (AQVString const& mode : colorModes)
                out.Line("data format " + key + " " + UTF8Text(mode),
                         [&] { return FormatText(*concrete, type, quality, mode); });
        }
    }

    ReasonList reasons;
    // The list is filled inside Line so that a failure is reported there; the loop below then
    // handles whatever reasons the list holds.
    out.Line("status reasons", [&] {
        info.GetAllStatusReasons(reasons);
        return std::to_string(reasons.size());
    });
    for (IIPPReason* reason : reasons) {
        out.Line("status reason", [&] { return UTF8Text(reason->GetKeyword()); });
        // The list holds plain pointers whose references are given up here by hand, after the
        // keyword has been read for the last time.
        reason->Release();
    }
    // The pointers left in the list are already released. They must be gone before the list is
    // filled again, or the next loop would use and release them a second time.
    reasons.clear();
    out.Line("reportable status reasons", [&] {
        info.GetReportableStatusReasons(reasons);
        std::string text;
        for (IIPPReason* reason : reasons) {
            // The keywords are joined on one line with a space before each but the first. Each
            // reason is released in the same pass, and the list is emptied before the callable
            // returns.
            text += (text.empty() ? "" : " ") + UTF8Text(reason->GetKeyword());
            reason->Release();
        }
        reasons.clear();
        return text;
    });
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: trv-printerinfo FOLDER MODEL\n");
        return 2;
    }
    try {
        // manager is declared before info and so is destroyed after it; the printer information
        // never outlives the database it was made from.
        Owned<IAttributeMgr> manager = testsupport::LoadDatabase(AQVString(argv[1]));
        Owned<IPrinterInformation> info(IPrinterInformation::Create(AQVString(argv[2]), manager.Get()), false);
        if (!info) {
            std::fprintf(stderr, "trv-printerinfo: no printer information for the model \"%s\"\n", argv[2]);
            return 1;
        }
        Printer out;
        PrintModel(*info, out);
        return out.Failed() ? 1 : 0;
    } catch (std::exception const& e) {
        std::fprintf(stderr, "trv-printerinfo: %s\n", e.what());
        return 1;
    }
}

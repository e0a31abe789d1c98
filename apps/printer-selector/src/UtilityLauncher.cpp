/*
 * Finds the utility application for a printer and starts it with an open-application event that
 * carries the printer's address. Prepare turns the printer into a bundle path, Launch then builds
 * the event, makes sure the application runs and sends the event to it. The helpers above the
 * class take the action out of a filter text and look the utility's name up in the model database.
 */
#include "PrinterSelector/UtilityLauncher.h"

#include <Tolvast/PrinterModelDB.h>
#include <Tolvast/RendezvousPrinterAddress.h>

#include <LaunchEvent/ApplicationRegistry.h>
#include <LaunchEvent/EventSocket.h>
#include <LaunchEvent/LaunchRequest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "Texts.h"

namespace selector {

std::optional<std::string> ActionOfFilter(const std::optional<std::string>& filter)
{
    if (!filter)
        return std::nullopt;
    // The search ignores case, but the result is cut from the original text, which works because
    // lower-casing keeps the byte positions. In "x;Action:Clean;y" the marker is at 2, the value
    // starts at 9 and the semicolon at 14 ends it, giving "Clean".
    const std::string lower = Lower(*filter);
    const std::size_t marker = lower.find("action:");
    if (marker == std::string::npos)
        return std::nullopt;
    const std::size_t start = marker + 7;
    const std::size_t end = filter->find(';', start);
    return filter->substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::optional<launchevent::Event> LaunchEventFor(tolvast::PrinterAddress* address,
                                                 const std::optional<std::string>& action)
{
    if (!address)
        return std::nullopt;
    const std::string direct = address->GetPrinterAddressAsString();
    // Without a UTF-8 address there is no event at all, whereas an action that isn't UTF-8 is
    // merely left out.
    if (!launchevent::IsUTF8(direct))
        return std::nullopt;
    launchevent::Event event{std::string(launchevent::kCoreEventClass), std::string(launchevent::kOpenApplication), {}};
    event.AddText(launchevent::kDirectObject, direct, launchevent::kTypeText);
    if (action && launchevent::IsUTF8(*action))
        event.AddText(launchevent::kActionKeyword, *action, launchevent::kTypeText);
    // The address type must be checked before the cast, which has no run-time check of its own.
    if (address->GetPrinterAddressType() == tolvast::kRendezvousAddressType) {
        const tolvast::OptString uri = static_cast<tolvast::RendezvousPrinterAddress*>(address)->GetPrinterURI();
        const std::string text = uri.value_or("");
        if (launchevent::IsUTF8(text))
            event.AddText(launchevent::kDeviceURIKeyword, text, launchevent::kTypeText);
    }
    return event;
}

std::optional<std::string> UtilityNameFromModelDB(tolvast::PrinterAddress* address)
{
    tolvast::PrinterModelDB* db = tolvast::PrinterModelDB::GetPrinterModelDB();
    if (!db || !db->loaded())
        return std::nullopt;
    tolvast::PrinterModelDBIterator iterator(db);
    std::string name;
    if (!iterator.GetUtilityForPrinter(address, &name))
        return std::nullopt;
    return name;
}

UtilityLauncher::UtilityLauncher(UtilityNameOf utilityName, std::string ownBundlePath, launchevent::LaunchWait wait)
    : nameOf_(std::move(utilityName)), ownBundlePath_(std::move(ownBundlePath)), wait_(wait)
{
}

void UtilityLauncher::Prepare(tolvast::PrinterAddress* address)
{
    // Clearing first means a failed lookup leaves nothing of the previous printer's utility
    // behind.
    found_ = false;
    utilityName_.clear();
    utilityPath_.clear();
    const std::optional<std::string> name = nameOf_ ? nameOf_(address) : std::nullopt;
    // A name is a bundle's name, never a path.
    if (!name || name->empty() || name->find('/') != std::string::npos || *name == "." || *name == "..")
        return;
    std::error_code error;
    std::string path = launchevent::ApplicationsFolder() + "/" + *name + ".app";
    if (!std::filesystem::exists(path, error)) {
        // The second place tried is the folder that holds this application's own bundle: for
        // /A/B.app it is /A.
        const std::filesystem::path beside = std::filesystem::path(ownBundlePath_).parent_path();
        path = (beside / (*name + ".app")).string();
        if (!std::filesystem::exists(path, error))
            return;
    }
    found_ = true;
    utilityName_ = *name;
    utilityPath_ = path;
}

bool UtilityLauncher::Launch(tolvast::PrinterAddress* address, const std::optional<std::string>& filter)
{
    // A utility found earlier is reused without looking at `address`, so Prepare has to run again
    // when the printer changes.
    if (!found_)
        Prepare(address);
    if (!found_)
        return false;
    const std::optional<launchevent::Event> event = LaunchEventFor(address, ActionOfFilter(filter));
    const std::optional<std::string> identifier = launchevent::BundleIdentifierAt(utilityPath_);
    // Checked before anything is started, so no application opens when there is no event to send
    // it.
    if (!event || !identifier)
        return false;
    bool started = false;
    if (launchevent::RunningOrStarted(*identifier, launchevent::BundleExecutableAt(utilityPath_), wait_, started) == 0)
        return false;
    return launchevent::SendEventToBundle(*identifier, *event);
}

}  // namespace selector

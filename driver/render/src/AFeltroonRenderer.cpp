/*
 * Turns the start and end of jobs and pages into printer commands. The printer description
 * supplies command names in groups, the PDL server turns each name into bytes, and the bytes go on
 * to Gather. Init has to come before the first command, because the lookup goes through the server
 * it creates. The page groups are kept after their first use, while the job groups are built on
 * each call.
 */
#include "render/AFeltroonRenderer.h"

#include "render/ICommandSender.h"

#include <pdl/IPDLServer.h>
#include <printerdb/IJobSettingsServer.h>
#include <printerinfo/AXMLPDLProvider.h>
#include <printerinfo/IPrinterInformation.h>

#include <trvutils/AArray.h>
#include <trvutils/AQVException.h>

#include <string_view>

using trvutils::ABuffer;
using trvutils::AQVString;

AFeltroonRenderer::~AFeltroonRenderer()
{
    // The renderer holds one reference to the server and gives it back here; without Init there is
    // none.
    if (pdlServer_ != nullptr)
        pdlServer_->Release();
}

void AFeltroonRenderer::Init(IJobSettingsServer* jobSettings, ICommandSender* sender, IPrinterInformation* printerInfo,
                             IPrinterStatus* printerStatus, trvutils::ABundle const& bundle)
{
    ARenderer::Init(jobSettings, sender, printerInfo, printerStatus, bundle);
    IPDLServer* server = IPDLServer::Create(printerInfo, jobSettings);
    // The new server is checked before the old one is released, so a failed second Init throws
    // with the earlier server still in place.
    if (server == nullptr)
        throw trvutils::AQVInternalException("AFeltroonRenderer::Init - the printer names no known PDL server");
    if (pdlServer_ != nullptr)
        pdlServer_->Release();
    pdlServer_ = server;
}

void AFeltroonRenderer::StartJob()
{
    SendCommands(GetBeginJobCommands());
}

void AFeltroonRenderer::EndJob()
{
    SendCommands(GetEndJobCommands());
}

void AFeltroonRenderer::StartPage()
{
    BeginPageCount();
    SendCommands(GetBeginPageCommands());
}

void AFeltroonRenderer::EndPage()
{
    SendCommands(GetEndPageCommands());
    // Without a sender the page still gets its end commands, but no marker.
    if (sender_ != nullptr)
        sender_->SendPageEndMarker(GetPageNumber());
}

void AFeltroonRenderer::EndQLMPage()
{
    if (Cancelled())
        SendBlankData();
    ABucket parameters;
    // Rows still waiting to be skipped go out before the end-page commands, while the page is
    // open.
    FlushSkipRows(parameters);
    // The qualified name bypasses virtual dispatch, so an EndPage overridden in a subclass does
    // not run here.
    AFeltroonRenderer::EndPage();
}

ABuffer AFeltroonRenderer::GetCommand(AQVString const& key)
{
    return pdlServer_->GetCommand(key);
}

void AFeltroonRenderer::SendBuffer(AQVString const&, ABuffer const& bytes, std::int32_t kind)
{
    // Gather takes either a buffer or a pointer with a length; the unused form is passed as null.
    Gather(kind, &bytes, nullptr, 0);
}

void AFeltroonRenderer::SendBytes(AQVString const&, void const* data, std::uint64_t length, std::int32_t kind)
{
    Gather(kind, nullptr, data, length);
}

IPDLProvider* AFeltroonRenderer::GetPDLProvider()
{
    IPDLProvider* provider = printerInfo_->GetPDLProvider();
    if (provider == nullptr)
        throw trvutils::AQVInternalException("AFeltroonRenderer - the printer description has no command groups");
    return provider;
}

void AFeltroonRenderer::AppendGroup(char const* group, CommandKeys& keys)
{
    // Names are added after those already in `keys`, so the order of calls is the order of
    // sending.
    trvutils::AArray names;
    GetPDLProvider()->GetCommandNames(AQVString(group), names);
    for (unsigned long long i = 0; i < names.GetCount(); ++i)
        keys.emplace_back(static_cast<CFStringRef>(names.GetValue(i)));
}

void AFeltroonRenderer::AppendQLMEndOfJob(CommandKeys& keys)
{
    // An odd count, such as 3 pages in duplex, leaves the last sheet with one printed side; only
    // then, and with automatic feed, are the three extra commands added.
    if (GetPageNumber() % 2 == 1 && jobSettings_->GetDuplexSetting()) {
        AQVString const feedSetting = jobSettings_->GetDuplexFeedSetting();
        char const* feed = feedSetting.GetUTF8String();
        // The null test comes first because a string_view cannot be built from a null pointer.
        if (feed != nullptr && std::string_view(feed) == "automatic") {
            keys.emplace_back("pdl-media-source-preload");
            keys.emplace_back("pdl-color-on-page");
            keys.emplace_back("pdl-form-feed");
        }
    }
    keys.emplace_back("pdl-form-feed-banner");
    keys.emplace_back("pdl-reset");
    keys.emplace_back("pdl-end-job");
}

CommandKeys AFeltroonRenderer::GetBeginJobCommands()
{
    CommandKeys keys;
    try {
        // If the second group is missing, the third is not tried and only the names of the first
        // are returned.
        for (char const* group : {"begin-job initial-reset", "begin-job pjl-job-header", "begin-job pcl-job-header"})
            AppendGroup(group, keys);
    } catch (trvutils::AQVNotFoundException const&) {
        // A missing group ends the list; what was gathered is sent.
    }
    return keys;
}

CommandKeys AFeltroonRenderer::GetEndJobCommands()
{
    CommandKeys keys;
    try {
        AppendGroup("end-job", keys);
    } catch (trvutils::AQVNotFoundException const&) {
        // Unlike the begin-job list, a failed lookup here yields no commands at all.
        keys.clear();
    }
    return keys;
}

CommandKeys AFeltroonRenderer::CachedGroup(char const* group, CommandKeys& cache)
{
    // An empty cache means "not loaded yet", so a group that is missing or has no names is looked
    // up again on each page.
    if (cache.empty()) {
        try {
            AppendGroup(group, cache);
        } catch (trvutils::AQVNotFoundException const&) {
            // A partly filled cache would pass for a complete one on the next page.
            cache.clear();
        }
    }
    return cache;
}

CommandKeys AFeltroonRenderer::GetBeginPageCommands()
{
    return CachedGroup("begin-page", beginPageCommands_);
}

CommandKeys AFeltroonRenderer::GetEndPageCommands()
{
    return CachedGroup("end-page", endPageCommands_);
}

void AFeltroonRenderer::SendCommands(CommandKeys const& keys)
{
    for (AQVString const& key : keys)
        SendCommand(key);
}

void AFeltroonRenderer::SendCommand(AQVString const& key)
{
    SendBuffer(key, GetCommand(key), kCommandWhole);
}

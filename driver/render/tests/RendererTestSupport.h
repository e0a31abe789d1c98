// Stand-ins around a renderer: the tests' printer description with a PDL
// server that answers each key with the key in brackets, printer information
// whose renderer flags a test may override, a printer status, a command
// sender that records what it is handed, and a data source of prepared band
// lists.
#ifndef RENDER_TESTS_RENDERERTESTSUPPORT_H
#define RENDER_TESTS_RENDERERTESTSUPPORT_H

#include "FakeJobSettings.h"

#include <render/ACommandSectionList.h>
#include <render/ICommandSender.h>
#include <render/IRasterDataSource.h>
#include <render/IRenderer.h>

#include <pdl/IPDLServer.h>
#include <pdl/PDLServerRegistry.h>
#include <printerdb/AAttribLoadPolicy.h>
#include <printerdb/AAttributeMgr.h>
#include <printerdb/IAttributeMgr.h>
#include <printerinfo/APrinterInformation.h>
#include <printerstatus/StandInPrinterStatus.h>

#include <trvutils/ABuffer.h>
#include <trvutils/ADictionary.h>
#include <trvutils/AQVException.h>
#include <trvutils/AQVString.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/SystemVersion.h>
#include <testsupport/TestDatabase.h>

#include <CoreFoundation/CoreFoundation.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace render_test {

inline std::string SourceDir()
{
    char const* source = std::getenv("TRV_SOURCE_DIR");
    return source != nullptr ? source : ".";
}

inline ASharedObjectPtr<IAttributeMgr> LoadTestDatabase()
{
    std::string folder = SourceDir() + "/driver/render/tests/data/db";
    trvutils::SetSystemVersion(trvutils::AQVString("10.6.8"));
    ASharedObjectPtr<IAttributeMgr> manager = testsupport::LoadDatabase(trvutils::AQVString(folder.c_str()));
    return manager;
}

// Answers "[key]" for every key, the four raster row templates as short
// marks (<B> plane-size begin, <E> plane-size end, <T> transfer row, <S>
// skip last), and keeps the dynamic counter values it is given.
class RecordingPDLServer : public IPDLServer {
public:
    inline static std::vector<long long> counters;

    void SetParameters(trvutils::ADictionary const& parameters) override
    {
        long long value = -1;
        parameters.GetData(trvutils::AQVString("DynamicCounterValue"), &value);
        counters.push_back(value & 0xFF);
    }
    trvutils::ABuffer GetCommand(trvutils::AQVString const& key) override
    {
        static std::map<std::string, std::string> const marks{{"pdl-raster-plane-size-begin", "<B>"},
                                                              {"pdl-raster-plane-size-end", "<E>"},
                                                              {"pdl-raster-cmd-transfer-row", "<T>"},
                                                              {"pdl-raster-cmd-skip-last", "<S>"}};
        std::string const name = key.GetUTF8String();
        auto found = marks.find(name);
        std::string const text = found != marks.end() ? found->second : "[" + name + "]";
        return trvutils::ABuffer(text.data(), text.size());
    }
    long Retain() override { return ++count_; }
    long Release() override
    {
        if (--count_ == 0) {
            delete this;
            return 0;
        }
        return count_;
    }
    void Init(IPrinterInformation*, IJobSettingsServer*) override {}

private:
    long count_ = 1;
};

inline bool const kRecordingServerRegistered =
    RegisterPDLServerClass("ARecordingPDLServer", [] { return static_cast<IPDLServer*>(new RecordingPDLServer); });

// The description's answers unless a test sets one.
class TestPrinterInformation : public APrinterInformation {
public:
    std::optional<bool> canSkip;
    std::optional<bool> separated;
    std::optional<std::string> renderer;
    bool noDefaultOffsets = false;

    trvutils::AQVString GetClassName(trvutils::AQVString const& role) override
    {
        if (renderer && std::string(role.GetUTF8String()) == "ARenderer")
            return trvutils::AQVString(renderer->c_str());
        return APrinterInformation::GetClassName(role);
    }
    bool CanSkipWhiteSpace() override { return canSkip ? *canSkip : APrinterInformation::CanSkipWhiteSpace(); }
    bool RequiresSendingSeparatedWhiteBands() override
    {
        return separated ? *separated : APrinterInformation::RequiresSendingSeparatedWhiteBands();
    }
    std::int64_t GetDefaultTopOffset() override
    {
        if (noDefaultOffsets)
            throw trvutils::AQVNotFoundException("no default top offset");
        return APrinterInformation::GetDefaultTopOffset();
    }
};

inline ASharedObjectPtr<TestPrinterInformation> MakePrinterInformation(IAttributeMgr* manager, char const* model)
{
    ASharedObjectPtr<TestPrinterInformation> info(ASharedObject<TestPrinterInformation>::Create(), false);
    info->Init(trvutils::AQVString(model), manager);
    return info;
}

// A status whose values count as read, with a usage counter that notes
// each ask.
class FakePrinterStatus : public StandInPrinterStatus {
public:
    FakePrinterStatus() : StandInPrinterStatus("usb://Varnholt/Quenby?serial=Q1") { valid = true; }

    std::int32_t counter = 200;
    std::vector<bool> counterAsks;  // endOfJob of each ask

    std::int32_t GetDynamicCounterValue(bool endOfJob) override
    {
        counterAsks.push_back(endOfJob);
        return counter;
    }
    std::int64_t GetDynamicCounterValue64(bool endOfJob) override { return GetDynamicCounterValue(endOfJob); }
};

// Every list handed over, as bytes, with the markers and purges between
// them, in order: "progress P X", "page end P", "purge keep|all".
// With takesAtOnce cleared, lists wait until a Flush takes them, and a purge
// before it drops them untaken.
class RecordingSender : public ICommandSender {
public:
    std::vector<std::string> events;
    std::vector<std::string> commands;  // the lists alone
    bool takesAtOnce = true;
    // Lists after this many are taken only on a flush.
    std::size_t takesAtOnceUpTo = SIZE_MAX;

    void Send(ACommandSectionList const& list) override
    {
        std::string bytes(list.GetTotalBytes(), '\0');
        list.CopyTo(bytes.data());
        commands.push_back(bytes);
        events.push_back(Shown(bytes));
        ++lists_;
        if (takesAtOnce && lists_ <= takesAtOnceUpTo) {
            taken_ = true;
            listsTaken_ = lists_;
        } else {
            waiting_ = true;
        }
    }
    void Stop() override {}
    void Kill() override {}
    void Cancel() override { cancelled_ = true; }
    void ClearCancel() override { cancelled_ = false; }
    bool IsCancelled() const override { return cancelled_; }
    void Purge(bool keepInFlight) override
    {
        purged_ = true;
        waiting_ = false;
        events.push_back(keepInFlight ? "purge keep" : "purge all");
    }
    bool IsIdle() override { return true; }
    bool WasPurged() const override { return purged_; }
    bool HasTakenBytes() const override { return taken_; }
    std::uint64_t GetListMark() const override { return lists_; }
    bool HasTakenListsAfter(std::uint64_t mark) const override { return listsTaken_ > mark; }
    void KeepListsWhole(std::uint64_t) override {}
    void Flush(bool) override
    {
        taken_ = taken_ || waiting_;
        if (waiting_)
            listsTaken_ = lists_;
        waiting_ = false;
    }
    void SendProgressMarker(std::uint64_t page, float progress) override
    {
        events.push_back("progress " + std::to_string(page) + " " + std::to_string(static_cast<int>(progress)));
    }
    void SendPageEndMarker(std::uint64_t page) override { events.push_back("page end " + std::to_string(page)); }

    // Row commands "N<E>" or "N<T>" (a band's first led by its begin,
    // "<B>N<E>") show their data as "#N"; a run of zero bytes as "zeros N".
    static std::string Shown(std::string const& bytes)
    {
        if (!bytes.empty() && bytes.find_first_not_of('\0') == std::string::npos)
            return "zeros " + std::to_string(bytes.size());
        std::size_t const begin = bytes.compare(0, 3, "<B>") == 0 ? 3 : 0;
        std::size_t end = begin;
        while (end < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[end])))
            ++end;
        if (end > begin && bytes.size() >= end + 3 &&
            (bytes.compare(end, 3, "<E>") == 0 || bytes.compare(end, 3, "<T>") == 0))
            return bytes.substr(0, end + 3) + "#" + std::to_string(bytes.size() - end - 3);
        return bytes;
    }

    std::vector<std::string> Without(std::string const& prefix) const
    {
        std::vector<std::string> kept;
        for (std::string const& e : events)
            if (e.compare(0, prefix.size(), prefix) != 0)
                kept.push_back(e);
        return kept;
    }

private:
    bool cancelled_ = false;
    bool purged_ = false;
    bool taken_ = false;
    bool waiting_ = false;
    std::uint64_t lists_ = 0;
    std::uint64_t listsTaken_ = 0;
};

// Hands out prepared band lists; the last one is the page's last band.
class ListSource : public IRasterDataSource {
public:
    std::vector<std::vector<ARasterBandRef>> lists;
    bool answerNull = false;

    std::vector<ARasterBandRef> const* GetBandRef() override
    {
        if (answerNull || next_ >= lists.size())
            return nullptr;
        return &lists[next_++];
    }
    bool IsLastBand() const override { return next_ >= lists.size(); }
    bool StartPage(IRasterDataSourceSetup*) override
    {
        next_ = 0;
        return true;
    }
    void EndPage(bool) override {}

private:
    std::size_t next_ = 0;
};

// One page of the source's band lists through the renderer, driven as the
// job drives it.
inline void DrivePage(IRenderer& renderer, ListSource& source)
{
    source.StartPage(nullptr);
    renderer.StartPage();
    while (!source.IsLastBand())
        renderer.ProcessOneSystemBand(&source);
    renderer.EndPage();
}

// A record of blank rows, or of content rows over the given plane bytes.
inline ARasterBandRef BlankRecord(std::uint64_t rows, float progress, std::uint64_t width = 4)
{
    ARasterBandRef r;
    r.rows = rows;
    r.width = width;
    r.white = 0xFF;
    r.progress = progress;
    return r;
}

inline ARasterBandRef ContentRecord(std::vector<std::uint8_t>& colour, std::vector<std::uint8_t>& black,
                                    std::uint64_t rows, float progress)
{
    ARasterBandRef r;
    r.rows = rows;
    r.rowBytes = colour.size() / rows;
    r.width = r.rowBytes / 3;
    r.bitsPerPixel = 24;
    r.bytes = APlaneBytes(colour.data(), colour.size());
    r.secondaryRows = rows;
    r.secondaryWidth = r.width;
    r.secondaryBitsPerPixel = 1;
    r.secondaryRowBytes = black.size() / rows;
    r.secondaryBytes = APlaneBytes(black.data(), black.size());
    r.progress = progress;
    return r;
}

}  // namespace render_test

#endif

// Stand-ins for the older status tests: an IO interface that answers status
// reads from a script, a connection around it, and a printer description
// held in memory.
#ifndef LEGACYSTATUS_TESTS_STATUSFAKES_H
#define LEGACYSTATUS_TESTS_STATUSFAKES_H

#include <legacystatus/IStatusInformation.h>

#include <io/IConnectionInfo.h>
#include <io/IIOConnection.h>
#include <io/IIOInterface.h>

#include <trvutils/AQVException.h>

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace classic_test {

// Each read takes the next step: a status string, or an exception code
// (-9781 ...). The last step repeats.
class ScriptedIO final : public IIOInterface {
public:
    // A nonzero error wins: the read throws it and the text is ignored.
    struct Step {
        std::string text;
        int error = 0;
    };
    void Script(std::deque<Step> steps)
    {
        // Replaces whatever steps are left but does not reset the read count, so a test that
        // changes the script midway goes on counting from its earlier reads. The lock lets this
        // happen while another thread is reading.
        std::lock_guard<std::mutex> guard(lock_);
        steps_ = std::move(steps);
    }
    // Counts attempts, including those that throw or find no script. The counter is atomic, so a
    // test can poll it without the lock while another thread reads.
    int Reads() const { return reads_; }

    // Reaching 0 deletes nothing, because the tests hold the object as a local or a fixture
    // member. The count starts at 1 and is public, so a test can check that references balance.
    long Retain() override { return ++count_; }
    long Release() override { return --count_; }
    long GetRefCount() const override { return count_; }
    void Open(ABucket&) override {}
    void Close() override {}
    void Flush(bool) override {}
    void Abort() override {}
    void ToDevice(void const*, std::size_t, std::uint32_t) override {}
    // Reports zero bytes, so the caller does not take its untouched buffer for data.
    void FromDevice(void*, std::size_t* length) override { *length = 0; }
    void DeliverCancelSignal(bool) override {}
    bool IsOpen() const override { return true; }
    bool IsBuffered() const override { return false; }
    void SetNextInterface(IIOInterface*) override {}
    IIOInterface* GetNextInterface() const override { return nullptr; }
    std::uint64_t GetWriteTimeout() const override { return 0; }
    std::uint64_t GetSpareLimitA() const override { return 0; }
    std::uint64_t GetSpareLimitB() const override { return 0; }
    std::uint32_t GetBufferSize() const override { return 0; }
    std::uint64_t GetTrickleInterval() const override { return 0; }
    std::uint32_t GetHoldBackSize() const override { return 0; }
    std::uint32_t GetTrickleSize() const override { return 0; }
    void ReadDeviceStatus(trvutils::AQVString& status) override
    {
        Step step;
        {
            std::lock_guard<std::mutex> guard(lock_);
            ++reads_;
            // Without a script the read succeeds and leaves the caller's string as it was; the
            // attempt has already been counted.
            if (steps_.empty())
                return;
            step = steps_.front();
            // Keeping the last step is what makes it repeat: a script of A, B answers A, B, B and
            // so on. The step is copied before the pop, so it stays valid after the lock is
            // released.
            if (steps_.size() > 1)
                steps_.pop_front();
        }
        if (step.error != 0)
            throw trvutils::AQVException(static_cast<trvutils::TamselError>(step.error), "scripted failure", 0,
                                         nullptr);
        status = trvutils::AQVString(step.text.c_str());
    }
    void Notify(long, long) override {}

    std::atomic<long> count_{1};

private:
    std::mutex lock_;
    std::deque<Step> steps_;
    std::atomic<int> reads_{0};
};

class FakeConnectionInfo final : public IConnectionInfo {
public:
    FakeConnectionInfo(std::string key, std::int32_t type) : key_(std::move(key)), type_(type) {}
    trvutils::AQVString GetName() const override { return trvutils::AQVString("fake"); }
    // The parser role in the fixture, "ADeviceStateParser usb", ends in this key; a connection
    // with another key needs a role entry of its own.
    trvutils::AQVString GetKey() const override { return trvutils::AQVString(key_.c_str()); }
    trvutils::AQVString GetDescription() const override { return {}; }
    trvutils::AQVString GetURIScheme() const override { return {}; }
    trvutils::AQVString GetModelKey() const override { return {}; }
    trvutils::AQVString FormatDeviceID(trvutils::AQVString const& text) const override { return text; }
    // The status tests use 1 for an ordinary connection and 4 for one on which the IO state is not
    // reported as set.
    std::int32_t GetType() const override { return type_; }

private:
    std::string key_;
    std::int32_t type_;
};

class FakeConnection final : public IIOConnection {
public:
    // Keeps the bare pointer without taking a reference, so the interface has to outlive the
    // connection. Null is allowed and gives a connection that is not ready.
    FakeConnection(IIOInterface* io, std::string key, std::int32_t type = 1) : io_(io), info_(std::move(key), type) {}
    // The constant results mean that unbalanced calls go unnoticed here, unlike with ScriptedIO;
    // the lifetime is the test's business alone.
    long Retain() override { return 1; }
    long Release() override { return 1; }
    void CreateIOInterface(ABucket const&, trvutils::AQVString const&, IIOStatusInterpreter*) override {}
    void SetIOParameters(ABucket const&) override {}
    void Open(ABucket&) override {}
    void Close() override {}
    IIOInterface* GetIOInterface() override
    {
        // The caller gets either a usable pointer or an exception, not null, which is how a test
        // makes Initialize fail.
        if (io_ == nullptr)
            throw trvutils::AQVNotReadyException("IO interface is not initialized.");
        return io_;
    }
    IConnectionInfo const& GetConnectionInfo() override { return info_; }
    trvutils::AQVString GetIOInterfaceFactoryRole() override { return {}; }
    trvutils::ABundle GetBundle() const override { return {}; }
    trvutils::AQVString GetPrinterModel() override { return {}; }
    trvutils::AQVString GetPrinterURIString() override { return {}; }
    CFDictionaryRef GetPrinterAddressDictionary() const override { return nullptr; }

private:
    IIOInterface* io_;
    FakeConnectionInfo info_;
};

// Roles, defaults and events in memory. An event's message is "state N",
// "internal N" or "cartridge T/S:colours"; its code and type come from the
// tables (code N, type 1 when not given).
class FakeInformation final : public classic::IStatusInformation {
public:
    std::map<std::string, std::string> roles;
    trvutils::ADictionary defaults;
    std::int32_t intervalCount = 0, intervalValue = 0;
    std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>> stateEvents;     // state -> code, type
    std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>> internalEvents;  // error -> code, type
    std::map<std::pair<std::int32_t, std::int32_t>, std::pair<std::int32_t, std::int32_t>> cartridgeEvents;
    std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> severities;
    // Makes the three event getters throw, while the severity lookup goes on answering.
    bool failEvents = false;
    bool failIntervals = false;

    trvutils::AQVString GetClassNameForRole(trvutils::AQVString const& role) const override
    {
        // An unlisted role throws, whereas a role listed with an empty name returns that empty
        // name. The test of a missing parser depends on the second case.
        auto found = roles.find(role.GetUTF8String());
        if (found == roles.end())
            throw trvutils::AQVNotFoundException("no such role");
        return trvutils::AQVString(found->second.c_str());
    }
    trvutils::ADictionary GetStatusDefaults() const override { return defaults; }
    std::int32_t GetStatusIntervalCount() const override
    {
        // Only the count fails; GetStatusIntervalValue still answers with the flag set.
        if (failIntervals)
            throw trvutils::AQVNotReadyException("Invalid type in AAttribVal::GetInteger");
        return intervalCount;
    }
    std::int32_t GetStatusIntervalValue() const override { return intervalValue; }
    APrinterStatusInfo GetPrinterStateEvent(std::int32_t state) const override
    {
        return Event(stateEvents, state, "state " + std::to_string(state));
    }
    APrinterStatusInfo GetInternalErrorEvent(std::int32_t code) const override
    {
        return Event(internalEvents, code, "internal " + std::to_string(code));
    }
    APrinterStatusInfo GetCartridgeEvent(classic::CartridgeKey key,
                                         std::vector<std::int32_t> const& colours) const override
    {
        // Type 2, state 3 and colours 0 and 1 give "cartridge 2/3:0,1"; without colours the text
        // ends at the colon. The table is searched by type and state alone, so colours affect the
        // message but not the code or type.
        std::string text = "cartridge " + std::to_string(key.type) + "/" + std::to_string(key.state) + ":";
        for (size_t i = 0; i < colours.size(); ++i)
            text += (i ? "," : "") + std::to_string(colours[i]);
        return Event(cartridgeEvents, std::make_pair(key.type, key.state), text);
    }
    std::int32_t GetCartridgeEventSeverity(classic::CartridgeKey key) const override
    {
        // A pair that is not listed has severity 0, so a test lists just the pairs whose rank
        // matters to it.
        auto found = severities.find({key.type, key.state});
        return found == severities.end() ? 0 : found->second;
    }

private:
    template <class Map, class Key>
    APrinterStatusInfo Event(Map const& map, Key const& key, std::string const& text) const
    {
        if (failEvents)
            throw trvutils::AQVNotReadyException("Invalid type in AAttribVal::GetString");
        // A key missing from the table gets code 0 and type 1, while the message still names it:
        // state 5 without an entry gives code 0, type 1 and "state 5". A test that checks codes
        // therefore has to fill the table first.
        auto found = map.find(key);
        std::int32_t code = found == map.end() ? 0 : found->second.first;
        std::int32_t type = found == map.end() ? 1 : found->second.second;
        return APrinterStatusInfo(code, type, trvutils::AQVString(text.c_str()), nullptr);
    }
};

}  // namespace classic_test

#endif

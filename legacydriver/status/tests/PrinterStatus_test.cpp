/*
 * Runs status objects made by the APrinterStatus factories against the fakes and checks what they
 * hold after creation, initialisation and updates. A scripted device string or error passes
 * through the parser named in the role table into a dictionary that starts out with the
 * description's defaults, and the tests read that dictionary back through a snapshot. Most tests
 * use StatusFixture, whose roles, defaults and script must be in place before Start. A snapshot
 * also acts as a lock, which one test checks with two threads; the last test covers reference
 * counts and failed creation.
 */
#include "StatusFakes.h"
#include "StatusTestSupport.h"

#include <legacystatus/APrinterStatus.h>
#include <legacystatus/StatusKeys.h>

#include <legacyutility/QVGlobalAlloc.h>

#include <CoreFoundation/TRVCFOwner.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using classic::APrinterStatus;
using classic::IPrinterStatus;
using classic_test::FakeConnection;
using classic_test::FakeInformation;
using classic_test::Field;
using classic_test::ScriptedIO;
using trvutils::ADictionary;
using trvutils::AQVString;

namespace {

// Idle, lids closed, four pens and inks.
constexpr char kIdle[] = ";S:000008100000000000"
                         "01000200030004000123920003000400500";

// An array of records, each a list of (key, number) pairs.
CFArrayRef MakeRecords(std::vector<std::vector<std::pair<char const*, int>>> const& records)
{
    // Follows Core Foundation's create rule: the caller owns the array and wraps it in TRVCFOwner.
    // The type callbacks make the array retain each record, so a record outlives the local
    // ADictionary that built it. An empty list still gives an array, and as pen-info that leads to
    // configuration -1, while no pen-info at all keeps the requested value.
    CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    for (auto const& record : records) {
        ADictionary entry;
        for (auto const& [key, value] : record)
            entry.SetData(AQVString(key),
                          TRVCFOwner<CFNumberRef>(CFNumberCreate(nullptr, kCFNumberIntType, &value)).get());
        CFArrayAppendValue(array, entry.Get());
    }
    return array;
}

// The connection is built from the address of io, so io is declared first. The destructor body
// releases the status before any member is destroyed, so the status can rely on both until its
// end.
struct StatusFixture {
    ScriptedIO io;
    FakeInformation information;
    FakeConnection connection{&io, "usb"};
    IPrinterStatus* status = nullptr;

    explicit StatusFixture(char const* className = "APrinterStatus",
                           char const* parser = classic::kTrvTavnikFactoryName)
    {
        // Create finds the class under the first role. The second role ends in the key that the
        // fake connection reports, so the two have to be changed together.
        information.roles["APrinterStatus"] = className;
        information.roles["ADeviceStateParser usb"] = parser;
        information.defaults.SetData(AQVString(kPrinterStateAttr), TRVCFOwner<CFNumberRef>(Number(0)).get());
        // The scripted strings do not touch this key, so reading back 7 shows that the defaults
        // were loaded and survive an update.
        information.defaults.SetData(AQVString("model-default"), TRVCFOwner<CFNumberRef>(Number(7)).get());
    }
    ~StatusFixture()
    {
        // The count has to reach 0 here; a reference still held elsewhere fails the test that
        // leaked it.
        if (status != nullptr) {
            EXPECT_EQ(status->Release(), 0);
        }
    }
    static CFNumberRef Number(int value) { return CFNumberCreate(nullptr, kCFNumberIntType, &value); }
    void Start()
    {
        // The pointer is stored before Initialize runs, so the destructor still releases the
        // object if Initialize throws.
        status = APrinterStatus::Create(information);
        status->Initialize(connection, information);
    }
    std::string Get(char const* key) { return Field(Dictionary(), key); }
    ADictionary Dictionary()
    {
        // Holding the snapshot for the whole copy keeps the values from one state even if another
        // thread updates meanwhile. Only the listed keys are copied, as numbers; a test that asks
        // for another attribute must add it here or the attribute looks absent.
        APrinterStatusSnapshot snapshot = status->GetSnapshot();
        ADictionary copy;
        for (char const* key : {kPrinterStateAttr, "model-default", kPenLidStateAttr, kIOStateAttr}) {
            if (snapshot.AttributeExists(AQVString(key)))
                copy.SetData(
                    AQVString(key),
                    TRVCFOwner<CFNumberRef>(Number(snapshot.GetValueForKey<unsigned int>(AQVString(key)))).get());
        }
        return copy;
    }
};

TEST(ClassicPrinterStatus, ReadingTheDeviceStatus)
{
    std::string pensAndInks = "01000200030004000123920003000400500";
    // Differs from kIdle in two digits: the 9, and the 2 that ends the first part and comes back
    // as printer state 2.
    std::string open = ";S:00900810000000000" + std::string("2") + pensAndInks;  // pen lid open, printing
    // A "-" is expected where the snapshot lacks the attribute: the pen lid has no default,
    // whereas the printer state falls back to its default 0.
    struct Case {
        char const* name;
        std::deque<ScriptedIO::Step> script;
        bool availableAfter;
        char const* penLid;  // after two updates
        char const* state;
        int readsAfterTwo;
    } const cases[] = {
        {"not open on every read", {{"", -9781}}, true, "-", "0", 2},
        {"invalid parameters", {{"", -9782}}, true, "-", "0", 2},
        {"no device-ID service stops reading", {{"", -9786}, {open}}, false, "-", "0", 1},
        {"empty string", {{""}}, true, "-", "0", 2},
        {"parsed values replace the defaults", {{open}}, true, "2", "2", 2},
        {"a bad string keeps what was read and ends the status", {{open}, {"garbage"}}, false, "2", "2", 2},
    };
    for (Case const& c : cases) {
        StatusFixture f;
        f.io.Script(c.script);
        f.Start();
        EXPECT_TRUE(f.status->IsStatusAvailable()) << c.name;
        f.status->UpdateStatus();
        // The second update tells a passing failure from a final one. After -9781 the status reads
        // again, which makes 2 reads. After -9786 it is unavailable, so this call reads nothing,
        // the count stays 1 and the valid string next in the script is not taken.
        f.status->UpdateStatus();
        EXPECT_EQ(f.status->IsStatusAvailable(), c.availableAfter) << c.name;
        EXPECT_EQ(f.Get(kPenLidStateAttr), c.penLid) << c.name;
        EXPECT_EQ(f.Get(kPrinterStateAttr), c.state) << c.name;
        EXPECT_EQ(f.Get("model-default"), "7") << c.name;
        EXPECT_EQ(f.io.Reads(), c.readsAfterTwo) << c.name;
    }

    // Another failure of the read reaches the caller.
    StatusFixture other;
    // Unlike the codes in the table, this one leaves UpdateStatus as an exception, and unlike
    // -9786 it does not make the status unavailable.
    other.io.Script({{"", -9586}});
    other.Start();
    EXPECT_THROW(other.status->UpdateStatus(), trvutils::AQVException);
    EXPECT_TRUE(other.status->IsStatusAvailable());

    // An empty or unregistered factory name makes no parser and raises nothing.
    for (char const* parser : {"", "ANoSuchDeviceStateParserFactory"}) {
        StatusFixture f("APrinterStatus", parser);
        f.io.Script({{kIdle}});
        ASSERT_NO_THROW(f.Start()) << parser;
        // Without a parser the status is unavailable from the start, so the update below must
        // leave the device alone even though a valid string is waiting. The defaults are loaded
        // all the same.
        EXPECT_FALSE(f.status->IsStatusAvailable()) << parser;
        f.status->UpdateStatus();
        EXPECT_EQ(f.io.Reads(), 0) << parser;
        EXPECT_EQ(f.Get("model-default"), "7") << parser;
    }

    // A connection without IO interface fails before anything changes.
    FakeInformation information;
    information.roles["APrinterStatus"] = "APrinterStatus";
    // With a null interface GetIOInterface throws, and Initialize passes the exception on. The
    // object keeps its one reference, so the caller still has to release it.
    FakeConnection none(nullptr, "usb");
    IPrinterStatus* status = APrinterStatus::Create(information);
    EXPECT_THROW(status->Initialize(none, information), trvutils::AQVNotReadyException);
    EXPECT_FALSE(status->IsStatusAvailable());
    EXPECT_EQ(status->Release(), 0);
}

TEST(ClassicPrinterStatus, PenConfigurationFromThePens)
{
    // These numbers go into the pen records as they are, so changing one changes the case that is
    // tested and not just its label.
    enum : int {
        K = 0,
        C = 1,
        M = 2,
        Y = 3,
        LowC = 4,
        LowM = 5,
        LowY = 6,
        CMY = 7,
        CCMMY = 8,
        KCM = 9,
        GZ = 10,
        BCM = 11,
        LowG = 12,
        G = 13,
        KC = 14,
        MY = 15,
        LowCLowM = 16,
        PK = 17,
        KY = 18,
        CM = 19
    };
    // The set of colours decides as a whole, and separate and combined pens can meet in one
    // number: K, C, M, Y as four pens, K with CMY, and KY with CM all give 0. A further pen can
    // change the result: CMY gives 2, CMY with KCM gives 6. A set without a match, the empty one
    // included, gives -1.
    struct Case {
        std::vector<int> colours;
        int configuration;
    } const cases[] = {
        {{K, C, M, Y}, 0},
        {{K, CMY}, 0},
        {{KY, CM}, 0},
        {{K}, 1},
        {{CMY}, 2},
        {{K, C, M, Y, LowC, LowM}, 3},
        {{K, CCMMY}, 3},
        {{CCMMY}, 4},
        {{KCM}, 5},
        {{CMY, KCM}, 6},
        {{K, KCM}, 7},
        {{GZ}, 8},
        {{CMY, GZ}, 9},
        {{KCM, GZ}, 10},
        {{K, C, M, Y, LowC, LowM, LowG, G}, 11},
        {{K, C, M, Y, LowC, LowM, LowG, PK}, 11},
        {{GZ, KC, MY, LowCLowM}, 11},
        {{CMY, KCM, GZ}, 11},
        {{K, CMY, KCM}, 12},
        {{BCM}, 13},
        {{CMY, BCM}, 14},
        {{K, BCM}, 15},
        {{GZ, BCM}, 16},
        {{CMY, GZ, BCM}, 17},
        {{K, CMY, BCM}, 18},
        // Order and duplicates do not matter; 255 counts for nothing.
        {{CMY, K, K}, 0},
        {{K, CMY, 255}, 0},
        {{K, G}, -1},
        {{}, -1},
        {{LowY}, -1},
    };
    for (Case const& c : cases) {
        StatusFixture f;
        std::vector<std::vector<std::pair<char const*, int>>> pens;
        for (int colour : c.colours)
            pens.push_back({{classic::kPenColorAttr, colour}, {classic::kPenIDAttr, 1}});
        f.information.defaults.SetData(AQVString(kPenInfoAttr), TRVCFOwner<CFArrayRef>(MakeRecords(pens)).get());
        f.io.Script({{""}});
        f.Start();
        // The 5 is only a request. With the status available and pen-info present the pens decide,
        // so K with CMY turns it into 0, and a set without a match gives -1 instead of leaving the
        // 5.
        f.status->SetPenConfiguration(5);
        EXPECT_EQ(f.status->GetPenConfiguration(), c.configuration) << ::testing::PrintToString(c.colours);
    }

    // Status unavailable, or no "pen-info": the requested value stays.
    StatusFixture unavailable("APrinterStatus", "");
    unavailable.Start();
    unavailable.status->SetPenConfiguration(5);
    EXPECT_EQ(unavailable.status->GetPenConfiguration(), 5);
    StatusFixture noPens;
    noPens.io.Script({{""}});
    noPens.Start();
    noPens.status->SetPenConfiguration(6);
    EXPECT_EQ(noPens.status->GetPenConfiguration(), 6);
}

TEST(ClassicPrinterStatus, QueriesOfANewAndARev2Status)
{
    StatusFixture fresh;
    // Initialize is not called, so the checks below see the values set at construction. The vector
    // starts with a 9 to show that GetDropVolumes empties its output first.
    fresh.status = APrinterStatus::CreateByName(AQVString("APrinterStatus"));
    EXPECT_FALSE(fresh.status->IsStatusAvailable());
    EXPECT_EQ(fresh.status->GetPenConfiguration(), 0);
    EXPECT_EQ(fresh.status->GetReservedValueA(), -1);
    EXPECT_EQ(fresh.status->GetReservedValueB(), -1);
    EXPECT_FALSE(fresh.status->IsIOStateSet());
    std::vector<std::int32_t> volumes{9};
    fresh.status->GetDropVolumes(volumes);
    EXPECT_TRUE(volumes.empty());

    for (char const* className : {"APrinterStatus", "ARev2PrinterStatus"}) {
        StatusFixture f(className);
        f.information.defaults.SetData(
            AQVString(classic::kSmartPrintingInfoAttr),
            TRVCFOwner<CFArrayRef>(
                MakeRecords({{{kDropVolumeAttr, 5}}, {{kDropVolumeAttr, 7}}, {{kDropVolumeAttr, 5}}}))
                .get());
        f.information.defaults.SetData(
            AQVString(kPenInfoAttr),
            TRVCFOwner<CFArrayRef>(MakeRecords({{{classic::kPenIDAttr, 3}}, {{classic::kPenIDAttr, 4}}})).get());
        f.io.Script({{""}});
        f.Start();
        // The old contents must go in both classes. The plain one leaves the vector empty; the
        // Rev2 one replaces 1, 2 with 5, 7, 5, one entry per record in record order, duplicates
        // kept.
        std::vector<std::int32_t> drops{1, 2};
        f.status->GetDropVolumes(drops);
        EXPECT_EQ(drops,
                  std::string(className) == "ARev2PrinterStatus" ? std::vector<std::int32_t>({5, 7, 5})
                                                                 : std::vector<std::int32_t>())
            << className;
        // The index counts from 0: 1 is the second record, with ID 4, and 2 is past the end of the
        // two records and throws.
        EXPECT_EQ(f.status->GetPenID(1), 4);
        EXPECT_THROW(f.status->GetPenID(2), trvutils::AQVException);
    }

    // The IO state: read after an update, never on connection type 4.
    for (int type : {1, 4}) {
        ScriptedIO io;
        FakeInformation information;
        information.roles["APrinterStatus"] = "APrinterStatus";
        information.roles["ADeviceStateParser usb"] = classic::kTrvTavnikFactoryName;
        FakeConnection connection(&io, "usb", type);
        // One digit differs from kIdle, the 1 that is fifth from the end of the first part. Both
        // types get the same string, so the connection type alone makes the results differ.
        io.Script({{";S:000008100000010000"
                    "01000200030004000123920003000400500"}});
        IPrinterStatus* status = APrinterStatus::Create(information);
        status->Initialize(connection, information);
        EXPECT_FALSE(status->IsIOStateSet()) << "no IO-state yet";
        status->UpdateStatus();
        EXPECT_EQ(status->IsIOStateSet(), type != 4) << type;
        EXPECT_EQ(status->Release(), 0);
    }
}

// A snapshot held on one thread keeps another thread's merge waiting; the
// holder itself can still update through it.
TEST(ClassicPrinterStatus, SnapshotsHoldTheMergeOfOtherThreads)
{
    StatusFixture f;
    std::string busy = ";S:000008100000000001"
                       "01000200030004000123920003000400500";
    f.io.Script({{kIdle}});
    f.Start();
    f.status->UpdateStatus();
    ASSERT_EQ(f.Get(kIOStateAttr), "0");

    std::atomic<bool> merged{false};
    // Declared outside the block so that the join comes after the snapshot is gone; joining while
    // it is held would wait forever for a thread that is itself waiting for the snapshot.
    std::thread other;
    {
        APrinterStatusSnapshot snapshot = f.status->GetSnapshot();
        // This makes the second read, after the one by UpdateStatus above. The other thread's read
        // is therefore the third, which the loop below waits for.
        EXPECT_FALSE(f.status->IsIOStateSet());  // updates under its own snapshot
        f.io.Script({{busy}});
        other = std::thread([&] {
            f.status->UpdateStatus();
            merged = true;
        });
        // The other thread has read (IO lock) and waits for the dictionary.
        while (f.io.Reads() < 3)
            std::this_thread::yield();
        // Gives a merge that ignores the snapshot time to finish and be noticed. A correct one
        // cannot fail here however slow the machine is, since it stays blocked until the snapshot
        // ends.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(merged.load());
        EXPECT_EQ(snapshot.GetValueForKey<unsigned int>(AQVString(kPrinterStateAttr)), 0u);
    }
    other.join();
    EXPECT_TRUE(merged.load());
    EXPECT_EQ(f.Get(kPrinterStateAttr), "1");
}

class RefusingAllocator final : public classic::QVGlobalAllocObserver {
public:
    bool WillAllocate(std::size_t) override { return false; }
    void DidAllocate(void*, std::size_t) override {}
    void WillFree(void*) override {}
};

TEST(ClassicPrinterStatus, RegistryMakesEveryClassByName)
{
    for (char const* name : {"APrinterStatus", "ARev2PrinterStatus"}) {
        IPrinterStatus* status = APrinterStatus::CreateByName(AQVString(name));
        // Creation hands over one reference, and Retain and Release return the count after the
        // change. The object must not be used once Release has returned 0.
        EXPECT_EQ(status->GetRetainCount(), 1);
        EXPECT_EQ(status->Retain(), 2);
        EXPECT_EQ(status->Release(), 1);
        EXPECT_EQ(status->Release(), 0);
    }
    try {
        APrinterStatus::CreateByName(AQVString("AStatusPrinter"));
        ADD_FAILURE();
    } catch (trvutils::AQVNotFoundException const& e) {
        EXPECT_EQ(classic_test::Message(e), "ACRPrinterStatus::Create - not registered: AStatusPrinter");
    }
    try {
        // An empty name fails while the key is being built, before any lookup, hence a different
        // exception type from that of an unknown name.
        APrinterStatus::CreateByName(AQVString(""));
        ADD_FAILURE();
    } catch (trvutils::AQVBadParameterException const& e) {
        EXPECT_EQ(classic_test::Message(e), "Empty key passed to 'AHashKey::AHashKey()'");
    }
    RefusingAllocator refuse;
    // While this observer is installed, allocations it is asked about are refused, so only the one
    // creation is tried. The previous observer has to be back in place before refuse goes out of
    // scope.
    classic::QVGlobalAllocObserver* before = classic::SetQVGlobalAllocObserver(&refuse);
    try {
        APrinterStatus::CreateByName(AQVString("APrinterStatus"));
        ADD_FAILURE();
    } catch (trvutils::AQVInternalException const& e) {
        EXPECT_EQ(classic_test::Message(e), "CRAlloc failed");
    }
    classic::SetQVGlobalAllocObserver(before);
}

}  // namespace

/*
 * Tests both stores of the driver defaults, the choice between them and the typed reads in front
 * of them. The fixture gives each test a small queue PPD in a temporary folder and a pipe that
 * takes the scheduler's place, so that Written returns what a store has sent since the last call.
 * The environment and the front are process-wide, which is why SetUp sets the PPD path and the
 * version anew and TearDown takes the store out. Lookups and pair order are checked against the
 * CUPS library itself.
 */
#include <defaults/ADriverDefaultsPListImpl.h>
#include <defaults/ADriverDefaultsPPDImpl.h>
#include <defaults/DriverDefaults.h>

#include <frontend/ACUPSEnvironment.h>
#include <printerdb/ADriverDefaults.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/UTF8Text.h>

#include <gtest/gtest.h>

#include <cups/cups.h>
#include <cups/ppd.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

using trvutils::AQVString;

namespace {

// A store of the process's own (count 1), released at the end of the scope.
template <class T>
class Store {
public:
    Store() : store_(ASharedObject<T>::Create()) {}
    ~Store()
    {
        // Giving up the last count ends the store, whose destructor commits what is still pending.
        if (store_ != nullptr)
            store_->Release();
    }
    // A copy would release the same count a second time.
    Store(Store const&) = delete;
    Store& operator=(Store const&) = delete;
    T* operator->() const { return store_; }

private:
    ASharedObject<T>* store_;
};

// A queue PPD with one driver default of its own, and the environment of a
// filter of that queue under the given CUPS version.
class DriverDefaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // literal.
        char folder[] = "/tmp/trv-defaults.XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        folder_ = folder;
        ppd_ = folder_ + "/queue.ppd";
        FILE* file = std::fopen(ppd_.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
                   "*LanguageEncoding: ISOLatin1\n*PCFileName: \"QUEUE.PPD\"\n*Manufacturer: \"QV\"\n"
                   "*Product: \"(Test)\"\n*ModelName: \"Test\"\n*ShortNickName: \"Test\"\n*NickName: \"Test\"\n"
                   "*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: True\n"
                   "*DefaultColorSpace: RGB\n*FileSystem: False\n*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n"
                   "*TTRasterizer: Type42\n*QVDefaultFromPPD: \"queue value\"\n",
                   file);
        std::fclose(file);
        ASSERT_EQ(::pipe(pipe_), 0);
        ::fcntl(pipe_[0], F_SETFL, O_NONBLOCK);
        ACUPSEnvironment& environment = ACUPSEnvironment::Instance();
        environment.SetMasterPPDPath(AQVString(ppd_.c_str()));
        // A version from 1.4 on, so that OpenDriverDefaults picks the PPD store unless a test sets
        // another.
        environment.SetSoftware(AQVString("CUPS/2.4.2"));
    }

    void TearDown() override
    {
        // Must come before the pipe is closed: the store taken out commits its pending pairs into
        // it.
        ADriverDefaults::Instance().Adopt(nullptr);
        ::close(pipe_[0]);
        ::close(pipe_[1]);
        // The file goes first, since rmdir removes only an empty folder.
        std::remove(ppd_.c_str());
        ::rmdir(folder_.c_str());
    }

    std::string Written()
    {
        std::string text;
        char buffer[4096];
        ssize_t n;
        // The write end stays open in this process, so an empty pipe gives no end of file; being
        // non-blocking, it returns -1 and ends the loop instead of hanging.
        while ((n = ::read(pipe_[0], buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        return text;
    }

    std::string folder_;
    std::string ppd_;
    // -1 until pipe succeeds: gtest runs TearDown even after a fatal failure in SetUp, and closing
    // -1 touches no other descriptor.
    int pipe_[2] = {-1, -1};
};

}  // namespace

TEST_F(DriverDefaults, TheCUPSVersionChoosesTheStore)
{
    struct Row {
        char const* software;
        // 1.3.15 and 1.4.0 lie directly on the two sides of the limit, 0x13F, in
        // CreateDriverDefaultsImpl.
        bool ppdStore;
    } const rows[] = {{"CUPS/1.3.15", false}, {"CUPS/1.4.0", true}, {"CUPS/2.4.2", true}};
    for (Row const& row : rows) {
        ACUPSEnvironment::Instance().SetSoftware(AQVString(row.software));
        IDriverDefaultsImpl* store = CreateDriverDefaultsImpl(pipe_[1]);
        // Only the PPD store must open here. The property-list store needs a caches folder, a
        // bundle identifier and a queue name, which a test run may lack, so null is accepted for
        // its row.
        if (row.ppdStore) {
            ASSERT_NE(store, nullptr) << row.software;
            EXPECT_NE(dynamic_cast<ADriverDefaultsPPDImpl*>(store), nullptr) << row.software;
        }
        if (store != nullptr) {
            EXPECT_EQ(dynamic_cast<ADriverDefaultsPPDImpl*>(store) != nullptr, row.ppdStore) << row.software;
            store->Release();
        }
    }
}

TEST_F(DriverDefaults, PPDStoreRefusesWhatTheSchedulerCannotTake)
{
    Store<ADriverDefaultsPPDImpl> store;
    ASSERT_TRUE(store->Open(pipe_[1]));
    struct Row {
        std::string key;
        std::string value;
    } const refused[] = {
        {"Has/Slash", "v"},
        {"Has Blank", "v"},
        {"Has|Bar", "v"},
        {"Has\\Backslash", "v"},
        {"Key", "a\"quote"},
        {"Key", "line\nfeed"},
        {"Key", "carriage\rreturn"},
        {"Key", "back\\slash"},
        {"", "v"},
        {std::string(200, 'k'), std::string(60, 'v')},
    };
    // The empty key is refused by its own check, as it holds no byte that IsKeyAccepted could
    // reject. The last row has 200 + 60 = 260 bytes, over the limit of 252 for name and value
    // together.
    for (Row const& row : refused)
        EXPECT_FALSE(store->SetValue(AQVString(row.key.c_str()), AQVString(row.value.c_str()))) << row.key;
    // The longest pair that is taken: 200 + 52 = 252 bytes. The equals sign and the quotes do not
    // count towards this limit.
    EXPECT_TRUE(store->SetValue(AQVString(std::string(200, 'k').c_str()), AQVString(std::string(52, 'v').c_str())));
    EXPECT_TRUE(store->Commit());
    // Only the accepted pair appears, so the refused ones left nothing pending.
    EXPECT_EQ(Written(), "PPD:" + std::string(200, 'k') + "=\"" + std::string(52, 'v') + "\" \n");
}

TEST_F(DriverDefaults, PPDStoreReadsThePPDAndWritesOneLine)
{
    Store<ADriverDefaultsPPDImpl> store;
    ASSERT_TRUE(store->Open(pipe_[1]));
    AQVString value;
    EXPECT_TRUE(store->GetValue(AQVString("QVDefaultFromPPD"), value));
    EXPECT_EQ(UTF8Text(value), "queue value");
    // A name the PPD lacks is reported as false, not as an empty default.
    EXPECT_FALSE(store->GetValue(AQVString("QVMissing"), value));
    EXPECT_TRUE(store->Commit());  // nothing pending: nothing written
    EXPECT_EQ(Written(), "");

    EXPECT_TRUE(store->SetValue(AQVString("QVKey"), AQVString("first")));
    // Setting a name again replaces its pending value, so the line below holds one pair and not
    // two.
    EXPECT_TRUE(store->SetValue(AQVString("QVKey"), AQVString("second")));
    // Read before the commit: SetValue also fills the cache, which GetValue asks before the PPD's
    // attributes.
    EXPECT_TRUE(store->GetValue(AQVString("QVKey"), value));
    EXPECT_EQ(UTF8Text(value), "second");
    EXPECT_TRUE(store->Commit());
    EXPECT_EQ(Written(), "PPD:QVKey=\"second\" \n");
}

// The store reads the PPD the job read of the queue's PPD, neither the file
// again (what is on disk now does not count) nor the same bytes a second
// time (what the job's PPD holds is what the store gives).
TEST_F(DriverDefaults, PPDStoreReadsThePPDTheJobRead)
{
    ACUPSEnvironment& environment = ACUPSEnvironment::Instance();
    environment = ACUPSEnvironment(environment);  // no PPD read before
    // Makes the job read its PPD now, before the file is changed below.
    ppd_file_t* const ppd = environment.GetPPD();
    ASSERT_NE(ppd, nullptr);
    FILE* file = std::fopen(ppd_.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("*PPD-Adobe: \"4.3\"\n*QVDefaultFromPPD: \"changed on disk\"\n", file);
    std::fclose(file);
    {
        Store<ADriverDefaultsPPDImpl> store;
        ASSERT_TRUE(store->Open(pipe_[1]));
        AQVString value;
        EXPECT_TRUE(store->GetValue(AQVString("QVDefaultFromPPD"), value));
        // The text "changed on disk" here would mean that the store had opened the file again.
        EXPECT_EQ(UTF8Text(value), "queue value");
    }
    ppd_attr_t* const attribute = ppdFindAttr(ppd, "QVDefaultFromPPD", nullptr);
    ASSERT_NE(attribute, nullptr);
    attribute->value[0] = 'Q';  // only in the job's reading of the bytes
    {
        // A fresh store is needed, since one that has already looked the key up would answer from
        // its cache.
        Store<ADriverDefaultsPPDImpl> store;
        ASSERT_TRUE(store->Open(pipe_[1]));
        AQVString value;
        EXPECT_TRUE(store->GetValue(AQVString("QVDefaultFromPPD"), value));
        // A store that parsed the original bytes again would still give a small q.
        EXPECT_EQ(UTF8Text(value), "Queue value");
    }
    // The process's record without its PPD again, for the other tests.
    environment = ACUPSEnvironment(environment);
}

// The store finds an attribute as the PPD functions do: the first line of
// a name, letters in either case alike, a key cut at 40 bytes.
TEST_F(DriverDefaults, PPDStoreFindsAttributesAsThePPDFunctions)
{
    FILE* file = std::fopen(ppd_.c_str(), "a");
    ASSERT_NE(file, nullptr);
    // The line of qvcase stands before that of QVCASE, so either spelling must give "lower". The
    // last name has exactly 40 bytes, the length at which names are cut.
    std::fputs("*QVTwice Second/Second: \"second line\"\n*QVTwice: \"third line\"\n*qvcase: \"lower\"\n"
               "*QVCASE: \"upper\"\n*QVEmpty: \"\"\n"
               "*QVAttributeNameOfFortyBytesAbcdefghijklm: \"long\"\n",
               file);
    std::fclose(file);
    // The first line of QVTwice, before the others.
    std::string text;
    {
        FILE* in = std::fopen(ppd_.c_str(), "r");
        ASSERT_NE(in, nullptr);
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
            text.append(buffer, n);
        std::fclose(in);
    }
    // Put ahead of the appended lines, so that "first line" must win over both later ones although
    // it carries an option keyword.
    text.insert(text.find("*QVDefaultFromPPD"), "*QVTwice First/First: \"first line\"\n");
    file = std::fopen(ppd_.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(text.c_str(), file);
    std::fclose(file);

    // The reference reading, made by the CUPS library from the finished file.
    ppd_file_t* const ppd = ppdOpenFile(ppd_.c_str());
    ASSERT_NE(ppd, nullptr);
    Store<ADriverDefaultsPPDImpl> store;
    ASSERT_TRUE(store->Open(pipe_[1]));
    // The key ending in AndMore has 47 bytes and finds the long attribute after the cut to 40. The
    // key ending in ijkl has 39 bytes, is a different name and must find nothing.
    char const* const keys[] = {"QVTwice",
                                "qvtwice",
                                "QVCase",
                                "qvcase",
                                "QVEmpty",
                                "QVDefaultFromPPD",
                                "QVAttributeNameOfFortyBytesAbcdefghijklm",
                                "QVAttributeNameOfFortyBytesAbcdefghijklmAndMore",
                                "QVAttributeNameOfFortyBytesAbcdefghijkl",
                                "QVMissing",
                                "ModelName"};
    for (char const* key : keys) {
        ppd_attr_t const* const attribute = ppdFindAttr(ppd, key, nullptr);
        AQVString value;
        // QVEmpty counts as found with an empty text; the property-list store, by contrast,
        // reports an empty value as absent.
        EXPECT_EQ(store->GetValue(AQVString(key), value), attribute != nullptr) << key;
        EXPECT_EQ(UTF8Text(value), attribute != nullptr && attribute->value != nullptr ? attribute->value : "") << key;
    }
    AQVString value;
    ASSERT_TRUE(store->GetValue(AQVString("QVTwice"), value));
    EXPECT_EQ(UTF8Text(value), "first line");
    ppdClose(ppd);
}

// The pending pairs go out in the order, and with the names, the
// scheduler's library keeps a job's options in (cupsAddOption).
TEST_F(DriverDefaults, PPDStoreOrdersPairsAsTheSchedulersLibrary)
{
    // The two print quality names come in both orders, so each has to remove the other once. Names
    // that differ only in case share one entry. The characters [ and _ lie between Z and a in
    // ASCII, so they show whether letters are compared as small or as capital ones.
    std::vector<std::vector<char const*>> const sequences = {
        {"QVb", "cupsPrintQuality", "QVA", "qva", "QV_x", "print-quality", "QVZ", "QV-", "QV1", "QVa"},
        {"print-quality", "QVc", "cupsPrintQuality", "QV~", "QV@", "QV[", "QVc", "QVC"},
        {"Z", "y", "X", "w", "DefaultQVOne", "defaultqvone"},
    };
    for (std::vector<char const*> const& names : sequences) {
        // A store for each sequence, so that no pair of the one before is carried over.
        Store<ADriverDefaultsPPDImpl> store;
        ASSERT_TRUE(store->Open(pipe_[1]));
        cups_option_t* options = nullptr;
        int count = 0;
        for (std::size_t i = 0; i < names.size(); ++i) {
            // The number tells which setting of a name survived: in the third sequence
            // DefaultQVOne gets v4, then defaultqvone replaces it with v5 under the first
            // spelling.
            std::string const value = "v" + std::to_string(i);
            ASSERT_TRUE(store->SetValue(AQVString(names[i]), AQVString(value.c_str()))) << names[i];
            // Fed in step with the store, so the library's own list gives the expected names,
            // values and order.
            count = cupsAddOption(names[i], value.c_str(), count, &options);
        }
        std::string expected = "PPD:";
        for (int i = 0; i < count; ++i)
            expected += std::string(options[i].name) + "=\"" + options[i].value + "\" ";
        // Freed only now, because the expected text was built from the names and values it owns.
        cupsFreeOptions(count, options);
        ASSERT_TRUE(store->Commit());
        EXPECT_EQ(Written(), expected + "\n");
    }
}

TEST_F(DriverDefaults, PPDStoreCommitsBeforeTheLineGrowsTooLong)
{
    Store<ADriverDefaultsPPDImpl> store;
    ASSERT_TRUE(store->Open(pipe_[1]));
    // Five pairs of 200 bytes each (name + value + 4): 1000 bytes pending.
    std::string expected = "PPD:";
    for (int i = 0; i < 5; ++i) {
        std::string const key = "QVKey" + std::to_string(i);
        // Each key has 6 bytes, so the text has 200 - 4 - 6 = 190.
        std::string const text(200 - 4 - key.size(), 'a' + i);
        ASSERT_TRUE(store->SetValue(AQVString(key.c_str()), AQVString(text.c_str())));
        expected += key + "=\"" + text + "\" ";
    }
    // The fifth pair was still let in: its 196 bytes and the 800 pending make 996, within 1016.
    EXPECT_EQ(Written(), "");
    // The key has 17 bytes and the value 3; 20 + 1000 = 1020 exceeds 1016, so the five pending
    // pairs are sent first and this one waits alone for the next commit.
    ASSERT_TRUE(store->SetValue(AQVString("QVTwentyBytesPair"), AQVString("abc")));
    EXPECT_EQ(Written(), expected + "\n");
    EXPECT_TRUE(store->Commit());
    EXPECT_EQ(Written(), "PPD:QVTwentyBytesPair=\"abc\" \n");
}

TEST_F(DriverDefaults, TypedReadsThroughTheFront)
{
    ASSERT_TRUE(OpenDriverDefaults(pipe_[1]));
    ADriverDefaults& defaults = ADriverDefaults::Instance();
    struct Row {
        char const* text;
        bool integerRead;
        // Integers are read in C notation: 0x1F is hexadecimal 31, 010 is octal 8, and 12abc gives
        // its leading 12. A text with no number in front fails.
        long integer;
    } const rows[] = {{"0x1F", true, 31}, {"12abc", true, 12}, {"abc", false, 0}, {"010", true, 8}};
    for (Row const& row : rows) {
        ASSERT_TRUE(defaults.SetString(AQVString("QVNumber"), AQVString(row.text)));
        // Starts at -1 so that the row abc shows a failed read setting the result to 0.
        long integer = -1;
        EXPECT_EQ(defaults.GetInteger(AQVString("QVNumber"), integer), row.integerRead) << row.text;
        EXPECT_EQ(integer, row.integer) << row.text;
    }
    bool flag = false;
    ASSERT_TRUE(defaults.SetBoolean(AQVString("QVFlag"), true));
    EXPECT_TRUE(defaults.GetBoolean(AQVString("QVFlag"), flag));
    EXPECT_TRUE(flag);
    ASSERT_TRUE(defaults.SetString(AQVString("QVFlag"), AQVString("false")));
    EXPECT_TRUE(defaults.GetBoolean(AQVString("QVFlag"), flag));
    EXPECT_FALSE(flag);
    ASSERT_TRUE(defaults.SetString(AQVString("QVFlag"), AQVString("yes")));
    // Set to true first, to show that a text that is no boolean resets the result to false.
    flag = true;
    EXPECT_FALSE(defaults.GetBoolean(AQVString("QVFlag"), flag));
    EXPECT_FALSE(flag);
    flag = true;
    EXPECT_FALSE(defaults.GetBoolean(AQVString("QVAbsent"), flag));
    // With an absent key the caller's value is left alone, unlike the unreadable text above, so a
    // preset fallback survives.
    EXPECT_TRUE(flag);
    ASSERT_TRUE(defaults.SetInteger(AQVString("QVCount"), -7));
    EXPECT_TRUE(defaults.Commit());
    // Written empties the pipe, so the line is kept for both searches. QVFlag appears with its
    // last text, "yes", although that cannot be read as a boolean.
    std::string const line = Written();
    EXPECT_NE(line.find("QVCount=\"-7\" "), std::string::npos) << line;
    EXPECT_NE(line.find("QVFlag=\"yes\" "), std::string::npos) << line;
}

TEST_F(DriverDefaults, PropertyListStoreKeepsItsFileToItsOwner)
{
    ACUPSEnvironment& environment = ACUPSEnvironment::Instance();
    environment.SetSoftware(AQVString("CUPS/1.3.9"));
    // The process number keeps the file apart from those of real queues and of other test runs.
    std::string const queue = "trv-defaults-test-" + std::to_string(::getpid());
    environment.SetQueueName(AQVString(queue.c_str()));
    // The driver program of the build tree's bundle names the bundle.
    char const* build = std::getenv("TRV_BINARY_DIR");
    if (build != nullptr)
        environment.SetProcessPath(
            AQVString((std::string(build) + "/Platterline.bundle/Contents/MacOS/Platterline").c_str()));
    std::string path;
    {
        Store<ADriverDefaultsPListImpl> store;
        if (!store->Open(0))
            GTEST_SKIP() << "no caches folder or bundle of the test program";
        // Taken while the store lives; the file is examined after the store is gone.
        path = store->GetPath();
        EXPECT_TRUE(store->SetValue(AQVString("QVKey"), AQVString("value")));
        // Kept in the file like any other pair, but read back as absent further down.
        EXPECT_TRUE(store->SetValue(AQVString("QVEmpty"), AQVString("")));
        ASSERT_TRUE(store->Commit());
    }
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits of st_mode, leaving the permissions: read and write for
    // the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    {
        // Released (and so committed) before the file is removed.
        Store<ADriverDefaultsPListImpl> again;
        ASSERT_TRUE(again->Open(0));
        AQVString value;
        EXPECT_TRUE(again->GetValue(AQVString("QVKey"), value));
        EXPECT_EQ(UTF8Text(value), "value");
        EXPECT_FALSE(again->GetValue(AQVString("QVEmpty"), value));
    }
    std::remove(path.c_str());
    environment.SetQueueName(AQVString("../escape"));
    Store<ADriverDefaultsPListImpl> escaping;
    // The slash in the queue name makes Open refuse it before path_ is set, so the destructor's
    // Commit writes no file either.
    EXPECT_FALSE(escaping->Open(0));
    // The environment outlives this test, so the odd queue name must not remain in it.
    environment.SetQueueName(AQVString(""));
}

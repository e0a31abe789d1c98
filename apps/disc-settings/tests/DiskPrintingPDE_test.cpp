// The disc panel of the print dialog: where its values come from, how edits
// keep them in order, and what Save gives the dialog.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "DMFInfoTool.h"
#include "DiscSettings/PPDNumber.h"
#include "DiscSettings/TRVDiskPrintingPDE.h"
#include "PPDTestHost.h"

namespace discsettings {
namespace {

using test::DriverPPD;
using test::EditedDriverPPD;
using test::PPDTestHost;

// The answer's 300 and 1000 differ from the PPD's own 240 and 1180, so a result shows which source
// it came from. The text holds no percent sign, so printf prints it unchanged.
constexpr const char* kAnswer = "printf '<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                                "<key>InnerDiameter</key><integer>300</integer>"
                                "<key>OuterDiameter</key><integer>1000</integer></dict></plist>'";

// The same answer with 8 KB of blanks behind it.
const std::string kLongAnswer = std::string(kAnswer) + "; head -c 8192 /dev/zero | tr '\\0' ' '";

// Collects alerts in place of showing them. The presenter keeps a pointer to this object, so an
// Alerts must outlive the panel that was given its presenter.
struct Alerts {
    std::vector<std::pair<QString, QString>> shown;
    TRVDiskPrintingPDE::AlertPresenter presenter()
    {
        return [this](const QString& message, const QString& information) { shown.emplace_back(message, information); };
    }
};

// A queue's destination with its device URI.
struct Printer {
    Printer()
    {
        // The cast only satisfies the char* field of cups_dest_t. The literal must not be written
        // to or freed, so the destructor releases the options and leaves the name alone.
        destination.name = const_cast<char*>("disc");
        destination.num_options =
            cupsAddOption("device-uri", "usb://Varnholt/Quenby?serial=AB1", 0, &destination.options);
    }
    ~Printer() { cupsFreeOptions(destination.num_options, destination.options); }
    // A copy would share the options array, and both destructors would free it.
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;
    cups_dest_t destination{};
};

// Whether a process is gone (or a zombie) within two seconds.
bool Ends(pid_t pid)
{
    // 200 rounds with a pause of 10 ms make the two seconds.
    for (int i = 0; i < 200; ++i) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        // The line reads like "4711 (sleep) S 1 ...". The program name may itself hold blanks or
        // brackets, so the search starts from the last ')', and two characters further on is the
        // state, here "S". A file that cannot be read means the process is gone, and the substr()
        // is then skipped.
        if (!std::getline(stat, line) || line.substr(line.rfind(')') + 2, 1) == "Z")
            return true;
        usleep(10000);
    }
    return false;
}

// Each row sets up one mix of sources for the diameters and names the pair that restoreValues()
// must arrive at. Bad tools must cost neither the defaults nor much time.
TEST(DiskPrintingPDE, DefaultSources)
{
    struct Row {
        const char* what;
        // Each pair holds a text in the PPD and what takes its place, so an empty second part
        // disables the attribute.
        std::vector<std::pair<std::string, std::string>> edits;
        std::string tool;       // the DMF info tool's script; null: no attribute
        const char* toolPlace;  // "inside", "outside", "writable", "relative"
        const char* marked;     // the clipping choice the dialog has marked
        int inner, outer;
        // Whether the script was started at all. This separates a tool that was refused beforehand
        // from one that ran and gave no usable answer, as both end in 240 and 1180.
        bool toolRuns;
    };
    // Without the inner attribute its value changes from 240 to 360, while outer is 1180 either
    // way, so only inner shows the fallback. A marked custom choice beats the attributes, but one
    // of 0 and 0 counts as no values and yields 240 and 1180 again.
    const Row rows[] = {
        {"the printer's values", {}, kAnswer, "inside", nullptr, 300, 1000, true},
        {"both default attributes", {}, "", "inside", nullptr, 240, 1180, false},
        {"one default attribute", {{"*TRVDefaultInnerDiameter", ""}}, "", "inside", nullptr, 360, 1180, false},
        {"no default attribute",
         {{"*TRVDefaultInnerDiameter", ""}, {"*TRVDefaultOuterDiameter", ""}},
         "",
         "inside",
         nullptr,
         360,
         1180,
         false},
        {"a marked custom choice", {}, "", "inside", "{ inner=400 outer=1100 }", 400, 1100, false},
        {"a marked custom 0 and 0", {}, "", "inside", "{ inner=0 outer=0 }", 240, 1180, false},
        {"a tool without an answer", {}, "exit 0", "inside", nullptr, 240, 1180, true},
        {"a tool answering no dictionary", {}, "echo '<plist><array/></plist>'", "inside", nullptr, 240, 1180, true},
        {"a tool that hangs", {}, "exec sleep 30", "inside", nullptr, 240, 1180, true},
        {"a tool that floods", {}, "exec yes", "inside", nullptr, 240, 1180, true},
        {"a tool that closes its output and stays",
         {},
         "exec >&- 2>&-\nexec sleep 30",
         "inside",
         nullptr,
         240,
         1180,
         true},
        {"a tool that leaves a child behind",
         {},
         std::string("sleep 30 >/dev/null 2>&1 &\necho $! > \"$0.child\"\n") + kAnswer,
         "inside",
         nullptr,
         300,
         1000,
         true},
        {"an answer past the cap", {}, kLongAnswer, "inside", nullptr, 240, 1180, true},
        {"a tool outside the install folder", {}, kAnswer, "outside", nullptr, 240, 1180, false},
        {"a tool others may write", {}, kAnswer, "writable", nullptr, 240, 1180, false},
        {"a relative tool path", {}, kAnswer, "relative", nullptr, 240, 1180, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        testsupport::TempFolder folder;
        const std::string install = folder / "install";
        const std::string ran = folder / "ran";
        auto edits = row.edits;
        // An empty script stands for a PPD that names no tool.
        if (!row.tool.empty()) {
            const std::string place = row.toolPlace;
            const std::string tool = (place == "outside" ? folder / "elsewhere" : install) + "/dmfinfo";
            // The script records its arguments before the row's own commands, so the record exists
            // even when those hang, flood or exit early.
            testsupport::WriteFile(tool, "#!/bin/sh\necho \"$@\" > " + ran + "\n" + row.tool + "\n");
            // Both modes make the script executable; 0775 also lets the group write, which is the
            // one difference the "writable" row tests. chmod() is not subject to the umask, so the
            // bits are exactly these.
            chmod(tool.c_str(), place == "writable" ? 0775 : 0755);
            const std::string named = place == "relative" ? "install/dmfinfo" : tool;
            // The new attribute goes in front of the outer default. The replacement ends with the
            // keyword it was matched by, so the original line stays intact.
            edits.emplace_back("*TRVDefaultOuterDiameter",
                               "*TRVDMFInfoToolPath: \"" + named + "\"\n*TRVDefaultOuterDiameter");
        } else {
            testsupport::WriteFile(install + "/empty", "");
        }
        // The edited copy is made in the temporary folder, which is declared before the host and
        // so is destroyed after it.
        const std::string ppd = edits.empty() ? DriverPPD() : EditedDriverPPD(folder, edits);
        ASSERT_FALSE(ppd.empty());
        Printer printer;
        auto host = std::make_shared<PPDTestHost>(ppd);
        host->printer = &printer.destination;
        // The choice is marked through the host before the panel is made, as if the dialog had
        // already held it.
        if (row.marked) {
            ASSERT_TRUE(host->willChangePPDOptionKeyValue("TRVClippingDiameters", row.marked));
        }
        auto panel = TRVDiskPrintingPDE::pdeWithPDECallback(host);
        ASSERT_NE(panel, nullptr);
        // Set before restoreValues(), so that the tool is questioned under these limits. The half
        // second ends the tools that hang, and the 4096 bytes are passed by the answer with 8192
        // blanks but not by the plain one.
        panel->setDMFToolLimits(DMFToolLimits{install, std::chrono::milliseconds(500), 4096});

        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(panel->restoreValues());
        // Ten seconds leave ample slack over the 500 ms limit on a slow machine, yet waiting for
        // one of the 30-second sleeps would still fail.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(NumberIntValue(panel->inner()), row.inner);
        EXPECT_EQ(NumberIntValue(panel->outer()), row.outer);
        EXPECT_EQ(testsupport::PathExists(ran), row.toolRuns);
        // Nothing the tool started outlives the question.
        if (testsupport::PathExists(install + "/dmfinfo.child")) {
            // The script wrote its child's process number to "$0.child", which is next to the
            // tool. atoi() gives 0 for unreadable text; the test for a positive number catches
            // this, since Ends(0) would find no such process and report success.
            const pid_t child = std::atoi(testsupport::ReadFile(install + "/dmfinfo.child").c_str());
            EXPECT_TRUE(child > 0 && Ends(child)) << "the tool's child " << child << " still runs";
        }
        if (row.toolRuns) {
            EXPECT_EQ(testsupport::ReadFile(ran),
                      "-system query -object "
                      "313B1775-DB8D-4208-A51D-4ABBF92625C1/usb:..varnholt.quenby?serial=ab1_DIAMETERS\n");
        }
    }
}

// Validation may correct a proposed value through the pointer or refuse it. A refused value must
// come back unchanged, so that the user sees what was typed.
TEST(DiskPrintingPDE, EditsKeepInnerBelowOuter)
{
    auto host = std::make_shared<PPDTestHost>(DriverPPD());
    auto panel = TRVDiskPrintingPDE::pdeWithPDECallback(host);
    ASSERT_NE(panel, nullptr);
    // The loop below calls no setter, so its rows are meant to be judged against inner 400 and
    // outer 600.
    panel->setInner(QVariant(400));
    panel->setOuter(QVariant(600));
    struct Row {
        bool inner;
        QVariant proposed;
        bool valid;
        QVariant result;
    };
    // Inner 600 is within its limits but equals outer, so it is moved down to 599. Inner 601 is
    // above the maximum of 600 and is refused without a correction. Outer 400 and 1201 fall
    // outside 600 to 1200 and are refused in the same way.
    const Row rows[] = {
        {true, QVariant(500), true, QVariant(500)},   {true, QVariant(600), true, QVariant(599)},
        {true, QVariant(601), false, QVariant(601)},  {false, QVariant(700), true, QVariant(700)},
        {false, QVariant(400), false, QVariant(400)}, {false, QVariant(1201), false, QVariant(1201)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << (row.inner ? "inner " : "outer ") << NumberText(row.proposed).toStdString());
        QVariant value = row.proposed;
        PPDError error;
        EXPECT_EQ(row.inner ? panel->validateInner(&value, &error) : panel->validateOuter(&value, &error), row.valid);
        EXPECT_EQ(value, row.result);
    }
    // Outer at or below inner becomes inner + 1, where the limits allow it.
    panel->setInner(QVariant(600));
    // Inner's maximum and outer's minimum are both 600, so 600 is the one inner value that an
    // outer within its limits can fail to exceed.
    panel->setOuter(QVariant(900));
    QVariant outer(600);
    // The error pointer may be null.
    EXPECT_TRUE(panel->validateOuter(&outer, nullptr));
    EXPECT_EQ(outer, QVariant(601));
}

// The limits and the order of the values are checked before the host is asked. A bad value gives
// one alert and no question to the host; a refusal by the host gives no alert.
TEST(DiskPrintingPDE, SaveRefusesWhatTheDriverCannotPrint)
{
    struct Row {
        const char* what;
        QVariant inner, outer;
        bool hostRefuses;
        bool saved;
        QString message, information;
    };
    // The pair 600 and 600 satisfies both ranges, so only the comparison of the two can refuse it.
    // Outer 1200.5 is just half a unit too large, so cutting it to a whole number before the check
    // would let it through.
    const Row rows[] = {
        {"in order", QVariant(400), QVariant(1100), false, true, {}, {}},
        {"the dialog refuses", QVariant(400), QVariant(1100), true, false, {}, {}},
        {"equal values", QVariant(600), QVariant(600), false, false,
         QStringLiteral("Outer/Inner Diameters value is incorrect."),
         QStringLiteral("Inner diameter must be less than outer.")},
        {"inner below its minimum", QVariant(100), QVariant(1100), false, false,
         QStringLiteral("Inner Diameter value is incorrect."),
         QStringLiteral("The value must be between 150 and 600.")},
        {"outer above its maximum", QVariant(400), QVariant(1200.5F), false, false,
         QStringLiteral("Outer Diameter value is incorrect."),
         QStringLiteral("The value must be between 600 and 1200.")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto host = std::make_shared<PPDTestHost>(DriverPPD());
        // Declared before the panel, so that it is still there while the panel can call the
        // presenter.
        Alerts alerts;
        auto panel = TRVDiskPrintingPDE::pdeWithPDECallback(host, alerts.presenter());
        ASSERT_NE(panel, nullptr);
        panel->setInner(row.inner);
        panel->setOuter(row.outer);
        host->refuse = row.hostRefuses;
        EXPECT_EQ(panel->saveValues(), row.saved);
        if (row.message.isEmpty()) {
            EXPECT_TRUE(alerts.shown.empty());
            // This is an ASSERT because the next line reads the first entry, which would be out of
            // bounds in an empty list.
            ASSERT_EQ(host->asked.size(), 1U);
            EXPECT_EQ(host->asked[0].second, "{ inner=400 outer=1100 }");
        } else {
            ASSERT_EQ(alerts.shown.size(), 1U);
            EXPECT_EQ(alerts.shown[0].first, row.message);
            EXPECT_EQ(alerts.shown[0].second, row.information);
            EXPECT_TRUE(host->asked.empty());
        }
    }
}

TEST(DiskPrintingPDE, SummaryAndPreviewFollowTheValues)
{
    auto host = std::make_shared<PPDTestHost>(DriverPPD());
    auto panel = TRVDiskPrintingPDE::pdeWithPDECallback(host);
    ASSERT_NE(panel, nullptr);
    TRVDiskPrintingView* preview = panel->preview();
    // The preview has its limits before a diameter is set: the smallest inner and the largest
    // outer value.
    EXPECT_EQ(preview->minDiameter(), 150);
    EXPECT_EQ(preview->maxDiameter(), 1200);
    panel->setInner(QVariant(360));
    // A float goes in on purpose: the summary must show "1180" without decimals, just as for the
    // int above.
    panel->setOuter(QVariant(1180.0F));
    EXPECT_EQ(preview->innerDiameter(), 360);
    EXPECT_EQ(preview->outerDiameter(), 1180);
    const std::vector<std::pair<QString, QString>> summary{{QStringLiteral("Inner Diameter"), QStringLiteral("360")},
                                                           {QStringLiteral("Outer Diameter"), QStringLiteral("1180")}};
    EXPECT_EQ(panel->summaryInfo(), summary);
    EXPECT_EQ(TRVDiskPrintingPDE::pdeWithPDECallback(nullptr), nullptr);
}

}  // namespace
}  // namespace discsettings

/*
 * Tests how companion applications are kept in the desktop's application menu. The first part
 * covers the desktop entry format: escaping values, writing an entry and reading it back. The
 * second part builds a temporary tree of companions and a data directory, then drives the rows of
 * KLDCompanionApps through setKeep, apply and the two correction calls, and looks at the files
 * that result. The last test lets the checker watch folders from start to stop, and then tries the
 * making of links.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "KLDCommonLib/KLDCompanionApps.h"
#include "KLDCommonLib/KLDCompanionChecker.h"
#include "KLDCommonLib/KLDDesktopEntry.h"

namespace kld {

namespace {

TEST(DesktopEntryTest, ValuesAreEscapedAndReadBack)
{
    // Blanks at either end become \s because a reader trims them; those inside the text stay.
    EXPECT_EQ(KLDDesktopEntryEscape("  a b\\c\n\t\r "), "\\s\\sa b\\\\c\\n\\t\\r\\s");
    // Inside the double quotes a quote, a backtick, a dollar sign and a backslash each get a
    // backslash. A percent sign is doubled, since a single one starts a field code in Exec.
    EXPECT_EQ(KLDDesktopEntryExecArgument("/opt/A $B/\"c\"`d`\\e 100%"), "\"/opt/A \\$B/\\\"c\\\"\\`d\\`\\\\e 100%%\"");
    // A value cannot bring a key of its own, nor a group.
    KLDDesktopEntry entry;
    // The name contains line breaks followed by what looks like a key and a group. Written as \n
    // they stay on the line of the name, and reading the text back gives the same three values.
    entry.values = {{"Name", "Disc & <Label>\nExec=/bin/evil\n[Desktop Action x]"},
                    {"Exec", KLDDesktopEntryExecArgument("/opt/Q V/app")},
                    {"Comment[de]", " spaced "}};
    const auto text = KLDDesktopEntryText(entry);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->find("\nExec=/bin/evil"), std::string::npos) << *text;
    const auto read = KLDDesktopEntryFromText(*text);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->values, entry.values);
    EXPECT_EQ(read->value("Exec"), "\"/opt/Q V/app\"");

    // One bad key makes the whole entry fail instead of being left out. "Comment[de]" above is
    // accepted, while an unclosed locale or text after the bracket is not.
    for (const char* key : {"Na me", "Exec\nX", "", "Name[", "Name[de]x", "=x"}) {
        entry.values = {{key, "v"}};
        EXPECT_FALSE(KLDDesktopEntryText(entry)) << key;
    }
    // The first byte of a two-byte UTF-8 sequence without its second, so the value is not valid
    // text.
    entry.values = {{"Name", "\xC3"}};
    EXPECT_FALSE(KLDDesktopEntryText(entry));
}

TEST(DesktopEntryTest, OnlyTheDesktopEntryGroupIsRead)
{
    // The cases show what is tolerated and what is not. Lines that are no proper key and value are
    // skipped, and an unknown escape or a backslash at the very end is kept as written. Invalid
    // UTF-8 or too much text refuses the whole input; in the last case the value alone has
    // kMaxBytes characters, so the header puts it over the limit.
    const struct {
        std::string text;
        const char* read;  // "key=value|..." or "none"
    } cases[] = {
        {"[Desktop Entry]\r\n# c\r\nName = A\\sB \r\n\r\nType=Application\r\n", "Name=A B|Type=Application|"},
        {"[Other]\nName=X\n[Desktop Entry]\nName=Y\n[Desktop Action a]\nExec=Z\n", "Name=Y|"},
        {"Name=X\n", "none"},
        {"[Desktop Entry]\nbad key=1\nName[fr]=Ç\nnoequals\nX=a\\qb\\", "Name[fr]=Ç|X=a\\qb\\|"},
        {"[Desktop Entry]\nName=\xC3\n", "none"},
        {"[Desktop Entry]\nName=" + std::string(KLDDesktopEntry::kMaxBytes, 'a') + "\n", "none"},
    };
    for (const auto& c : cases) {
        const auto entry = KLDDesktopEntryFromText(c.text);
        std::string got = entry ? "" : "none";
        if (entry)
            for (const auto& [k, v] : entry->values)
                got += k + "=" + v + "|";
        EXPECT_EQ(got, c.read) << c.text.substr(0, 80);
    }
}

// Lays out a plain executable whose name holds a blank and a dollar sign, and a bundle whose
// display name holds markup characters and a line break. A third configured path does not exist.
// The data directory lies in the same temporary root, so TearDown removes everything at once.
class CompanionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/trv-companions-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        root_ = folder;
        // Set before a test creates KLDCompanionApps, so that its entries go under the temporary
        // root.
        setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
        mkdir((root_ + "/apps").c_str(), 0755);
        Executable(root_ + "/apps/Disc Tool $1");
        mkdir((root_ + "/apps/Label.app").c_str(), 0755);
        mkdir((root_ + "/apps/Label.app/Contents").c_str(), 0755);
        mkdir((root_ + "/apps/Label.app/Contents/MacOS").c_str(), 0755);
        Executable(root_ + "/apps/Label.app/Contents/MacOS/Label");
        Write(root_ + "/apps/Label.app/Contents/Info.plist",
              "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleName</key>"
              "<string>Label &amp; &lt;Maker&gt;\nExec=evil</string></dict></plist>");
        // The order matters to the tests, which address rows by index: the missing path sits
        // between the two that exist.
        config_.applicationPaths = {root_ + "/apps/Disc Tool $1", root_ + "/apps/Missing", root_ + "/apps/Label.app"};
        config_.infoPlistSuffixes = {"/Contents/Info.plist"};
    }
    void TearDown() override
    {
        unsetenv("XDG_DATA_HOME");
        std::system(("rm -rf '" + root_ + "'").c_str());
    }
    // The temporary stream is closed at the end of the statement, so the file is complete when the
    // next line looks at it.
    static void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    static void Executable(const std::string& path)
    {
        Write(path, "#!/bin/sh\n");
        chmod(path.c_str(), 0755);
    }
    // A file that cannot be opened reads as empty text, so a missing entry fails the search for
    // its content.
    static std::string Read(const std::string& path)
    {
        std::ifstream file(path);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
    std::string Entries() const { return root_ + "/data/applications"; }
    std::string root_;
    KLDCompanionConfig config_;
};

TEST_F(CompanionsTest, ApplyWritesOurEntriesAndRemovesOnlyOurs)
{
    auto apps = KLDCompanionApps::make(config_);
    ASSERT_TRUE(apps);
    ASSERT_EQ(apps->rows().size(), 2u);  // the missing one has no row
    EXPECT_EQ(apps->rows()[1].path, root_ + "/apps/Label.app");
    EXPECT_FALSE(apps->isChanged());

    // Another's file under the name ours would take, naming the same program.
    mkdir((root_ + "/data").c_str(), 0755);
    mkdir(Entries().c_str(), 0755);
    // The file name comes from "Disc Tool $1" with the blanks and the dollar sign turned into
    // underscores, hence two in a row before the 1. As this file takes that name, ours has to move
    // on to the one ending in "-2".
    const std::string foreign = Entries() + "/qv-companion-Disc_Tool__1.desktop";
    Write(foreign, "[Desktop Entry]\nType=Application\nName=Disc\nExec=\"" + root_ + "/apps/Disc Tool $1\"\n");

    apps->setKeep(0, true);
    apps->setKeep(1, true);
    EXPECT_TRUE(apps->isChanged());
    EXPECT_TRUE(apps->apply());
    EXPECT_FALSE(apps->isChanged());
    EXPECT_TRUE(apps->rows()[0].keep && apps->rows()[1].keep);
    const std::string ours = Read(Entries() + "/qv-companion-Disc_Tool__1-2.desktop");
    // Escaped twice: quoting the argument turns $ into \$, and writing the value then doubles the
    // backslash, so the file holds \\$1.
    EXPECT_NE(ours.find("Exec=\"" + root_ + "/apps/Disc Tool \\\\$1\"\n"), std::string::npos) << ours;
    const std::string label = Read(Entries() + "/qv-companion-Label.desktop");
    EXPECT_NE(label.find("Name=Label & <Maker>\\nExec=evil\n"), std::string::npos) << label;
    // For a bundle, Exec names the program inside Contents/MacOS and not the bundle folder.
    EXPECT_NE(label.find("Exec=\"" + root_ + "/apps/Label.app/Contents/MacOS/Label\"\n"), std::string::npos);

    apps->setKeep(0, false);
    apps->setKeep(1, false);
    EXPECT_TRUE(apps->apply());
    EXPECT_FALSE(apps->rows()[0].keep || apps->rows()[1].keep);
    EXPECT_EQ(access((Entries() + "/qv-companion-Disc_Tool__1-2.desktop").c_str(), F_OK), -1);
    EXPECT_EQ(access((Entries() + "/qv-companion-Label.desktop").c_str(), F_OK), -1);
    // The other file names the same program and has our naming pattern, yet it survives: neither
    // is enough for an entry to count as ours.
    EXPECT_EQ(access(foreign.c_str(), F_OK), 0);
    // Nothing of ours left: removing again removes nothing.
    EXPECT_FALSE(apps->removeEntry(root_ + "/apps/Label.app"));
    // With no configured companion on disk there is nothing to show, and make returns nothing.
    EXPECT_FALSE(KLDCompanionApps::make({{root_ + "/apps/Missing"}, {}, {}, {}}));
}

// A row with a pending choice keeps it when the disk changes, and a row without one takes over the
// state on disk. Both corrections follow this rule, and discardChanges then drops the pending
// choice.
TEST_F(CompanionsTest, ChangesMadeElsewhereAreFollowedUnlessTheUserChangedTheRow)
{
    auto apps = KLDCompanionApps::make(config_);
    ASSERT_TRUE(apps);
    apps->setKeep(0, true);  // pending
    // Elsewhere: an entry for the other companion appears.
    ASSERT_TRUE(apps->addEntry(root_ + "/apps/Label.app"));
    apps->entriesCorrection();
    EXPECT_TRUE(apps->rows()[0].keep);  // the user's choice stays
    EXPECT_TRUE(apps->rows()[1].keep);  // follows the disk
    EXPECT_TRUE(apps->isChanged());

    // A companion installed while the choice is pending gets its row.
    Executable(root_ + "/apps/Missing");
    // "Missing" is second in the configured order, so its row goes in at index 1 and the bundle's
    // row moves to 2. The pending choice has to stay with its companion and not with whatever
    // index it had.
    apps->presenceCorrection();
    ASSERT_EQ(apps->rows().size(), 3u);
    EXPECT_TRUE(apps->rows()[0].keep);
    EXPECT_FALSE(apps->rows()[1].keep);
    apps->discardChanges();
    // No entry was ever written for this companion, so going back to the disk's state means not
    // kept.
    EXPECT_FALSE(apps->rows()[0].keep);
    EXPECT_FALSE(apps->isChanged());
}

TEST_F(CompanionsTest, FoldersAreWatchedUpToTheFirstMissingOne)
{
    mkdir((root_ + "/third").c_str(), 0755);
    // The list ends at the first folder that does not exist: "third" is there but comes after
    // "gone", so only "apps" is left.
    const auto list = KLDCompanionApps::watchList({root_ + "/apps", root_ + "/gone", root_ + "/third"});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].path, root_ + "/apps");

    mkdir((root_ + "/data").c_str(), 0755);
    mkdir(Entries().c_str(), 0755);
    // Atomic because this thread reads it while the checker, once started, reports changes. The
    // flags are gathered with |= since the two changes may be reported separately.
    std::atomic<int> seen{0};
    KLDCompanionChecker checker(
        list, Entries(), [&](int changes) { seen |= changes; }, std::chrono::milliseconds(10));
    // Nothing has changed since the checker was made, so the first look reports nothing.
    EXPECT_EQ(checker.tick(), 0);
    checker.start();
    Executable(root_ + "/apps/New");
    Write(Entries() + "/x.desktop", "");
    // Waits up to 500 times 10 ms, about five seconds, and leaves early once both flags are in.
    for (int i = 0; i < 500 && seen != 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Stopped before the result is compared and before the locals its callback uses go away.
    checker.stop();
    EXPECT_EQ(seen, KLDCompanionChecker::kCompanionFolders | KLDCompanionChecker::kEntries);

    // An alias is a symbolic link; a file of that name is replaced.
    Write(root_ + "/third/Disc", "old");
    EXPECT_TRUE(KLDCompanionApps::createLink(root_ + "/third", "Disc", root_ + "/apps/Label.app"));
    char target[512] = {};
    // readlink writes no terminating zero; the zeroed array and the length one short of its size
    // supply it.
    ASSERT_GT(readlink((root_ + "/third/Disc").c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), root_ + "/apps/Label.app");
    // The link's name must be a plain name: one that leads out of the folder is refused.
    EXPECT_FALSE(KLDCompanionApps::createLink(root_ + "/third", "../x", root_ + "/apps/Label.app"));
}

}  // namespace

}  // namespace kld

// GETPPD's keyword files: both forms read, merged, sorted and saved; an
// unchanged file left alone; a bad property list and a failed save refused.
#include <repository/IPPDKeywordsFile.h>

#include <CoreFoundation/CFPropertyList.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace classic;

namespace {

// Takes the two forms of keyword file, a plain word list and a property list, through opening,
// AddKeyword and Save, and then checks the saved file's text. Each test works in a temporary
// folder that is emptied before and removed after it. Counting the folder's entries shows whether
// a save left a temporary file behind. The last test covers content that is refused on opening and
// a target that cannot be replaced.
class KeywordsFile : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs that run at the same time apart. Tests within one
        // process get the same name, so leftovers are removed before the folder is made.
        folder_ = std::filesystem::temp_directory_path() / ("keywords-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string Path(char const* name) const { return (folder_ / name).string(); }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // code under test opens the file.
    static void Write(std::string const& path, std::string const& text) { std::ofstream(path) << text; }
    static std::string Read(std::string const& path)
    {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    std::size_t FilesInFolder() const
    {
        // Counts direct entries only: a folder is one, whatever it holds. The empty braces stand
        // for the end iterator.
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder_), {}));
    }

    std::filesystem::path folder_;
};

TEST_F(KeywordsFile, APlainListMergesSortedAndOnce)
{
    std::string const path = Path("keys.txt");
    Write(path, "PageSize MediaType\n\nOutputMode\n");
    ASimpleListFile list(path.c_str());
    // AddKeyword tells whether the word was new. Case matters, so duplex and Duplex are two
    // keywords, while PageSize is already in the file.
    EXPECT_TRUE(list.AddKeyword(AQVString("duplex")));
    EXPECT_TRUE(list.AddKeyword(AQVString("Duplex")));
    EXPECT_FALSE(list.AddKeyword(AQVString("PageSize")));
    list.Save();
    // Words parted by blanks, newlines or an empty line come back one to a line. The order is by
    // character code, which puts capitals first and duplex last.
    EXPECT_EQ(Read(path), "Duplex\nMediaType\nOutputMode\nPageSize\nduplex\n");
    EXPECT_EQ(FilesInFolder(), 1u);

    // Nothing new: the file is not written again.
    struct timespec const old[2] = {{1000000000, 0}, {1000000000, 0}};
    // Sets the access and modification times to a moment long past. A second write would bring the
    // modification time up to the present, which the check after Save would notice.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    ASimpleListFile again(path.c_str());
    EXPECT_FALSE(again.AddKeyword(AQVString("MediaType")));
    again.Save();
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mtim.tv_sec, 1000000000);

    // A missing file is an empty list.
    ASimpleListFile fresh(Path("new.txt").c_str());
    fresh.AddKeyword(AQVString("PageSize"));
    fresh.Save();
    EXPECT_EQ(Read(Path("new.txt")), "PageSize\n");
}

TEST_F(KeywordsFile, APropertyListKeepsItsOtherKeys)
{
    std::string const path = Path("keys.plist");
    Write(path,
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
          "<key>Other</key><string>kept</string>"
          "<key>PMPPDKeysSupported</key><array><string>PageSize</string><string>MediaType</string>"
          "<string>PageSize</string></array></dict></plist>\n");
    APlistFile plist(path.c_str());
    EXPECT_TRUE(plist.AddKeyword(AQVString("Duplex")));
    plist.Save();
    std::string const text = Read(path);
    // These checks match the written layout as well as the content: tabs for depth and one element
    // to a line.
    EXPECT_NE(text.find("<key>Other</key>\n\t<string>kept</string>"), std::string::npos) << text;
    // The file listed PageSize twice; it is saved once, with Duplex sorted in front.
    EXPECT_NE(text.find("<array>\n\t\t<string>Duplex</string>\n\t\t<string>MediaType</string>\n\t\t<string>PageSize</"
                        "string>\n\t</array>"),
              std::string::npos)
        << text;

    // A new file holds the keyword array alone.
    APlistFile fresh(Path("new.plist").c_str());
    fresh.AddKeyword(AQVString("PageSize"));
    fresh.Save();
    std::string const created = Read(Path("new.plist"));
    EXPECT_NE(created.find("<dict>\n\t<key>PMPPDKeysSupported</key>\n\t<array>\n\t\t<string>PageSize</string>"),
              std::string::npos)
        << created;
}

TEST_F(KeywordsFile, BadFilesAndFailedSaves)
{
    // The rows go wrong at different depths: no property list, a root that is no dictionary, a
    // keyword entry that is no array, and an array element that is no string. The same message is
    // expected for the four.
    struct Row {
        char const* content;
    } const rows[] = {
        {"not a property list"},
        {"<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>"},
        {"<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>PMPPDKeysSupported</key><string>x</string>"
         "</dict></plist>"},
        {"<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>PMPPDKeysSupported</key><array><integer>1"
         "</integer></array></dict></plist>"},
    };
    for (Row const& row : rows) {
        std::string const path = Path("bad.plist");
        Write(path, row.content);
        try {
            // Reading happens in the constructor, so the bad content raises here without a call to
            // Save.
            APlistFile plist(path.c_str());
            ADD_FAILURE() << "read: " << row.content;
        } catch (AQVException const& error) {
            EXPECT_STREQ(error.GetMessage(), "Failed to create property list from XML data. (code -1)");
        }
    }

    // A save that cannot replace the file raises, naming it, and leaves
    // what stood there and no temporary file.
    std::filesystem::create_directories(folder_ / "taken" / "inside");
    std::string const taken = Path("taken");
    // Stands outside the try block: opening a folder as a list must not raise, only saving over
    // it.
    ASimpleListFile list(taken.c_str());
    list.AddKeyword(AQVString("PageSize"));
    try {
        list.Save();
        ADD_FAILURE() << "saved over a folder";
    } catch (AQVException const& error) {
        EXPECT_EQ(std::string(error.GetMessage()), "Failed to save the keyword file " + taken + " (code -1)");
    }
    // The inner folder shows that the old one was kept, and not removed and made anew.
    EXPECT_TRUE(std::filesystem::is_directory(folder_ / "taken" / "inside"));
    // The four bad rows wrote to one name, so they left a single file. A third entry would be a
    // leftover of the failed save.
    EXPECT_EQ(FilesInFolder(), 2u);  // the folder and bad.plist
}

}  // namespace

#include <trvutils/AQVString.h>

#include <trvutils/ABundle.h>
#include <trvutils/AUrl.h>

#include <gtest/gtest.h>

#include <ftw.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace tu = trvutils;
using tu::AQVString;

namespace {

class TempBundle {
public:
    TempBundle()
    {
        char const* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/trv-localize-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        base_ = pattern;
        root_ = base_ + "/Strings.bundle";
        for (std::string const& dir : {root_, root_ + "/Contents", root_ + "/Contents/Resources",
                                       root_ + "/Contents/Resources/en.lproj"})
            mkdir(dir.c_str(), 0700);
        Write(root_ + "/Contents/Info.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              "<key>CFBundleIdentifier</key><string>com.example.trv.strings</string>"
              "<key>CFBundleDevelopmentRegion</key><string>en</string></dict></plist>\n");
        Write(root_ + "/Contents/Resources/en.lproj/Localizable.strings",
              "\"Paper Size\" = \"Size of the paper\";\n\"Caf\xC3\xA9\" = \"Coffee\";\n");
    }
    ~TempBundle()
    {
        if (!base_.empty())
            nftw(base_.c_str(), [](char const* p, struct stat const*, int, struct FTW*) { return std::remove(p); }, 16,
                 FTW_DEPTH | FTW_PHYS);
    }

    std::string const& Root() const { return root_; }

private:
    static void Write(std::string const& path, char const* text) { std::ofstream(path) << text; }
    std::string base_;
    std::string root_;
};

TEST(AQVStringLocalize, TranslatesThroughTheBundleOrKeepsTheText)
{
    TempBundle temp;
    ASSERT_FALSE(temp.Root().empty());
    tu::ABundle bundle(tu::AUrl(AQVString(temp.Root().c_str()), true, kCFURLPOSIXPathStyle));
    ASSERT_NE(bundle.GetCFBundle(), nullptr);

    struct Case {
        char const* text;
        char const* expected;
    } const cases[] = {
        {"Paper Size", "Size of the paper"},
        {"Caf\xC3\xA9", "Coffee"},
        {"Not translated", "Not translated"},
        {"", ""},
    };
    for (Case const& c : cases) {
        AQVString const key(c.text);
        EXPECT_STREQ(key.Localize(bundle).GetUTF8String(), c.expected) << c.text;
        EXPECT_STREQ(key.GetUTF8String(), c.text);  // the receiver is not changed
    }

    // An empty bundle asks the main bundle, which has no translation here.
    EXPECT_STREQ(AQVString("Paper Size").Localize(tu::ABundle()).GetUTF8String(), "Paper Size");
}

}  // namespace

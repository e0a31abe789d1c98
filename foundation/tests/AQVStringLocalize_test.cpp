/*
 * Checks that a string used as a key is translated through a bundle's strings table and otherwise
 * comes back as it was. A helper writes a minimal bundle to a temporary folder, and the test opens
 * it by path and looks up keys in it. The helper must stay alive for as long as the bundle is
 * used.
 */
#include <trvutils/AQVString.h>

#include <trvutils/ABundle.h>
#include <trvutils/AUrl.h>

#include <gtest/gtest.h>

#include <testsupport/TempFolder.h>

#include <string>

namespace tu = trvutils;
using tu::AQVString;

namespace {

// A bundle with an English strings table, in a temporary folder.
class TempBundle {
public:
    TempBundle()
    {
        // Without a temporary folder the root stays empty, which the test checks before it opens
        // anything.
        if (folder_.Path().empty())
            return;
        root_ = folder_ / "Strings.bundle";
        // The development region "en" matches the en.lproj folder written below, so the lookup has
        // a language to fall back on.
        testsupport::WriteFile(root_ + "/Contents/Info.plist",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                               "<key>CFBundleIdentifier</key><string>com.example.trv.strings</string>"
                               "<key>CFBundleDevelopmentRegion</key><string>en</string></dict></plist>\n");
        // The second key holds a non-ASCII letter in UTF-8, so a lookup that misreads the encoding
        // would miss it.
        testsupport::WriteFile(root_ + "/Contents/Resources/en.lproj/Localizable.strings",
                               "\"Paper Size\" = \"Size of the paper\";\n\"Caf\xC3\xA9\" = \"Coffee\";\n");
    }

    std::string const& Root() const { return root_; }

private:
    // Kept as a member so that the folder lives as long as the path given out by Root().
    testsupport::TempFolder folder_;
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

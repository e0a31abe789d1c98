// Reading PPD files through libcups: the normalised document, round trips
// of the fixtures and of the PPDs Debian installs, the gzip path, and files
// libcups refuses.
#include <ppdgen/IPPD.h>
#include <ppdgen/PPDStatement.h>

#include "PPDOpen.h"
#include "PPDTestSupport.h"

#include <testsupport/TreePaths.h>

#include <cups/ppd.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace PPDGeneration;
namespace fs = std::filesystem;

namespace {

fs::path Fixture(char const* name)
{
    return fs::path(testsupport::SourcePath(PPDGEN_TEST_DATA)) / name;
}

// A temporary folder that is also TMPDIR while it lives.
class TempFolder {
public:
    // Pointing TMPDIR at a folder of its own makes temporary files created through it land there,
    // so Empty can tell whether any was left behind. The folder itself is made before the switch,
    // inside the former temporary folder.
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "ppdtest-reader-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
        char const* old = std::getenv("TMPDIR");
        // The value is copied before setenv, which may invalidate the pointer getenv gave.
        if (old)
            previous_ = old;
        setenv("TMPDIR", path_.c_str(), 1);
    }
    ~TempFolder()
    {
        // An empty previous_ stands for a TMPDIR that was not set, so the variable is removed and
        // not set to an empty text.
        if (previous_.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", previous_.c_str(), 1);
        fs::remove_all(path_);
    }
    fs::path const& Path() const { return path_; }
    fs::path Write(char const* name, std::string const& text) const
    {
        // Binary mode writes the bytes exactly as given, and the unnamed stream is closed before
        // the path is returned, so the file can be read at once.
        std::ofstream(path_ / name, std::ios::binary) << text;
        return path_ / name;
    }
    // Files made with Write count too, so a test has to remove its own before it asks.
    bool Empty() const { return fs::is_empty(path_); }

private:
    fs::path path_;
    std::string previous_;
};

// A localizer without tables: stored translations are written, nothing else is translated.
IPPDLocalizer* BareLocalizer()
{
    // Neither place leads to a bundle, so there are no tables. A localizer is needed all the same,
    // because without one the translations stored in a document are not used. The caller owns the
    // result.
    return IPPDLocalizer::Create({AQVString(), Q("/nonexistent")});
}

// Read, write, read, write: equal documents both ways and the same text.
void ExpectRoundTrip(fs::path const& path, TempFolder const& folder)
{
    SCOPED_TRACE(path.string());
    Held<IPPDLocalizer> localizer(BareLocalizer());
    Held<IPPD> first(IPPD::Create(Q(path.string())));
    // ASSERT leaves this function but not its caller, so the loop over the files goes on with the
    // next one.
    ASSERT_NE(first.get(), nullptr);
    // Both documents get the localizer before they are written; otherwise lost or changed
    // translations would not show in the compared texts.
    first->SetLocalizer(localizer.get());
    std::string text = S(first->ToString());
    fs::path written = folder.Write("written.ppd", text);
    Held<IPPD> second(IPPD::Create(Q(written.string())));
    ASSERT_NE(second.get(), nullptr);
    second->SetLocalizer(localizer.get());
    EXPECT_EQ(S(second->ToString()), text);
    // Equality is asked from both sides, so a comparison that overlooks extra items in the other
    // document would show.
    EXPECT_TRUE(first->IsEqual(second.get()));
    EXPECT_TRUE(second->IsEqual(first.get()));
    // The written file has to go, as RoundTrips expects an empty folder at the end.
    fs::remove(written);
}

TEST(Reader, FixtureComesBackNormalised)
{
    Held<IPPD> d(IPPD::Create(Q(Fixture("custom-fr-de.ppd").string())));
    ASSERT_NE(d.get(), nullptr);
    std::string text = S(d->ToString());
    // rfind with position 0 tests for a prefix: the header must be the very first line, with the
    // banner comment after it.
    EXPECT_EQ(text.rfind("*PPD-Adobe: \"4.3\"\n*% =================================\n", 0), 0u);

    // The custom size is an attribute; no Custom size or choice is left.
    AQVString const yes("True");
    // The spec goes in by address, which lets other calls pass null where they name none.
    EXPECT_EQ(S(d->GetAttributeValue(Q("CustomPageSize"), &yes)), "pop pop pop <</PageSize [5 -2 roll]>>setpagedevice");
    EXPECT_EQ(d->FindPaperSize(Q("Custom")), nullptr);
    EXPECT_EQ(d->FindOption(Q("PageSize"))->FindChoice(Q("Custom")), nullptr);
    EXPECT_EQ(d->FindOption(Q("PageRegion"))->FindChoice(Q("Custom")), nullptr);
    // text is captured by reference, so the count applies to what it holds at the time of the
    // call. It is written anew further down, once the localizer is set.
    auto count = [&](std::string const& line) {
        std::size_t n = 0;
        for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("*DefaultPageSize: Letter\n"), 1u);  // the read Default line is not kept besides
    EXPECT_EQ(count("*DefaultImageableArea: Letter\n"), 1u);

    // Its constraints are non-UI, one constraint per pair of lines.
    ASSERT_EQ(d->GetConstraints().size(), 2u);
    EXPECT_TRUE(d->GetConstraints()[0]->IsNonUI());
    EXPECT_EQ(S(d->GetConstraints()[0]->GetOption1()), "CustomPageSize");
    EXPECT_FALSE(d->GetConstraints()[1]->IsNonUI());
    EXPECT_NE(text.find("*NonUIConstraints: *CustomPageSize True *InputSlot Manual\n"), std::string::npos);

    // Each cupsFilter line once; none made from the cupsFilter2 line.
    AttributeList filters;
    d->GetAttributes(Q("cupsFilter"), nullptr, filters);
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(S(filters[0]->GetValue()), "application/vnd.cups-raster 0 -");
    EXPECT_EQ(S(filters[1]->GetValue()), "application/vnd.cups-pdf 0 -");
    // The same list is used again and ends with one entry, not three, so GetAttributes replaces
    // its contents and does not append. The name has to match as a whole: cupsFilter did not bring
    // this line along.
    d->GetAttributes(Q("cupsFilter2"), nullptr, filters);
    EXPECT_EQ(filters.size(), 1u);

    // Translations: stored per language, written once a localizer is set.
    IPPDPaperSize* letter = d->FindPaperSize(Q("Letter"));
    ASSERT_NE(letter, nullptr);
    EXPECT_EQ(S(letter->GetUserText()), "US Letter");
    // Without a localizer the language lines carry the untranslated texts.
    EXPECT_NE(text.find("*fr.Translation PageSize/Page Size: \"\"\n"), std::string::npos);
    Held<IPPDLocalizer> localizer(BareLocalizer());
    d->SetLocalizer(localizer.get());
    struct Row {
        IPPDObject* object;
        char const* fr;
        char const* de;
    } const rows[] = {
        {d->FindOption(Q("PageSize")), "Taille du papier", "Papiergröße"},
        {d->FindOption(Q("PageSize"))->FindChoice(Q("A4")), "A4", "DIN A4"},
        {d->FindGroup(Q("Media")), "Support", "Medium"},
        {d->FindOption(Q("InputSlot"))->FindChoice(Q("Manual")), "Manuel", "Manuell"},
        {letter, "Lettre US", "US-Brief"},
    };
    for (Row const& r : rows) {
        IPPDLocalizable* side = r.object->GetLocalizable();
        EXPECT_EQ(S(side->GetTranslation(Q("fr"))), r.fr);
        // The name "German" is turned into "de" for the lookup, so it finds the text read from the
        // de lines.
        EXPECT_EQ(S(side->GetTranslation(Q("German"))), r.de);
        side->Release();
    }
    // The first text was made before the localizer was set, so the document has to be written
    // again for the stored translations to appear.
    text = S(d->ToString());
    EXPECT_NE(text.find("*de.PageSize A4/DIN A4: \"\"\n"), std::string::npos);
    EXPECT_NE(text.find("*fr.ImageableArea Letter/Lettre US: \"\"\n"), std::string::npos);
    // The document writes both lines for Letter, whereas the size on its own gives the one its
    // kind selects.
    EXPECT_NE(text.find("*fr.PaperDimension Letter/Lettre US: \"\"\n"), std::string::npos);
}

TEST(Reader, RoundTrips)
{
    TempFolder folder;
    // sizes-before-choices.ppd lists its page geometry before the PageSize
    // choices, in another order than they have.
    std::vector<fs::path> files = {Fixture("custom-fr-de.ppd"), Fixture("custom-fr-de.ppd.gz"),
                                   Fixture("document.golden.ppd"), Fixture("sizes-before-choices.ppd")};
    fs::path installed("/usr/share/ppd/cupsfilters");
    std::error_code error;
    // With the error code, a missing folder gives an empty loop and no exception; the check on the
    // count below then reports it.
    for (auto const& entry : fs::directory_iterator(installed, error)) {
        // extension gives only the last part of a name, so "name.ppd.gz" is recognised by ".gz".
        if (entry.path().extension() == ".ppd" || entry.path().extension() == ".gz")
            files.push_back(entry.path());
    }
    // 4 is the number of fixtures listed above and has to change with that list. The failure is
    // recorded without leaving the test, so the fixtures are still checked.
    if (files.size() == 4)
        ADD_FAILURE() << "no PPDs in " << installed << " (Debian package cups-filters)";
    for (fs::path const& file : files)
        ExpectRoundTrip(file, folder);
    EXPECT_TRUE(folder.Empty());
}

// Only language codes name the languages of the translation lines; anything
// else in cupsLanguages is reported and left out.
TEST(Reader, LanguagesAreLanguageCodes)
{
    TempFolder folder;
    fs::path path = folder.Write("languages.ppd",
                                 "*PPD-Adobe: \"4.3\"\n*LanguageVersion: English\n"
                                 "*cupsLanguages: \"fr Dufr de_DE FR fra zh_CN\"\n"
                                 "*OpenUI *Duplex/Two-sided: PickOne\n*DefaultDuplex: None\n"
                                 "*Duplex None/Off: \"\"\n*fr.Duplex None/Non: \"\"\n*Dufr.Duplex None/Nein: \"\"\n"
                                 "*CloseUI: *Duplex\n");
    testing::internal::CaptureStderr();
    Held<IPPD> document(IPPD::Create(Q(path.string())));
    std::string said = testing::internal::GetCapturedStderr();
    ASSERT_NE(document.get(), nullptr);
    StringList languages;
    document->GetLanguages(languages);
    std::vector<std::string> codes;
    for (AQVString const& language : languages)
        codes.push_back(S(language));
    // The accepted codes keep their order. Each refused word comes close to a code: "Dufr" ends in
    // one, "FR" has the wrong case and "fra" has three letters.
    EXPECT_EQ(codes, (std::vector<std::string>{"fr", "de_DE", "zh_CN"}));
    for (char const* refused : {"Dufr", "FR", "fra"})
        EXPECT_NE(said.find(std::string("cupsLanguages names no language code, left out:\"") + refused + "\"\n"),
                  std::string::npos)
            << said;
    Held<IPPDLocalizer> localizer(BareLocalizer());
    document->SetLocalizer(localizer.get());
    std::string text = S(document->ToString());
    EXPECT_NE(text.find("*fr.Duplex None/Non: \"\""), std::string::npos) << text;
    EXPECT_EQ(text.find("*\"Example"), std::string::npos) << text;
}

TEST(Reader, GzipPathWhenTheFirstOpenFails)
{
    TempFolder folder;
    // Takes the place of the first open and fails for every file, which forces OpenPPDFileWith to
    // unpack the file itself.
    auto refuse = [](char const*) -> ppd_file_s* { return nullptr; };
    for (char const* name : {"custom-fr-de.ppd.gz", "custom-fr-de.ppd"}) {  // zlib also reads plain files
        ppd_file_t* ppd = OpenPPDFileWith(Fixture(name).c_str(), refuse);
        ASSERT_NE(ppd, nullptr) << name;
        EXPECT_NE(ppdFindOption(ppd, "InputSlot"), nullptr);
        EXPECT_NE(ppdFindAttr(ppd, "de.Translation", "PageSize"), nullptr);  // every language kept
        ppdClose(ppd);
        // The temporary file must already be gone here, though the document was read from it:
        // neither success nor ppdClose may leave one behind.
        EXPECT_TRUE(folder.Empty()) << name;
    }
    // Refused content and missing files: null, and no temporary file either.
    fs::path bad = folder.Write("bad.ppd", "not a PPD\n");
    EXPECT_EQ(OpenPPDFileWith(bad.c_str(), refuse), nullptr);
    fs::remove(bad);
    EXPECT_EQ(OpenPPDFileWith((folder.Path() / "missing.ppd.gz").c_str(), refuse), nullptr);
    EXPECT_EQ(OpenPPDFile(nullptr), nullptr);
    EXPECT_TRUE(folder.Empty());
}

// A gzip file of a few hundred KB that unpacks past any printer description
// is refused once the bound is passed, and leaves no temporary file.
TEST(Reader, GzipPathUnpacksWithinABound)
{
    TempFolder folder;
    fs::path const bomb = folder.Path() / "bomb.ppd.gz";
    {
        gzFile out = gzopen(bomb.c_str(), "wb9");
        ASSERT_NE(out, nullptr);
        // Each block starts with the PPD header, so the unpacked data begins like a real PPD. The
        // million line feeds after it compress to almost nothing.
        std::string const lines = "*PPD-Adobe: \"4.3\"\n" + std::string(1 << 20, '\n');
        // The loop stops after the first block that passes the bound. A block is 1 MiB plus 18
        // bytes, so with a bound of 64 MiB, 63 blocks stay below it and the 64th ends 1152 bytes
        // above.
        for (std::uint64_t written = 0; written <= kMaxUnpackedPPDBytes; written += lines.size())
            ASSERT_EQ(gzwrite(out, lines.data(), static_cast<unsigned>(lines.size())), static_cast<int>(lines.size()));
        // Closing writes out what zlib still holds; the file size checked next is right only after
        // that.
        gzclose(out);
    }
    EXPECT_LT(fs::file_size(bomb), 1u << 20);
    auto refuse = [](char const*) -> ppd_file_s* { return nullptr; };
    std::string why;
    EXPECT_EQ(OpenPPDFileWith(bomb.c_str(), refuse, &why), nullptr);
    EXPECT_EQ(why, "unpacks to more than 64 MiB");
    fs::remove(bomb);
    EXPECT_TRUE(folder.Empty());
}

TEST(Reader, RefusedFilesGiveOneMessage)
{
    TempFolder folder;
    std::string const head = "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n";
    struct Row {
        char const* name;
        std::string text;  // empty name "missing": not written
        char const* reason;
        char const* line;
    } const rows[] = {
        {"no-header.ppd", "*FormatVersion: \"4.3\"\n*NickName: \"x\"\n", "Missing PPD-Adobe-4.x header", "line 1"},
        {"long-line.ppd", head + "*NickName: \"" + std::string(300, 'x') + "\"\n",
         "Line longer than the maximum allowed (255 characters)", "line 3"},
        {"long-keyword.ppd",
         head + "*OpenUI *" + std::string(45, 'K') + "/Title: PickOne\n*" + std::string(45, 'K') + " A/A: \"\"\n", "",
         "line 3"},
        {"control-translation.ppd", head + "*OpenUI *A/Ti\001tle: PickOne\n*A B/B: \"\"\n*CloseUI: *A\n", "", "line 3"},
        {"empty.ppd", "", "", "line"},
        {"missing.ppd", "", "Unable to open PPD file", "line 0"},
    };
    for (Row const& r : rows) {
        SCOPED_TRACE(r.name);
        fs::path path = folder.Path() / r.name;
        if (std::string(r.name) != "missing.ppd")
            folder.Write(r.name, r.text);
        // Starts as a pointer that is not null and is never followed, so the null found afterwards
        // must come from Create.
        IPPD* document = reinterpret_cast<IPPD*>(1);
        std::string messages = StderrOf([&] { document = IPPD::Create(Q(path.string())); });
        EXPECT_EQ(document, nullptr);
        EXPECT_EQ(messages.rfind("Unable to open PPD file \"" + path.string() + "\": ", 0), 0u) << messages;
        // An empty reason is found in any text, so for those rows this check says nothing and the
        // line number carries the test.
        EXPECT_NE(messages.find(r.reason), std::string::npos) << messages;
        EXPECT_NE(messages.find(r.line), std::string::npos) << messages;
        // One line feed in the whole capture means a single message, with nothing printed besides
        // it.
        EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
        fs::remove(path);
    }
    // The cast selects the overload that takes an open libcups file, as a bare nullptr would not
    // say which one is meant.
    EXPECT_EQ(IPPD::Create(static_cast<ppd_file_s*>(nullptr)), nullptr);
}

TEST(Reader, Latin1TextIsReportedAndKept)
{
    TempFolder folder;
    // The literal is split after \xE9 because a hex escape takes in as many hex digits as follow,
    // and the next letter, an e, is one of them. In Latin-1, E9 is é and C0 is À.
    fs::path path =
        folder.Write("latin1.ppd",
                     "*PPD-Adobe: \"4.3\"\n*LanguageVersion: English\n*cupsLanguages: \"fr\"\n"
                     "*OpenUI *PageSize/Page Size: PickOne\n"
                     "*fr.Translation PageSize/Taille r\xE9gl\xE9"
                     "e: \"\"\n"
                     "*DefaultPageSize: A4\n*PageSize A4/A4: \"a4\"\n*CloseUI: *PageSize\n"
                     // Latin-1 texts ending in a byte that could lead a UTF-8
                     // character: shorter than libcups cuts, so nothing is cut.
                     "*ShortNickName: \"Caf\xE9\"\n"
                     "*OpenUI *Quality/Qualit\xE9: PickOne\n"
                     "*fr.Translation Quality/Qualit\xE9: \"\"\n"
                     "*DefaultQuality: Draft\n*Quality Draft/Brouillon rapide \xC0: \"\"\n*CloseUI: *Quality\n");
    Held<IPPD> d(nullptr);
    // The result is put straight into the holder from inside the capture, so it is owned before an
    // assertion can leave the test.
    std::string messages = StderrOf([&] { d.p = IPPD::Create(Q(path.string())); });
    ASSERT_NE(d.get(), nullptr);
    EXPECT_NE(messages.find("\"fr.Translation\" is not UTF-8, read as ISO Latin-1: \"Taille réglée\""),
              std::string::npos)
        << messages;
    Held<IPPDLocalizer> localizer(BareLocalizer());
    d->SetLocalizer(localizer.get());
    IPPDLocalizable* side = d->FindOption(Q("PageSize"))->GetLocalizable();
    EXPECT_EQ(S(side->GetTranslation(Q("fr"))), "Taille réglée");
    side->Release();
    EXPECT_EQ(S(d->GetAttributeValue(Q("ShortNickName"), nullptr)), "Café");
    IPPDOption* quality = d->FindOption(Q("Quality"));
    ASSERT_NE(quality, nullptr);
    EXPECT_EQ(S(quality->GetUserText()), "Qualité");
    side = quality->GetLocalizable();
    EXPECT_EQ(S(side->GetTranslation(Q("fr"))), "Qualité");
    side->Release();
    ASSERT_NE(quality->FindChoice(Q("Draft")), nullptr);
    EXPECT_EQ(S(quality->FindChoice(Q("Draft"))->GetUserText()), "Brouillon rapide À");
}

}  // namespace

namespace {

// libcups keeps 80 bytes of a translation string and converts a title from
// Latin-1 into 80 bytes: a UTF-8 text that long loses its cut last
// character, and reads back the same once written.
TEST(Reader, UTF8TextsCutByLibcupsLoseTheCutCharacter)
{
    // With the two bytes of é after it this makes 81. A cut at 80 leaves half a character, and
    // dropping that half brings the text back to these 79.
    std::string const ascii79(79, 'a');
    std::string title = "U";
    for (int i = 0; i < 39; ++i)
        title += "\xC2\x91";
    // One byte for the U and 39 pairs make 79, and the S fills the last place. The " more" in the
    // file lies beyond the cut.
    title += "S";  // 80 bytes; libcups keeps no more of the title
    TempFolder folder;
    fs::path path = folder.Write("cut.ppd",
                                 "*PPD-Adobe: \"4.3\"\n*LanguageVersion: English\n*cupsLanguages: \"fr\"\n"
                                 "*OpenUI *Quality/Quality: PickOne\n"
                                 "*fr.Translation Quality/" +
                                     ascii79 +
                                     "\xC3\xA9: \"\"\n"
                                     "*DefaultQuality: Draft\n*Quality Draft/" +
                                     title +
                                     " more: \"\"\n"
                                     "*CloseUI: *Quality\n");
    Held<IPPD> d(nullptr);
    std::string messages = StderrOf([&] { d.p = IPPD::Create(Q(path.string())); });
    ASSERT_NE(d.get(), nullptr);
    // A character cut in half must not make the whole text count as Latin-1, which would garble
    // the characters before it.
    EXPECT_EQ(messages.find("not UTF-8"), std::string::npos) << messages;
    Held<IPPDLocalizer> localizer(BareLocalizer());
    d->SetLocalizer(localizer.get());
    IPPDOption* quality = d->FindOption(Q("Quality"));
    ASSERT_NE(quality, nullptr);
    IPPDLocalizable* side = quality->GetLocalizable();
    EXPECT_EQ(S(side->GetTranslation(Q("fr"))), ascii79);
    side->Release();
    // 1 + 4 x 19 bytes as libcups converts them; the 20th character does not fit.
    std::string kept = "U";
    // Each pair is two Latin-1 characters to libcups and grows to four bytes, so 20 pairs and the
    // U would need 81. Reading undoes the conversion, which leaves 1 + 2 x 19 = 39 bytes in the
    // choice.
    for (int i = 0; i < 19; ++i)
        kept += "\xC2\x91";
    ASSERT_NE(quality->FindChoice(Q("Draft")), nullptr);
    EXPECT_EQ(S(quality->FindChoice(Q("Draft"))->GetUserText()), kept);

    fs::path again = folder.Write("again.ppd", S(d->ToString()));
    Held<IPPD> back(nullptr);
    messages = StderrOf([&] { back.p = IPPD::Create(Q(again.string())); });
    ASSERT_NE(back.get(), nullptr);
    back->SetLocalizer(localizer.get());
    // The shortened texts now fit, so nothing more is cut on the second reading and the two
    // documents are equal.
    EXPECT_TRUE(back->IsEqual(d.get())) << S(back->ToString());
}

}  // namespace

// Each document object on its own: comments, attributes, choices, options
// and groups, constraints and paper sizes, inside a small document.
#include <ppdgen/IPPD.h>
#include <ppdgen/PPDStatement.h>

#include "PPDTestBundles.h"
#include "PPDTestSupport.h"

#include <cups/ppd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace PPDGeneration;

namespace {

// A document with a localizer of the test bundles, LanguageVersion and
// (when given) cupsLanguages.
struct Doc {
    // Passing nullptr for either argument leaves that attribute out. The languages text is a list
    // separated by spaces, and its order decides the order of the localized lines: with "fr de"
    // the tests below expect the fr line before the de line.
    explicit Doc(char const* languageVersion = "English", char const* languages = nullptr)
    {
        // This reference belongs to the struct and is given back in the destructor body. Members
        // are destroyed after that body in reverse order of declaration, so the document goes next
        // and the bundle folders last; keep bundles declared first.
        localizer = IPPDLocalizer::Create(bundles.Places());
        document->SetLocalizer(localizer);
        if (languageVersion)
            document->AddAttribute(Q("LanguageVersion"), Q(languageVersion), AQVString(), AQVString(), kStringValue,
                                   AQVString());
        if (languages)
            document->AddAttribute(Q("cupsLanguages"), Q(languages), AQVString(), AQVString(), kQuotedValue,
                                   AQVString());
    }
    ~Doc() { localizer->Release(); }
    // A group holding one option (a copy of option) in the document; answers the held option.
    IPPDOption* Hold(IPPDOption* option, char const* groupName = "General")
    {
        // The group built here serves as a template. The returned option is looked up in the group
        // that AddGroup answers, so it belongs to the document: callers use it while the Doc lives
        // and do not release it.
        Held<IPPDGroup> group(IPPDGroup::Create(Q(groupName), Q(groupName), {option}, {}, AQVString()));
        return document->AddGroup(group.get(), false)->FindOption(option->GetKeyword());
    }

    PPDTestBundles bundles;
    Held<IPPD> document{IPPD::Create()};
    IPPDLocalizer* localizer = nullptr;
};

// Answers a new object that the caller owns, so the tests wrap each result in Held.
IPPDChoice* Choice(char const* keyword, char const* text, char const* code = "code")
{
    return IPPDChoice::Create(Q(keyword), Q(text), Q(code), AQVString());
}

TEST(Comment, BlockLinesAndTheLimit)
{
    // The two lengths on either side of the limit. The "*% " in front takes three characters, so
    // 252 characters make a line of 255, the longest a PPD may have, and 253 would make one of
    // 256.
    std::string const c252(252, 'c'), c253(253, 'c');
    struct Row {
        std::string comment;
        std::string text;
        std::string messages;
    } const rows[] = {
        {"", "*NickName: \"x\"", ""},
        {c252, "*% " + c252 + "\n*NickName: \"x\"", ""},
        {c253, "*NickName: \"x\"", "ERROR: Comment contains too long line:" + c253 + "\n"},
        {"  a  \n\n\tb ", "*% a\n*% \n*% b\n*NickName: \"x\"", ""},
        {"a\r", "*% a\n*NickName: \"x\"", ""},  // trimmed; not a line separator
    };
    // A comment with a line too long is dropped, but its statement is still written. Blanks are
    // trimmed from each line, while an empty line inside the comment stays: "  a  \n\n\tb " gives
    // "*% a", "*% " and "*% b".
    for (Row const& r : rows) {
        Held<IPPDAttribute> a(
            IPPDAttribute::Create(Q("NickName"), AQVString(), AQVString(), Q("x"), kQuotedValue, Q(r.comment)));
        std::string text;
        // ToString reports while it builds the text, so it has to run inside the capture.
        // Comparing the whole capture also shows that the accepted comments print nothing.
        EXPECT_EQ(StderrOf([&] { text = S(a->ToString()); }), r.messages);
        EXPECT_EQ(text, r.text);
    }
    // The header writes its comment after the statement.
    Held<IPPDAttribute> header(
        IPPDAttribute::Create(Q("PPD-Adobe"), AQVString(), AQVString(), Q("4.3"), kQuotedValue, Q("banner")));
    // A PPD has to begin with its *PPD-Adobe line, so a comment line cannot go before this one.
    EXPECT_EQ(S(header->ToString()), "*PPD-Adobe: \"4.3\"\n*% banner");
}

TEST(Attribute, TextsKindsAndEquality)
{
    struct Row {
        char const* name;
        char const* spec;
        char const* userText;
        char const* value;
        // Decides the quoting: a kStringValue is written bare, as in ISOLatin1, while quoted and
        // invocation values are put between double quotes.
        std::int32_t kind;
        char const* text;
    } const rows[] = {
        {"NickName", "", "", "Label Printer", kQuotedValue, "*NickName: \"Label Printer\""},
        {"LanguageEncoding", "", "", "ISOLatin1", kStringValue, "*LanguageEncoding: ISOLatin1"},
        {"cupsICCProfile", "RGB.Glossy", "Glossy", "/x.icc", kInvocationValue,
         "*cupsICCProfile RGB.Glossy/Glossy: \"/x.icc\""},
        {"KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK", "", "", "v", kQuotedValue, ""},  // 41 characters
    };
    for (Row const& r : rows) {
        Held<IPPDAttribute> a(
            IPPDAttribute::Create(Q(r.name), Q(r.spec), Q(r.userText), Q(r.value), r.kind, Q("a comment")));
        std::string text;
        StderrOf([&] { text = S(a->ToString()); });
        // A refused statement takes its comment with it. For the keyword of 41 characters the
        // result is empty and not a lone "*% a comment" line; what was reported is discarded
        // above.
        EXPECT_EQ(text, *r.text ? "*% a comment\n" + std::string(r.text) : "") << r.name;
    }

    // The lookup respects case: "modelname" is not taken for "ModelName" and gets
    // kInvocationValue, as TRVClippingDiameters does.
    EXPECT_EQ(IPPDAttribute::ValueKindForKeyword(Q("ModelName")), kQuotedValue);
    EXPECT_EQ(IPPDAttribute::ValueKindForKeyword(Q("LanguageVersion")), kStringValue);
    EXPECT_EQ(IPPDAttribute::ValueKindForKeyword(Q("modelname")), kInvocationValue);
    EXPECT_EQ(IPPDAttribute::ValueKindForKeyword(Q("TRVClippingDiameters")), kInvocationValue);

    // Kind and comment do not count for equality. a and b differ in both, 0 against 3 and "one"
    // against "two", and are equal; c differs from a in its value alone, and that is enough to
    // make them unequal.
    Held<IPPDAttribute> a(IPPDAttribute::Create(Q("A"), Q("s"), Q("t"), Q("v"), 0, Q("one")));
    Held<IPPDAttribute> b(IPPDAttribute::Create(Q("A"), Q("s"), Q("t"), Q("v"), 3, Q("two")));
    Held<IPPDAttribute> c(IPPDAttribute::Create(Q("A"), Q("s"), Q("t"), Q("w"), 0, Q("one")));
    EXPECT_TRUE(a->IsEqual(b.get()));
    EXPECT_TRUE(a->IsNotEqual(c.get()));
    Held<IPPDAttribute> copy(a->Clone());
    EXPECT_TRUE(copy->IsEqual(a.get()));
    EXPECT_EQ(copy->GetDocument(), nullptr);
}

TEST(Attribute, LocalizedLinesPerLanguage)
{
    Doc doc("English", "fr de");
    // AddAttribute takes the value second, before the spec and the user text, whereas
    // IPPDAttribute::Create takes it fourth. All of these are strings, so arguments in the wrong
    // order still compile.
    IPPDAttribute* translated = doc.document->AddAttribute(Q("cupsICCProfile"), Q("/x.icc"), Q("RGB.Letter"),
                                                           Q("Letter"), kInvocationValue, AQVString());
    // The localized lines repeat the keyword and spec with the translated user text and an empty
    // value; "/x.icc" stands on the main line alone.
    EXPECT_EQ(S(translated->ToString()),
              "*cupsICCProfile RGB.Letter/Letter: \"/x.icc\"\n"
              "*fr.cupsICCProfile RGB.Letter/Lettre: \"\"\n"
              "*de.cupsICCProfile RGB.Letter/Brief: \"\"");
    IPPDAttribute* plain =
        doc.document->AddAttribute(Q("Product"), Q("(Disc)"), AQVString(), AQVString(), kQuotedValue, AQVString());
    // Without a user text there is nothing to translate, so no fr or de line follows although the
    // document declares both languages.
    EXPECT_EQ(S(plain->ToString()), "*Product: \"(Disc)\"");

    // Stored translations are found under the locale identifier of the language asked.
    IPPDLocalizable* side = translated->GetLocalizable();
    side->SetTranslation(Q("Lettre stockée"), Q("fr"));
    side->SetTranslation(Q("Brief gespeichert"), Q("German"));  // stored under a name, looked up as "de"
    // The stored text is preferred to the "Lettre" of the bundles' tables, and asking for "French"
    // finds what was stored under "fr".
    EXPECT_EQ(S(side->GetTranslation(Q("French"))), "Lettre stockée");
    // Storing does not turn "German" into "de", so the lookup misses that text and the tables
    // answer with "Brief".
    EXPECT_EQ(S(side->GetTranslation(Q("de"))), "Brief");
    // GetLocalizable hands out a reference the caller has to release, unlike AddAttribute, whose
    // answer stays the document's.
    side->Release();

    // Without a localizer, the untranslated text whatever was stored.
    Held<IPPDAttribute> loose(IPPDAttribute::Create(Q("A"), AQVString(), Q("Text"), Q("v"), 0, AQVString()));
    IPPDLocalizable* looseSide = loose->GetLocalizable();
    looseSide->SetTranslation(Q("Texte"), Q("fr"));
    EXPECT_EQ(S(looseSide->GetTranslation(Q("fr"))), "Text");
    looseSide->Release();
}

TEST(Choice, MainAndLocalizedLines)
{
    // Base language German with a non-ASCII translation: moved to a localized line.
    Doc german("German", "fr");
    IPPDOption* option = german.Hold(
        Held<IPPDOption>(IPPDOption::Create(Q("PageSize"), Q("Page Size"), AQVString(), 1, {}, AQVString())).get());
    IPPDChoice* letter = option->AddChoice(Held<IPPDChoice>(Choice("Letter", "Page Size")).get(), true);
    // The base language gets a line of its own although cupsLanguages lists only fr:
    // LanguageVersion "German" becomes "de", and that line comes before the declared languages.
    // The main line then carries no text at all.
    EXPECT_EQ(S(letter->ToString()),
              "*PageSize Letter: \"code\"\n"
              "*de.PageSize Letter/Papiergröße: \"\"\n"
              "*fr.PageSize Letter/Taille du papier: \"\"");

    // The same without cupsLanguages keeps the translation on the main line.
    Doc alone("German");
    option = alone.Hold(
        Held<IPPDOption>(IPPDOption::Create(Q("PageSize"), Q("Page Size"), AQVString(), 1, {}, AQVString())).get());
    letter = option->AddChoice(Held<IPPDChoice>(Choice("Letter", "Page Size")).get(), true);
    EXPECT_EQ(S(letter->ToString()), "*PageSize Letter/Papiergröße: \"code\"");

    // A colon: main line without translation when languages are declared, and
    // the localized line is refused; without languages the statement refuses it.
    Doc colon("English", "fr");
    option =
        colon.Hold(Held<IPPDOption>(IPPDOption::Create(Q("Ratio"), Q("Ratio"), AQVString(), 1, {}, AQVString())).get());
    IPPDChoice* ratio = option->AddChoice(Held<IPPDChoice>(Choice("R43", "4:3")).get(), true);
    std::string text;
    // The text and the message are taken from a single ToString call, since a second call would
    // report the refusal again outside the capture.
    std::string messages = StderrOf([&] { text = S(ratio->ToString()); });
    EXPECT_EQ(text, "*Ratio R43: \"code\"");
    EXPECT_NE(messages.find("Translation keyword contains invalid characters:\"4:3\""), std::string::npos);
    Held<IPPDChoice> loose(Choice("R43", "4:3"));
    // This choice is in no document, so no languages are declared that could carry the text "4:3".
    // The colon separates a PPD keyword from its value, and the whole statement is refused, not
    // just the translation.
    StderrOf([&] { text = S(loose->ToString()); });
    EXPECT_EQ(text, "");

    Held<IPPDChoice> a4(Choice("A4", "A4"));
    // A choice in no option has no main keyword to write, so a placeholder takes its place. The
    // user text is written even where it equals the keyword.
    EXPECT_EQ(S(a4->ToString()), "*DummySettingName A4/A4: \"code\"");
    Held<IPPDChoice> commented(IPPDChoice::Create(Q("A4"), Q("A4"), Q("code"), Q("note")));
    Held<IPPDChoice> otherCode(Choice("A4", "A4", "other"));
    // As with attributes the comment does not count for equality, but the code does.
    EXPECT_TRUE(a4->IsEqual(commented.get()));
    EXPECT_FALSE(a4->IsEqual(otherCode.get()));
}

TEST(Option, BlocksDefaultsAndTranslations)
{
    Doc doc("English", "en fr");
    Held<IPPDChoice> letter(Choice("Letter", "US Letter")), a4(Choice("A4", "A4"));
    Held<IPPDOption> made(
        IPPDOption::Create(Q("PageSize"), Q("Pagé Size"), AQVString(), 1, {letter.get(), a4.get()}, AQVString()));
    // Since "Pagé Size" is not ASCII, the OpenUI line expected below leaves it out and the
    // translation lines carry it. The tables have no entry for it, so the fr line repeats the
    // text, while "US Letter" does become "Lettre US".
    IPPDOption* option = doc.Hold(made.get(), "Paper");
    // No default was named when the option was made, so the first choice serves as the default and
    // also fills the *DefaultPageSize line.
    EXPECT_EQ(S(option->GetDefaultChoice()), "Letter");
    // Non-ASCII base translation: translation lines for the base's identifier, then en and fr.
    EXPECT_EQ(S(option->ToString()),
              "*OpenUI *PageSize: PickOne\n"
              "*en.Translation PageSize/Pagé Size: \"\"\n"
              "*en.Translation PageSize/Pagé Size: \"\"\n"
              "*fr.Translation PageSize/Pagé Size: \"\"\n"
              "*OrderDependency: 10.0 AnySetup *PageSize\n"
              "*DefaultPageSize: Letter\n"
              "*PageSize Letter/US Letter: \"code\"\n"
              "*en.PageSize Letter/US Letter: \"\"\n"
              "*fr.PageSize Letter/Lettre US: \"\"\n"
              "*PageSize A4/A4: \"code\"\n"
              "*en.PageSize A4/A4: \"\"\n"
              "*fr.PageSize A4/A4: \"\"\n"
              "*CloseUI: *PageSize\n");

    // A choice of a held keyword replaces it and goes last.
    option->AddChoice(Held<IPPDChoice>(Choice("Letter", "Letter again")).get(), true);
    ASSERT_EQ(option->GetChoices().size(), 2u);
    EXPECT_EQ(S(option->GetChoices()[1]->GetUserText()), "Letter again");
    // The default follows the order of the choices: with the new Letter at the end, A4 is now the
    // first.
    EXPECT_EQ(S(option->GetDefaultChoice()), "A4");

    struct Row {
        char const* what;
        char const* keyword;
        // 0 writes Boolean, 1 PickOne and 2 PickMany. Values outside that range are kept by the
        // option and refused when it is written.
        std::int32_t type;
        bool choices;
        char const* text;
        char const* messages;
    } const rows[] = {
        {"no choices", "Empty", 1, false, "", ""},
        {"boolean in no group", "Duplex", 0, true,
         "*OpenUI *Duplex/Title: Boolean\n*OrderDependency: 10.0 AnySetup *Duplex\n*DefaultDuplex: On\n"
         "*Duplex On/On: \"code\"\n*CloseUI: *Duplex\n",
         ""},
        {"pick many", "Finish", 2, true,
         "*OpenUI *Finish/Title: PickMany\n*OrderDependency: 10.0 AnySetup *Finish\n*DefaultFinish: On\n"
         "*Finish On/On: \"code\"\n*CloseUI: *Finish\n",
         ""},
        {"34-character keyword: a 41-character default line", "K234567890123456789012345678901234", 1, true, "",
         "Main keyword is longer then the maximum allowed (40 characters):"
         "\"DefaultK234567890123456789012345678901234\"\n"},
        {"UI type out of range", "Odd", 3, true, "",
         "Option UI type is not Boolean, PickOne or PickMany (3):\"Odd\"\n"},
        {"negative UI type", "Odd", -1, true, "", "Option UI type is not Boolean, PickOne or PickMany (-1):\"Odd\"\n"},
    };
    for (Row const& r : rows) {
        Held<IPPDChoice> on(Choice("On", "On"));
        ChoiceList choices;
        if (r.choices)
            choices.push_back(on.get());
        Held<IPPDOption> o(IPPDOption::Create(Q(r.keyword), Q("Title"), AQVString(), r.type, choices, AQVString()));
        std::string text;
        // One bad line refuses the whole block. The keyword of 34 characters is itself within the
        // limit of 40, but the seven of "Default" in front make 41, so not even its OpenUI line is
        // written. An option without choices also writes nothing, yet reports nothing.
        EXPECT_EQ(StderrOf([&] { text = S(o->ToString()); }), r.messages) << r.what;
        EXPECT_EQ(text, r.text) << r.what;
    }
}

TEST(Group, FramingSubGroupsAndGeneral)
{
    Doc doc("English", "fr");
    Held<IPPDChoice> on(Choice("On", "On"));
    Held<IPPDOption> a(IPPDOption::Create(Q("A"), AQVString(), AQVString(), 0, {on.get()}, AQVString()));
    Held<IPPDOption> b(IPPDOption::Create(Q("B"), AQVString(), AQVString(), 0, {on.get()}, AQVString()));
    // Both options have an empty user text, hence neither a "/Title" nor a translation line. The
    // choice has the text "On", so it gets an fr line, which repeats "On" for want of a
    // translation.
    std::string const blockA = "*OpenUI *A: Boolean\n*OrderDependency: 10.0 AnySetup *A\n*DefaultA: On\n"
                               "*A On/On: \"code\"\n*fr.A On/On: \"\"\n*CloseUI: *A\n";
    std::string const blockB = "*OpenUI *B: Boolean\n*OrderDependency: 10.0 AnySetup *B\n*DefaultB: On\n"
                               "*B On/On: \"code\"\n*fr.B On/On: \"\"\n*CloseUI: *B\n";

    // "General": the option blocks only, each followed by an empty line.
    IPPDGroup* general = doc.document->AddGroup(
        Held<IPPDGroup>(IPPDGroup::Create(Q("General"), Q("Media"), {a.get(), b.get()}, {}, AQVString())).get(), false);
    // No OpenGroup or CloseGroup lines appear for this group, and its user text "Media" is not
    // written either.
    EXPECT_EQ(S(general->ToString()), blockA + "\n" + blockB + "\n");

    // A group with a sub-group, both translated.
    Held<IPPDGroup> sub(IPPDGroup::Create(Q("Advanced"), Q("Advanced"), {b.get()}, {}, AQVString()));
    IPPDGroup* group = doc.document->AddGroup(
        Held<IPPDGroup>(IPPDGroup::Create(Q("Quality"), Q("Quality"), {a.get()}, {sub.get()}, Q("grouped"))).get(),
        false);
    EXPECT_TRUE(group->GetSubGroups()[0]->IsSubGroup());
    // The sub-group has to know the document too: cupsLanguages, which decides on its fr lines, is
    // an attribute of the document.
    EXPECT_EQ(group->GetSubGroups()[0]->GetDocument(), doc.document.get());
    // Sub-groups are written ahead of the group's own options, so B's block inside Advanced
    // precedes A's, although A was passed first.
    EXPECT_EQ(S(group->ToString()),
              "*% grouped\n*OpenGroup: Quality/Quality\n*fr.Translation Quality/Qualité: \"\"\n\n"
              "*OpenSubGroup: Advanced/Advanced\n*fr.Translation Advanced/Avancé: \"\"\n\n" +
                  blockB + "\n*CloseSubGroup: Advanced\n\n" + blockA + "\n*CloseGroup: Quality\n");

    // An empty user text writes no translation lines; an empty sub-group writes nothing.
    Held<IPPDGroup> hollow(IPPDGroup::Create(Q("Hollow"), AQVString(), {}, {}, AQVString()));
    IPPDGroup* outer = doc.document->AddGroup(
        Held<IPPDGroup>(IPPDGroup::Create(Q("Outer"), AQVString(), {}, {hollow.get()}, AQVString())).get(), false);
    // Holding a sub-group is enough for the group to be written, even when that sub-group
    // contributes no text. Hollow has neither options nor sub-groups and gives an empty text.
    EXPECT_EQ(S(outer->ToString()), "*OpenGroup: Outer\n\n*CloseGroup: Outer\n");
    EXPECT_EQ(S(hollow->ToString()), "");

    // FindOption of the document does not look into sub-groups; clones are equal.
    EXPECT_EQ(doc.document->FindOption(Q("B")), general->FindOption(Q("B")));
    // This removes the "General" group, whose B was the one found above. Another B is still held
    // in the Advanced sub-group, and the null answer shows that it is passed over.
    doc.document->RemoveGroup(Q(""));
    EXPECT_EQ(doc.document->FindOption(Q("B")), nullptr);
    Held<IPPDGroup> copy(group->Clone());
    EXPECT_TRUE(copy->IsEqual(group));
    // The clone is equal to the held group and yet belongs to no document, so membership does not
    // count for equality.
    EXPECT_EQ(copy->GetDocument(), nullptr);
}

TEST(Constraint, LinesBothWaysAndEquality)
{
    struct Row {
        char const* o1;
        char const* c1;
        char const* o2;
        char const* c2;
        // Selects the keyword, *NonUIConstraints or *UIConstraints; the rest of the line has the
        // same form.
        bool nonUI;
        char const* comment;
        // Two bare options give a single line. As soon as one side names a choice, a second line
        // with the sides exchanged follows.
        char const* text;
    } const rows[] = {
        {"A", "", "B", "", false, "", "*UIConstraints: *A *B"},
        {"A", "", "B", "c", false, "", "*UIConstraints: *A *B c\n*UIConstraints: *B c *A"},
        {"Duplex", "DuplexNoTumble", "MediaType", "Transparency", false, "why",
         "*% why\n*UIConstraints: *Duplex DuplexNoTumble *MediaType Transparency\n"
         "*UIConstraints: *MediaType Transparency *Duplex DuplexNoTumble"},
        {"CustomPageSize", "True", "InputSlot", "Manual", true, "",
         "*NonUIConstraints: *CustomPageSize True *InputSlot Manual\n"
         "*NonUIConstraints: *InputSlot Manual *CustomPageSize True"},
        {"", "", "B", "", false, "comment", ""},
        {"A", "ccccccccccccccccccccccccccccccccccccccccc", "B", "", false, "", ""},  // 41 characters
        {"A", "cccccccccccccccccccccccccccccccccccccccc", "B", "", false, "",        // 40 characters
         "*UIConstraints: *A cccccccccccccccccccccccccccccccccccccccc *B\n"
         "*UIConstraints: *B *A cccccccccccccccccccccccccccccccccccccccc"},
        // With its "*" an option word of 40 characters is one byte more than
        // libcups reads.
        {"oooooooooooooooooooooooooooooooooooooooo", "", "B", "", false, "", ""},
        {"ooooooooooooooooooooooooooooooooooooooo", "", "B", "", false, "",
         "*UIConstraints: *ooooooooooooooooooooooooooooooooooooooo *B"},
    };
    for (Row const& r : rows) {
        // Create takes both options first and then both choices, while the rows follow the order
        // of the written line, each option with its choice.
        Held<IPPDConstraint> c(IPPDConstraint::Create(Q(r.o1), Q(r.o2), Q(r.c1), Q(r.c2), r.nonUI, Q(r.comment)));
        std::string text;
        // Refused constraints are silent. The capture has to be empty even for the rows whose text
        // is empty, unlike the refusals of options and comments, which print a message.
        EXPECT_EQ(StderrOf([&] { text = S(c->ToString()); }), "");
        EXPECT_EQ(text, r.text);
    }

    Held<IPPD> document(IPPD::Create());
    Held<IPPDConstraint> forward(IPPDConstraint::Create(Q("A"), Q("B"), Q("a"), Q("b"), false, AQVString()));
    Held<IPPDConstraint> reverse(IPPDConstraint::Create(Q("B"), Q("A"), Q("b"), Q("a"), false, AQVString()));
    Held<IPPDConstraint> nonUI(IPPDConstraint::Create(Q("A"), Q("B"), Q("a"), Q("b"), true, AQVString()));
    // The answer is the constraint the document holds. Adding one that says the same with its
    // sides exchanged gives back this pointer and adds nothing.
    IPPDConstraint* held = document->AddConstraint(forward.get(), true);
    EXPECT_EQ(document->AddConstraint(reverse.get(), true), held);
    // The UI flag does count for equality, so this one is added beside the first and the document
    // holds two.
    EXPECT_NE(document->AddConstraint(nonUI.get(), true), held);
    EXPECT_EQ(document->GetConstraints().size(), 2u);
    ConstraintList found;
    // B is the second side of both held constraints; a match on either side is enough.
    document->FindConstraints(Q("B"), Q("b"), found);
    EXPECT_EQ(found.size(), 2u);
    // Removal goes by equality and not by address: reverse itself was never held, but forward's
    // copy equals it. The non-UI constraint stays behind.
    document->RemoveConstraint(reverse.get());  // the equal one goes
    EXPECT_EQ(document->GetConstraints().size(), 1u);
    document->RemoveConstraints(Q("B"));
    EXPECT_TRUE(document->GetConstraints().empty());

    // A read constraint is UI, unless a side is a custom parameter set to True.
    ppd_const_t record{};
    std::strcpy(record.option1, "PageSize");
    std::strcpy(record.choice1, "A4");
    std::strcpy(record.option2, "InputSlot");
    Held<IPPDConstraint> read(IPPDConstraint::Create(&record));
    EXPECT_FALSE(read->IsNonUI());
    // The same record is changed and read again. Here the custom parameter is on the second side,
    // so the test for it cannot stop at option1.
    std::strcpy(record.option2, "CustomPageSize");
    std::strcpy(record.choice2, "True");
    Held<IPPDConstraint> custom(IPPDConstraint::Create(&record));
    EXPECT_TRUE(custom->IsNonUI());
}

// Switches LC_NUMERIC to a locale with a decimal comma, made in a temporary
// folder when the system has none.
class DecimalComma {
public:
    DecimalComma()
    {
        // A null name asks for the current locale without changing it. The answer is copied into a
        // string because a later setlocale call may overwrite the buffer it points to.
        previous_ = std::setlocale(LC_NUMERIC, nullptr);
        for (char const* name : {"de_DE.UTF-8", "fr_FR.UTF-8"}) {
            if (Use(name))
                return;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "ppdtest-locale-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place and so needs a writable buffer. When a system
        // locale was found above, this point is not reached and folder_ stays empty, which the
        // destructor checks before it removes anything.
        folder_ = mkdtemp(pattern.data());
        // The unnamed stream is closed at the end of this statement, so the definition is complete
        // on disk before localedef reads it.
        std::ofstream(folder_ / "comma.def") << "LC_CTYPE\ncopy \"POSIX\"\nEND LC_CTYPE\nLC_NUMERIC\n"
                                                "decimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\n"
                                                "END LC_NUMERIC\n";
        // The definition covers two categories only; -c makes localedef write the locale in spite
        // of the warnings about the others.
        std::string command = "localedef -c -i " + (folder_ / "comma.def").string() + " -f UTF-8 " +
            (folder_ / "xx_XX.UTF-8").string() + " >/dev/null 2>&1";
        // -1 means that the command could not be started. If localedef itself is missing or fails,
        // the shell still returns a status, and the Use call below then leaves active false.
        if (std::system(command.c_str()) == -1)
            return;
        // glibc looks for locales in the folder LOCPATH names, so this has to come before
        // setlocale is asked for the new name.
        setenv("LOCPATH", folder_.c_str(), 1);
        Use("xx_XX.UTF-8");
    }
    ~DecimalComma()
    {
        // The process goes back to its former locale before the folder holding the temporary one
        // is deleted.
        std::setlocale(LC_NUMERIC, previous_.c_str());
        unsetenv("LOCPATH");
        if (!folder_.empty())
            std::filesystem::remove_all(folder_);
    }
    // Stays false when no such locale could be selected; the test then skips itself.
    bool active = false;

private:
    bool Use(char const* name)
    {
        // The name alone proves little, so the decimal point in force is checked as well. The
        // order matters: localeconv describes the new locale only after setlocale has succeeded.
        active = std::setlocale(LC_NUMERIC, name) != nullptr && std::strcmp(localeconv()->decimal_point, ",") == 0;
        return active;
    }
    std::string previous_;
    std::filesystem::path folder_;
};

TEST(PaperSize, LinesNumbersAndEquality)
{
    Doc doc("English", "fr de");
    // Both structures give the vertical number before the horizontal one, while the PPD lines do
    // the reverse. The paper's 841.8898 and 595.2756 become "595.28 841.89", and the area {36, 18,
    // 805.89, 577.28} becomes "18.00 36.00 577.28 805.89".
    PPDPaperRect a4Paper{0, 0, 841.8898, 595.2756};
    PPDImageableArea a4Area{36, 18, 805.89, 577.28};
    IPPDPaperSize* a4 = doc.document->AddPaperSize(
        Held<IPPDPaperSize>(IPPDPaperSize::Create(Q("A4"), AQVString(), a4Paper, a4Area, AQVString())).get(), false);
    std::string const area = "*ImageableArea A4/A4: \"18.00 36.00 577.28 805.89\"\n"
                             "*fr.ImageableArea A4/A4: \"\"\n*de.ImageableArea A4/A4: \"\"";
    EXPECT_EQ(S(a4->ToString()), area);
    // One size object writes one of its two lines at a time. A new one writes ImageableArea, and
    // SetKind switches the keyword together with the numbers that belong to it.
    a4->SetKind(Q("PaperDimension"));
    EXPECT_EQ(S(a4->ToString()),
              "*PaperDimension A4/A4: \"595.28 841.89\"\n"
              "*fr.PaperDimension A4/A4: \"\"\n*de.PaperDimension A4/A4: \"\"");
    // The user text is translated; without one, the name.
    IPPDPaperSize* letter = doc.document->AddPaperSize(
        Held<IPPDPaperSize>(
            IPPDPaperSize::Create(Q("Letter"), Q("US Letter"), {0, 0, 792, 612}, {36, 18, 756, 594}, Q("note")))
            .get(),
        false);
    EXPECT_EQ(S(letter->ToString()),
              "*% note\n*ImageableArea Letter/US Letter: \"18.00 36.00 594.00 756.00\"\n"
              "*fr.ImageableArea Letter/Lettre US: \"\"\n*de.ImageableArea Letter/US-Brief: \"\"");

    struct Row {
        char const* name;
        char const* kind;
    } const invalid[] = {{"", "ImageableArea"}, {"A5", "Paper"}, {"A5", "imageablearea"}};
    for (Row const& r : invalid) {
        Held<IPPDPaperSize> size(IPPDPaperSize::Create(Q(r.name), AQVString(), a4Paper, a4Area, AQVString()));
        // The kind has to be one of the two keywords in exact case. An unknown one is not refused
        // here but makes ToString answer an empty text, as an empty name does.
        size->SetKind(Q(r.kind));
        EXPECT_EQ(S(size->ToString()), "");
    }

    Held<IPPDPaperSize> base(IPPDPaperSize::Create(Q("A4"), AQVString(), a4Paper, a4Area, AQVString()));
    Held<IPPDPaperSize> near(
        IPPDPaperSize::Create(Q("A4"), AQVString(), a4Paper, {36.00005, 18, 805.89, 577.28}, AQVString()));
    Held<IPPDPaperSize> far(
        IPPDPaperSize::Create(Q("A4"), AQVString(), a4Paper, {36.0002, 18, 805.89, 577.28}, AQVString()));
    // Coordinates are compared with a tolerance: a difference of 0.00005 passes and one of 0.0002
    // does not. All three sizes would print 36.00, so comparing the texts could not tell them
    // apart.
    EXPECT_TRUE(base->IsEqual(near.get()));
    EXPECT_FALSE(base->IsEqual(far.get()));

    // From a libcups size: width and length, and left, bottom, right, top.
    ppd_size_t record{};
    std::strcpy(record.name, "B5");
    record.width = 498.9;
    record.length = 708.66;
    record.left = 10;
    record.bottom = 20;
    // The right and top values are positions measured from the lower left corner, not margins:
    // 498.9 less a margin of 10 gives 488.9, and 708.66 less 20 gives 688.66.
    record.right = 488.9;
    record.top = 688.66;
    Held<IPPDPaperSize> read(IPPDPaperSize::Create(&record));
    EXPECT_EQ(S(read->ToString()), "*ImageableArea B5/B5: \"10.00 20.00 488.90 688.66\"");
    read->SetKind(Q("PaperDimension"));
    EXPECT_EQ(S(read->ToString()), "*PaperDimension B5/B5: \"498.90 708.66\"");

    // A held name is replaced and the new one goes last.
    doc.document->AddPaperSize(base.get(), true);
    ASSERT_EQ(doc.document->GetPaperSizes().size(), 2u);
    EXPECT_EQ(S(doc.document->GetPaperSizes()[1]->GetName()), "A4");
}

TEST(PaperSize, NumbersWithAPointUnderADecimalCommaLocale)
{
    Held<IPPDPaperSize> a4(
        IPPDPaperSize::Create(Q("A4"), Q("A4"), {0, 0, 841.8898, 595.2756}, {36, 18, 805.89, 577.28}, AQVString()));
    // The size was made before the switch, so what is tested is the writing. The destructor
    // restores the locale on every way out of the test, the skip included.
    DecimalComma comma;
    if (!comma.active)
        GTEST_SKIP() << "no locale with a decimal comma could be made";
    char formatted[16];
    // Shows that the switch has taken effect, as printf now writes a comma. Without this check the
    // expectations below could pass under an unchanged locale and prove nothing.
    std::snprintf(formatted, sizeof formatted, "%.2f", 1.5);
    EXPECT_STREQ(formatted, "1,50");
    EXPECT_EQ(S(a4->ToString()), "*ImageableArea A4/A4: \"18.00 36.00 577.28 805.89\"");
    a4->SetKind(Q("PaperDimension"));
    EXPECT_EQ(S(a4->ToString()), "*PaperDimension A4/A4: \"595.28 841.89\"");
}

}  // namespace

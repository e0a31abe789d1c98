/*
 * Checks the conversion rules of ASettingsContainerBase, which turns the items of a key-value
 * store into setting values and back. Each test builds settings in a Model, puts items in an
 * Options dictionary and opens a DictContainer over it. It then either goes through the handler
 * tables (GetSettingValue, SetSettingValue, ContainsSetting) or calls one Read converter directly.
 * Values read come back as references the test owns, so they go through Take, which releases them
 * and gives the code name to compare. The container only borrows the dictionary, so the Options
 * has to be declared before the container and outlive it.
 */
#include "ContainerModel.h"

#include <printerdb/ASettingsContainerBase.h>

#include <jobsettings/AColorSyncProfile.h>
#include <trvutils/ICupsIccProfileSpecifier.h>

#include <gtest/gtest.h>

namespace {

using namespace containers_test;

// A base container over a CF dictionary; the duplex mode is the test's.
class DictContainer : public ASettingsContainerBase {
public:
    // Registering fills the handler tables, among them the "*" entry that serves settings without
    // an entry of their own. The first test relies on it, as it adds no handler itself.
    explicit DictContainer(CFMutableDictionaryRef dictionary) : dictionary_(dictionary) { RegisterHandlers(); }
    // Runs while the DictContainer part still exists. The fallback test has already called
    // UnregisterHandlers by then, so a second call on the same object must be harmless.
    ~DictContainer() override { UnregisterHandlers(); }

    // Follows the CF Get rule: the caller gets a borrowed reference and must not release it. A
    // null key answers null just like an absent item.
    CFTypeRef GetValue(CFStringRef key) const override
    {
        return key != nullptr ? CFDictionaryGetValue(dictionary_, key) : nullptr;
    }
    // Adds the item or replaces the one under that key. Null is refused here because the
    // dictionary's CF type callbacks would try to retain it.
    bool SetValue(CFStringRef key, CFTypeRef value) override
    {
        if (key == nullptr || value == nullptr) {
            return false;
        }
        CFDictionarySetValue(dictionary_, key, value);
        return true;
    }
    // CFDictionaryRemoveValue silently does nothing for a missing key, so the item is looked up
    // first to let the caller know that nothing was removed.
    bool RemoveValue(CFStringRef key) override
    {
        if (key == nullptr || CFDictionaryGetValue(dictionary_, key) == nullptr) {
            return false;
        }
        CFDictionaryRemoveValue(dictionary_, key);
        return true;
    }
    // Any mode but 0 is passed on unchecked, even -1 or 5, so that the converters' handling of
    // unknown modes can be tested. With 0 the base class answers.
    bool GetDuplexMode(int& mode) const override
    {
        if (duplexMode == 0) {
            return ASettingsContainerBase::GetDuplexMode(mode);
        }
        mode = duplexMode;
        return true;
    }

    int duplexMode = 0;  // 0: no duplex information

private:
    // Borrowed from the test's Options and neither retained nor released here.
    CFMutableDictionaryRef dictionary_;
};

using Container = ASharedObject<DictContainer>;

// Holds the one reference that Create returns and gives it back at the end of the scope, also when
// an ASSERT leaves the test early.
struct ContainerOwner {
    explicit ContainerOwner(Options const& options) : container(Container::Create(options.Get())) {}
    ~ContainerOwner() { container->Release(); }
    Container* operator->() const { return container; }
    Container* container;
};

trv::AQVString Q(char const* text)
{
    return trv::AQVString(text);
}

// No handler is added for QVPrintQuality, so every call here is served by the "*" entry, which
// uses the setting's code name as the key.
TEST(ContainerBase, StarEntryReadsWritesAndTestsUnderTheCodeName)
{
    Model model;
    trv::ISetting* quality = model.Strings("QVPrintQuality", {"normal", "best", "draft"});
    Options options;
    options.Text("QVPrintQuality", "best");
    ContainerOwner container(options);

    EXPECT_TRUE(container->ContainsSetting(*quality));
    EXPECT_EQ(Take(container->GetSettingValue(*quality)), "best");

    // The false makes the pointer take over the reference StringValue returns instead of adding
    // one.
    Ptr<trv::ISettingValue> draft(StringValue("draft"), false);
    EXPECT_TRUE(container->SetSettingValue(*quality, draft.Get()));
    EXPECT_EQ(options.TextOf("QVPrintQuality"), "draft");
    // Writing null removes the item, so the setting is absent afterwards.
    EXPECT_TRUE(container->SetSettingValue(*quality, nullptr));
    EXPECT_FALSE(options.Has("QVPrintQuality"));
    EXPECT_FALSE(container->ContainsSetting(*quality));

    // A text that names no value, and an item that is not a text, give no value.
    options.Text("QVPrintQuality", "photo");
    EXPECT_EQ(Take(container->GetSettingValue(*quality)), "");
    options.Number("QVPrintQuality", 3);
    // Presence asks only whether the key exists, so an item of the wrong type is present and still
    // has no value. The next check compares the pointer itself, because Take would hide the
    // difference between null and an empty name.
    EXPECT_TRUE(container->ContainsSetting(*quality));
    EXPECT_EQ(container->GetSettingValue(*quality), nullptr);
    EXPECT_FALSE(container->Contains(nullptr));
}

// The two keys hold different bins, so the value read tells which key was used: "lower" comes from
// OutputBin and "upper" from QVOutputBin.
TEST(ContainerBase, HandlerTablesKeepTheFirstEntryAndFallBackToStar)
{
    Model model;
    trv::ISetting* bin = model.Strings("QVOutputBin", {"upper", "lower"});
    Options options;
    options.Text("OutputBin", "lower").Text("QVOutputBin", "upper");
    ContainerOwner container(options);

    EXPECT_TRUE(container->AddKeyHandlers(Q("QVOutputBin"), Q("OutputBin")));
    // The second registration is refused and must not replace the first, so the read below still
    // goes to OutputBin.
    EXPECT_FALSE(container->AddKeyHandlers(Q("QVOutputBin"), Q("QVOutputBin")));
    EXPECT_EQ(Take(container->GetSettingValue(*bin)), "lower");

    // Once the entry is gone the second removal finds nothing, and reads fall back to "*" and so
    // to the setting's own code name.
    EXPECT_TRUE(container->RemoveHandlers(Q("QVOutputBin")));
    EXPECT_FALSE(container->RemoveHandlers(Q("QVOutputBin")));
    EXPECT_EQ(Take(container->GetSettingValue(*bin)), "upper");

    // Without "*" a setting without an entry is absent, has no value and its
    // writes count as done.
    container->UnregisterHandlers();
    Ptr<trv::ISettingValue> lower(StringValue("lower"), false);
    EXPECT_FALSE(container->ContainsSetting(*bin));
    EXPECT_EQ(container->GetSettingValue(*bin), nullptr);
    EXPECT_TRUE(container->SetSettingValue(*bin, lower.Get()));
    EXPECT_EQ(options.TextOf("QVOutputBin"), "upper");

    // A partial registration answers false but keeps what it could insert.
    EXPECT_TRUE(container->AddGetter(Q("QVOutputBin"), [](trv::ISetting const&) { return nullptr; }));
    // The getter's place is taken, which makes the answer false, but the presence test for
    // OutputBin is still inserted. That is why the setting is now present while the old getter
    // goes on answering null.
    EXPECT_FALSE(container->AddKeyHandlers(Q("QVOutputBin"), Q("OutputBin")));
    EXPECT_TRUE(container->ContainsSetting(*bin));
    EXPECT_EQ(container->GetSettingValue(*bin), nullptr);
}

// An exception from a handler must not leave the container: reads answer null, while presence
// tests and writes answer false.
TEST(ContainerBase, HandlersThatRaiseAnswerLikeMissingItems)
{
    Model model;
    trv::ISetting* bin = model.Strings("QVOutputBin", {"upper"});
    Options options;
    ContainerOwner container(options);
    // The return type is spelled out because a body that only throws would be deduced as void.
    auto raise = [](trv::ISetting const&) -> bool { throw std::runtime_error("broken"); };
    // The registered "*" entry has to go first, since adding handlers keeps an existing entry and
    // the raising ones would never be called.
    container->RemoveHandlers(Q("*"));
    container->AddHandlers(
        Q("*"), [](trv::ISetting const&) -> trv::ISettingValue* { throw std::runtime_error("broken"); },
        [](trv::ISetting const&, trv::ISettingValue const*) -> bool { throw std::runtime_error("broken"); }, raise);
    EXPECT_FALSE(container->ContainsSetting(*bin));
    EXPECT_EQ(container->GetSettingValue(*bin), nullptr);
    EXPECT_FALSE(container->SetSettingValue(*bin, nullptr));
}

// The dictionary stays empty, so both answers can come only from the duplex mode.
TEST(ContainerBase, DuplexAndTumbleConvertersFollowTheDuplexMode)
{
    struct Case {
        int mode;
        char const* tumble;
        char const* duplex;
    };
    // Modes 2 and 3 are the duplex ones, and the tumble setting also tells 3 from 2 and 4 from 1.
    // Values outside 1 to 4 count as plain simplex, while 0, no information, gives no value at
    // all.
    Case const cases[] = {
        {0, "", ""},
        {1, "simplex", "false"},
        {2, "duplex", "true"},
        {3, "duplex-tumble", "true"},
        {4, "simplex-tumble", "false"},
        {5, "simplex", "false"},
        {-1, "simplex", "false"},
    };
    Model model;
    trv::ISetting* tumble = model.Strings("QVTumbleMode", {"simplex", "duplex", "duplex-tumble", "simplex-tumble"});
    trv::ISetting* duplex = model.Boolean("QVDuplex");
    Options options;
    ContainerOwner container(options);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.mode);
        // The same container serves all cases, so the converters have to ask for the mode on each
        // read and must not remember it.
        container->duplexMode = c.mode;
        EXPECT_EQ(Take(container->ReadDuplexTumbleValue(*tumble, Q("QVTumbleMode"))), c.tumble);
        EXPECT_EQ(Take(container->ReadDuplexValue(*duplex, Q("QVDuplex"))), c.duplex);
    }
}

// Reading the tumble mode has a side effect: it raises the setting's weight to 10000 when the
// system does the duplexing.
TEST(ContainerBase, TumbleModeWeightFollowsSystemDuplexing)
{
    struct Case {
        char const* system;
        char const* systemDuplexing;  // null: absent
        bool number;
        // 0 means that the read leaves the weight as it was.
        unsigned long weight;
    };
    // A text in QVSystemDuplexing decides before the version does, and only the exact "true"
    // counts: "true" raises the weight on 10.5.8, "TRUE" does not on 10.6.8. Without a text, and a
    // number counts as none, the version decides: 10.6.0 raises it, 10.5.15 does not.
    Case const cases[] = {
        {"10.6.0", nullptr, false, 10000}, {"10.5.15", nullptr, false, 0}, {"10.5.8", "true", false, 10000},
        {"10.6.8", "TRUE", false, 0},      {"10.6.8", "false", false, 0},  {"10.6.8", nullptr, true, 10000},
        {"10.5.8", nullptr, true, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.system) + " " + (c.systemDuplexing ? c.systemDuplexing : "-"));
        SystemVersionScope version(c.system);
        // A new model for each case, because a weight raised by one case would stay on the setting
        // and become the starting weight of the next.
        Model model;
        trv::ISetting* tumble = model.Strings("QVTumbleMode", {"simplex", "duplex"});
        unsigned long const before = tumble->GetWeight();
        Options options;
        if (c.systemDuplexing != nullptr) {
            options.Text("QVSystemDuplexing", c.systemDuplexing);
        } else if (c.number) {
            options.Number("QVSystemDuplexing", 1);
        }
        ContainerOwner container(options);
        container->duplexMode = 2;
        // This read is what changes the weight, so it must come before the weight is checked. The
        // value itself is the same in all cases.
        EXPECT_EQ(Take(container->ReadDuplexTumbleValue(*tumble, Q("QVTumbleMode"))), "duplex");
        EXPECT_EQ(tumble->GetWeight(), c.weight != 0 ? c.weight : before);
    }
}

// Unlike most converters this one has a value for missing information, AP_Unsupported, so it never
// answers null in these cases.
TEST(ContainerBase, ColorMatchingMapsTheContainerText)
{
    struct Case {
        char const* item;  // null: absent
        char const* value;
    };
    // Only the ColorSync text is renamed on the way, from AP_ColorSyncColorMatching to
    // AP_ColorSyncMatching. The comparison is exact, so the lower-case vendor text is not
    // recognized.
    Case const cases[] = {
        {"AP_ColorSyncColorMatching", "AP_ColorSyncMatching"},
        {"AP_VendorColorMatching", "AP_VendorColorMatching"},
        {"AP_ApplicationColorMatching", "AP_ApplicationColorMatching"},
        {"ap_vendorcolormatching", "AP_Unsupported"},
        {"", "AP_Unsupported"},
        {nullptr, "AP_Unsupported"},
    };
    Model model;
    trv::ISetting* matching = model.Strings(
        "QV_AP_ColorMatching",
        {"AP_Unsupported", "AP_ColorSyncMatching", "AP_VendorColorMatching", "AP_ApplicationColorMatching"});
    for (Case const& c : cases) {
        SCOPED_TRACE(c.item != nullptr ? c.item : "(absent)");
        Options options;
        if (c.item != nullptr) {
            options.Text("AP_ColorMatchingMode", c.item);
        }
        ContainerOwner container(options);
        EXPECT_EQ(Take(container->ReadColorMatchingValue(*matching, Q("AP_ColorMatchingMode"))), c.value);
    }
    // An item that is a number is treated like an absent one.
    Options number;
    number.Number("AP_ColorMatchingMode", 2);
    ContainerOwner container(number);
    EXPECT_EQ(Take(container->ReadColorMatchingValue(*matching, Q("AP_ColorMatchingMode"))), "AP_Unsupported");
}

TEST(ContainerBase, MediaTypeReadsCustomMediaTypeForCustom)
{
    struct Case {
        char const* mediaType;
        char const* customMediaType;
        char const* value;
    };
    // CustomMediaType is read only when MediaType says "custom": custom with matte gives "matte",
    // but matte without a MediaType gives nothing. A name the setting does not list, such as
    // "vellum", gives no value either.
    Case const cases[] = {
        {"glossy", nullptr, "glossy"}, {"custom", "matte", "matte"}, {"custom", nullptr, ""},
        {"vellum", nullptr, ""},       {nullptr, "matte", ""},
    };
    Model model;
    trv::ISetting* type = model.Strings("QVPaperType", {"plain", "glossy", "matte"});
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.mediaType ? c.mediaType : "-") + "/" +
                     (c.customMediaType ? c.customMediaType : "-"));
        Options options;
        if (c.mediaType != nullptr) {
            options.Text("MediaType", c.mediaType);
        }
        if (c.customMediaType != nullptr) {
            options.Text("CustomMediaType", c.customMediaType);
        }
        ContainerOwner container(options);
        EXPECT_EQ(Take(container->ReadMediaTypeValue(*type, Q("MediaType"))), c.value);
    }
}

TEST(ContainerBase, MirrorFollowsSystemVersionWhenMirrorIsPresent)
{
    struct Case {
        char const* system;
        bool mirrorKey;
        char const* flip;  // the "QVMirrorFlip" item
        char const* value;
    };
    // With a "mirror" item the version alone decides and QVMirrorFlip is ignored: 10.4.11 gives
    // "true" although the flip says "false", and 10.5.0 gives "false" although it says "true".
    // Without it the flip item is read on either system.
    Case const cases[] = {
        {"10.4.11", true, "false", "true"},   {"10.5.0", true, "true", "false"}, {"10.6.8", true, nullptr, "false"},
        {"10.4.11", false, "false", "false"}, {"10.6.8", false, "true", "true"}, {"10.6.8", false, nullptr, ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.system);
        SystemVersionScope version(c.system);
        Model model;
        trv::ISetting* mirror = model.Boolean("QVMirrorFlip");
        Options options;
        if (c.mirrorKey) {
            // Only the presence of the key matters. With this same text the result is "true" on
            // 10.4.11 and "false" on 10.5.0.
            options.Text("mirror", "no");
        }
        if (c.flip != nullptr) {
            options.Text("QVMirrorFlip", c.flip);
        }
        ContainerOwner container(options);
        EXPECT_EQ(Take(container->ReadMirrorValue(*mirror, Q("QVMirrorFlip"))), c.value);
    }
}

// The caller owns the reference returned; Model::Add takes it over.
trv::ISettingValue* Profile(char const* codeName, long long id)
{
    trv::ADictionary attributes = Attributes(codeName);
    // Narrowed to int, so an id has to fit one. The ones used here run from 1 to 99.
    attributes.SetData(Q("ID"), static_cast<int>(id));
    return trv::SettingValueFactory::CreateColorSyncProfileWithAttributes(attributes);
}

// Asks the library for the text that stands for a profile id, so the test does not repeat the
// format. The factory function passed in chooses between the V1 and V2 forms.
std::string Qualifier(trv::ICupsIccProfileSpecifierFactory* (*make)(), long long id)
{
    Ptr<trv::ICupsIccProfileSpecifierFactory> factory(make(), false);
    Ptr<trv::ICupsIccProfileSpecifier> specifier(factory->CreateSpecifier(id), false);
    return Text(specifier->GetQualifier());
}

TEST(ContainerBase, ColorProfileFollowsTheProfileKeys)
{
    // The two ids belong to different profiles, 12 to profile-c and 13 to profile-d, so the result
    // shows which key won. Both strings must outlive the cases, which keep pointers into them.
    std::string const v2 = Qualifier(&trv::ICupsIccProfileSpecifierFactory::CreateFactoryV2, 12);
    std::string const v1 = Qualifier(&trv::ICupsIccProfileSpecifierFactory::CreateFactoryV1, 13);
    struct Case {
        char const* name;
        char const* profile;  // "QVColorSyncProfile"
        char const* id2;
        char const* id1;
        char const* value;
    };
    // A custom profile is kept whatever the ids say. Otherwise the V2 id goes first, "none" in any
    // mix of case skips it, and then the V1 id is tried. An id that matches no profile gives the
    // setting's default: profile-b with "zzzzzz" becomes profile-a.
    Case const cases[] = {
        {"no item", nullptr, nullptr, nullptr, ""},
        {"no profile key", "profile-b", nullptr, nullptr, "profile-b"},
        {"custom stays", "custom-profile", v2.c_str(), nullptr, "custom-profile"},
        {"v2 id", "profile-a", v2.c_str(), v1.c_str(), "profile-c"},
        {"v2 none skipped", "profile-a", "nOnE", v1.c_str(), "profile-d"},
        {"v1 id", "profile-a", nullptr, v1.c_str(), "profile-d"},
        {"empty v2 then v1", "profile-a", "", v1.c_str(), "profile-d"},
        {"unknown id gives default", "profile-b", nullptr, "zzzzzz", "profile-a"},
        {"empty text gives value read", "profile-b", "", nullptr, "profile-b"},
    };
    Model model;
    // The first profile is the default, which the unknown id case expects to get back.
    trv::ISetting* profile = model.Add("QVColorSyncProfile", "AColorSyncProfile",
                                       {Profile("profile-a", 1), Profile("profile-b", 2), Profile("profile-c", 12),
                                        Profile("profile-d", 13), Profile("custom-profile", 99)});
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Options options;
        if (c.profile != nullptr) {
            options.Text("QVColorSyncProfile", c.profile);
        }
        if (c.id2 != nullptr) {
            options.Text("TRVICCProfileId2", c.id2);
        }
        if (c.id1 != nullptr) {
            options.Text("QVICCProfileId", c.id1);
        }
        ContainerOwner container(options);
        EXPECT_EQ(Take(container->ReadColorProfileValue(*profile, Q("QVColorSyncProfile"))), c.value);
    }
}

}  // namespace

// The disc printer's job settings through the older fronts: valid values,
// enabled states, defaults, and the job-template round trip.
#include <legacyutility/AJobSettings.h>
#include <legacyutility/AJobSettingsContainerCache.h>
#include <legacyutility/SettingCodeNames.h>

#include <printerdb/AJobSettingsParser.h>
#include <printerdb/IAttributeMgr.h>
#include <printerinfo/IPrinterInformation.h>

#include <jobsettings/SettingsEnumerators.h>
#include <testsupport/TestDatabase.h>
#include <trvutils/SystemVersion.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

using namespace classic;

namespace {

std::string Text(AQVString const& text)
{
    return text.GetUTF8String();
}

// Gives each test the disc printer's database and printer information, from which Make builds
// independent settings objects. Snapshot turns such an object into a plain map, so whole states
// can be compared with one equality.
class DiscJobSettings : public testing::Test {
protected:
    void SetUp() override
    {
        trvutils::SetSystemVersion(AQVString("10.6.8"));
        manager_ = testsupport::LoadSourceDatabase("data/Platterline.bundle/Contents/Resources/XMLData");
        info_.Reset(IPrinterInformation::Create(AQVString("Varnholt_Quenby"), manager_.Get()), false);
        // A fatal failure in SetUp keeps the test body from running, so Make can dereference both
        // pointers without testing them.
        ASSERT_TRUE(info_);
    }

    std::unique_ptr<AJobSettings> Make()
    {
        AJobSettingsParser parser;
        auto settings = std::make_unique<AJobSettings>(parser.CreateJobSettings(*info_, *manager_));
        // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that answers a pointer.
        EXPECT_TRUE(settings->MakeValid(true, false));
        return settings;
    }

    // Every setting's current value by code name.
    static std::map<std::string, std::string> Snapshot(AJobSettings& settings)
    {
        std::map<std::string, std::string> values;
        ASharedObjectPtr<trvutils::ISettingsEnumerator> all(settings.GetEngineSettings()->CreateSettingsEnumerator(),
                                                            false);
        while (trvutils::ISetting* setting = all->Next()) {
            trvutils::ISettingValue* value = setting->GetValue();
            // A setting without a value still gets an entry, "-". Gaining or losing a value
            // therefore shows up as a difference, and a lookup by name finds the setting.
            values[Text(setting->GetCodeName())] = value != nullptr ? Text(value->GetCodeName()) : "-";
        }
        return values;
    }

    // Declared before info_, so it is destroyed after the printer information that was created
    // from it.
    ASharedObjectPtr<IAttributeMgr> manager_;
    ASharedObjectPtr<IPrinterInformation> info_;
};

TEST_F(DiscJobSettings, ValidValuesInReferenceOrderWithStateAndDefault)
{
    auto settings = Make();
    struct Row {
        // An index into kSettingCodeNames, also printed when a check in the loop fails.
        std::size_t code;
        std::vector<std::string> valid;
        std::string def;
        std::uint32_t state;
    } const rows[] = {
        {kSettingPaperType,
         {"disc-matte", "disc-glossy", "disc-water-resistant"},
         "disc-matte",
         kSettingMutableEnabled},
        {kSettingPaperInfo, {"cd-dvd-120", "cd-dvd-80"}, "cd-dvd-120", kSettingMutableEnabled},
        {kSettingPaperSource, {"disc-tray"}, "disc-tray", kSettingMutableEnabled},
        {kSettingPrintQuality, {"normal", "best"}, "normal", kSettingMutableEnabled},
        {kSettingColorMode, {"tintevar", "grayscale"}, "tintevar", kSettingMutableEnabled},
    };
    for (Row const& row : rows) {
        ASetting* setting = settings->SettingFromCodeName(AQVString(kSettingCodeNames[row.code]));
        ASSERT_NE(setting, nullptr) << row.code;
        // The map is ordered by reference number, so walking it gives the values in reference
        // order and no sorting is needed before the comparison with the row.
        std::map<std::uint32_t, ASettingValue> const valid = setting->GetAllValidValues();
        std::vector<std::string> names;
        std::uint32_t last = 0;
        for (auto const& [ref, value] : valid) {
            // Starting last at 0 makes the first round also require that no reference number is 0.
            EXPECT_GT(ref, last);
            last = ref;
            names.push_back(Text(ToCodeString(value)));
        }
        EXPECT_EQ(names, row.valid) << row.code;
        EXPECT_EQ(Text(ToCodeString(setting->GetDefaultValue())), row.def);
        EXPECT_EQ(setting->GetEnabledState(), row.state);
    }
    // Typed as the older code casts them.
    ASetting* paper = settings->SettingFromCodeName(AQVString(kSettingCodeNames[kSettingPhysicalPaperSize]));
    ASSERT_NE(paper, nullptr);
    ASettingValue const held = paper->GetValue();  // the cast answers a reference into it
    APaperSizeUnique const& size = variant_cast<APaperSizeUnique>(held);
    EXPECT_EQ(Text(size.GetCodeName()), "cd-dvd-120");
    // The expected edge is 11339 * 72 / 2400 = 340.17, compared with a tolerance because it is a
    // floating-point figure.
    EXPECT_NEAR(size.GetPaperRect().right, 11339 * 72.0 / 2400, 0.01);
    ASetting* quality = settings->SettingFromCodeName(AQVString(kSettingCodeNames[kSettingPrintQuality]));
    // No named copy is needed here: the temporary from GetValue lives to the end of the full
    // expression, and the identifier is read within it.
    EXPECT_EQ(variant_cast<AEnumeratedValueType<PrintQualityMode>>(quality->GetValue()).GetIdentifier(), 0);
    // An unknown code name gives null, not an exception.
    EXPECT_EQ(settings->SettingFromCodeName(AQVString("NoSuchSetting")), nullptr);
}

TEST_F(DiscJobSettings, GenerateXMLReadGivesEqualSettings)
{
    auto settings = Make();
    ASetting* type = settings->SettingFromCodeName(AQVString(kSettingCodeNames[kSettingPaperType]));
    // The last map entry has the highest reference number, here the third of the three paper
    // types, so the setting moves away from its default "disc-matte".
    type->SetValue(type->GetAllValidValues().rbegin()->second, true, false);  // water-resistant
    ASetting* size = settings->SettingFromCodeName(AQVString(kSettingCodeNames[kSettingPaperInfo]));
    size->SetValue(size->GetAllValidValues().rbegin()->second, true, false);  // 80 mm
    ASSERT_TRUE(settings->MakeValid(true, false));
    auto const before = Snapshot(*settings);
    // Shows that MakeValid kept the chosen paper type. If it had been put back to the default, the
    // round trip would prove little.
    ASSERT_EQ(before.at("QVPaperType"), "disc-water-resistant");

    ATamselTemplate made;
    made.Create();
    settings->GenerateJobTemplate(made);
    TRVCFOwner<CFDataRef> xml(made.GetXML());
    ASSERT_TRUE(xml.get() != nullptr);

    auto fresh = Make();
    // The fresh settings must differ first. Otherwise the last comparison would succeed even if
    // ReadJobTemplate did nothing.
    ASSERT_NE(Snapshot(*fresh), before);
    ATamselTemplate read;
    read.ReadXML(xml.get());
    fresh->ReadJobTemplate(read);
    EXPECT_EQ(Snapshot(*fresh), before);
}

// Sets the same value once with the second argument of SetValue false and once with it true, and
// compares what else moved.
TEST_F(DiscJobSettings, SetValueWithoutHeuristicsChangesExactlyOneSetting)
{
    auto settings = Make();
    auto const before = Snapshot(*settings);
    ASetting* type = settings->SettingFromCodeName(AQVString(kSettingCodeNames[kSettingPaperType]));
    ASettingValue glossy;
    // The value is found by its code name and not by a reference number. If no entry matches,
    // glossy stays empty and the assertion below stops the test.
    for (auto const& [ref, value] : type->GetAllValidValues())
        if (Text(ToCodeString(value)) == "disc-glossy")
            glossy = value;
    ASSERT_FALSE(glossy.empty());

    type->SetValue(glossy, false, true);
    auto const after = Snapshot(*settings);
    int changed = 0;
    for (auto const& [name, value] : after)
        changed += before.at(name) != value ? 1 : 0;
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(after.at("QVPaperType"), "disc-glossy");

    // With the heuristics the quality follows the glossy media's default.
    auto other = Make();
    // The value was taken from the first settings object and is given to another one. There the
    // print quality moves from its default "normal" to "best".
    other->SettingFromCodeName(AQVString(kSettingCodeNames[kSettingPaperType]))->SetValue(glossy, true, true);
    EXPECT_EQ(Snapshot(*other).at("QVPrintQuality"), "best");
}

TEST_F(DiscJobSettings, TheCacheGoesThroughAGzipArchiveAndBack)
{
    auto settings = Make();
    ASetting* type = settings->SettingFromCodeName(AQVString(kSettingCodeNames[kSettingPaperType]));
    type->SetValue(type->GetAllValidValues().rbegin()->second, true, false);
    ASSERT_TRUE(settings->MakeValid(true, false));
    std::filesystem::path const file = std::filesystem::temp_directory_path() / "legacy-cache-test.jtz.gz";
    // The containers are stacked: the cache writes into the archive, which compresses into the
    // plain file. Reading through plain therefore shows the packed bytes, and reading through
    // archive the unpacked ones.
    AURLDataContainer plain(trvutils::AUrl(AQVString(file.c_str()), 0, 0));
    AArchiveDataContainer archive(plain);
    AJobSettingsContainerCache(archive).Save(*settings);
    TRVCFOwner<CFDataRef> const bytes(plain.CopyData());
    // Fatal, because the next two lines read bytes 0 and 1.
    ASSERT_GT(CFDataGetLength(bytes.get()), 2);
    EXPECT_EQ(CFDataGetBytePtr(bytes.get())[0], 0x1f);  // gzip
    EXPECT_EQ(CFDataGetBytePtr(bytes.get())[1], 0x8b);

    // Starts from a bare engine object and not from Make, so what the comparison finds was brought
    // in by Load.
    AJobSettings loaded(trvutils::IJobSettings::Create());
    AJobSettingsContainerCache(archive).Load(loaded);
    EXPECT_EQ(Snapshot(loaded), Snapshot(*settings));

    // Not gzip, cut short, or more than the limit once inflated: refused.
    std::string const packed(reinterpret_cast<char const*>(CFDataGetBytePtr(bytes.get())),
                             static_cast<std::size_t>(CFDataGetLength(bytes.get())));
    // One byte over the limit. A run of zeros packs very tightly, so the file is small and only
    // the inflated size is too large.
    std::vector<unsigned char> huge(kMaxDataContainerSize + 1, 0);
    AQVString const scratch((file.string() + ".big").c_str());
    AURLDataContainer bigFile{trvutils::AUrl(scratch, 0, 0)};
    // The temporary owner keeps the data alive until WriteData has returned.
    AArchiveDataContainer(bigFile).WriteData(
        TRVCFOwner<CFDataRef>(CFDataCreate(nullptr, huge.data(), static_cast<CFIndex>(huge.size()))).get());
    std::ifstream bigIn(file.string() + ".big", std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::string const bomb((std::istreambuf_iterator<char>(bigIn)), std::istreambuf_iterator<char>());
    // The first text has no gzip header, the half archive has a good header but ends early, and
    // the last is a complete archive that inflates beyond the limit.
    for (std::string const& content : {std::string("not an archive"), packed.substr(0, packed.size() / 2), bomb}) {
        // The temporary stream closes at the end of the statement, so Load sees the whole content.
        // Truncation removes what the previous round left.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
        AJobSettings empty(trvutils::IJobSettings::Create());
        EXPECT_THROW(AJobSettingsContainerCache(archive).Load(empty), AQVBadParameterException);
    }
    std::filesystem::remove(file);
    std::filesystem::remove(file.string() + ".big");
}

}  // namespace

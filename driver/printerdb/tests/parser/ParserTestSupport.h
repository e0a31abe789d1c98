// Helpers of the job-settings parser tests: databases (the fixture folder, the
// shipped data, or a folder written by a test), the model's job settings
// built by CreateJobSettings, and short text forms of valid values.
#ifndef PRINTERDB_TESTS_PARSER_PARSERTESTSUPPORT_H
#define PRINTERDB_TESTS_PARSER_PARSERTESTSUPPORT_H

#include <printerdb/AAttribLoadPolicy.h>
#include <printerdb/AAttributeMgr.h>
#include <printerdb/AJobSettingsParser.h>
#include <printerdb/IAttributeMgr.h>
#include <printerinfo/IPrinterInformation.h>

#include <jobsettings/IJobSettings.h>
#include <jobsettings/ISetting.h>
#include <jobsettings/ISettingValue.h>
#include <jobsettings/SettingsEnumerators.h>

#include <testsupport/QVText.h>
#include <testsupport/TempFolder.h>
#include <trvutils/AQVString.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/AUrl.h>
#include <trvutils/SystemVersion.h>
#include <testsupport/TestDatabase.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace parser_test {

using trvutils::AQVString;

// Holds one reference, released at the end of its scope.
template <class T>
using Owned = ASharedObjectPtr<T>;

using testsupport::Text;

// The description files of `folder`/Printers in one database.
inline Owned<IAttributeMgr> LoadDatabase(std::string const& folder)
{
    trvutils::SetSystemVersion(AQVString("10.6.8"));
    Owned<IAttributeMgr> manager = testsupport::LoadDatabase(AQVString(folder.c_str()));
    return manager;
}

// A model's database, printer information and job settings.
struct BuiltModel {
    Owned<IAttributeMgr> manager;
    Owned<IPrinterInformation> info;
    Owned<trvutils::IJobSettings> job;

    trvutils::ISetting* Setting(std::string const& name) const
    {
        return job->SettingFromCodeName(AQVString(name.c_str()));
    }
};

// Builds the job settings of `model`; CreateJobSettings's exceptions pass on.
inline BuiltModel Build(std::string const& folder, std::string const& model)
{
    BuiltModel built;
    built.manager = LoadDatabase(folder);
    built.info.Reset(IPrinterInformation::Create(AQVString(model.c_str()), built.manager.Get()), false);
    if (!built.info)
        throw std::runtime_error("no printer information for " + model);
    AJobSettingsParser parser;
    built.job.Reset(parser.CreateJobSettings(*built.info, *built.manager), false);
    return built;
}

// "a,b>d": the valid values of `setting` and their default while the named
// settings hold the named values.
inline std::string ValidFor(BuiltModel const& built, std::string const& setting,
                            std::map<std::string, std::string> const& parents)
{
    std::map<AQVString, trvutils::ISettingValue*> values;
    for (auto const& [name, value] : parents) {
        trvutils::ISetting* parent = built.Setting(name);
        AQVString code(value.c_str());
        values[AQVString(name.c_str())] = parent != nullptr ? parent->FindValueByCodeName(code.GetCFString()) : nullptr;
    }
    trvutils::ValuePick<trvutils::ISettingValue*> out;
    built.Setting(setting)->GetValidValuesFor(values, out);
    std::string text;
    for (trvutils::ISettingValue* value : out.values)
        text += (text.empty() ? "" : ",") + Text(value->GetCodeName());
    return text + ">" + (out.pick != nullptr ? Text(out.pick->GetCodeName()) : "");
}

// The same settings, each equal to its namesake in the other by the
// settings' own equality.
inline ::testing::AssertionResult SameJobSettings(trvutils::IJobSettings* a, trvutils::IJobSettings* b)
{
    std::size_t count = 0;
    Owned<trvutils::ISettingsEnumerator> settings(a->CreateSettingsEnumerator(), false);
    while (trvutils::ISetting* setting = settings->Next()) {
        ++count;
        trvutils::ISetting* other = b->SettingFromCodeName(setting->GetCodeName());
        if (other == nullptr || !setting->IsEqual(other))
            return ::testing::AssertionFailure() << "setting " << Text(setting->GetCodeName()) << " differs";
    }
    std::size_t otherCount = 0;
    Owned<trvutils::ISettingsEnumerator> others(b->CreateSettingsEnumerator(), false);
    while (others->Next() != nullptr)
        ++otherCount;
    if (count != otherCount)
        return ::testing::AssertionFailure() << count << " settings against " << otherCount;
    return ::testing::AssertionSuccess();
}

// A scratch folder for one test, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder() { std::filesystem::create_directories(path_ / "Printers"); }

    std::string Path() const { return path_.string(); }
    std::string File(std::string const& name) const { return (path_ / name).string(); }
    trvutils::AUrl Url(std::string const& name) const { return trvutils::AUrl(AQVString(File(name).c_str()), 0, 0); }

    // A model "Scratch_Model" whose model node holds `body`.
    void WriteModel(std::string const& body) const
    {
        std::ofstream(path_ / "Printers" / "scratch.xml")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tamsel><printers><Scratch_Model>"
               "<class-registry><APrinterInformation Type=\"STRING\">APrinterInformation</APrinterInformation>"
               "</class-registry>"
            << body << "</Scratch_Model></printers></tamsel>\n";
    }

private:
    testsupport::TempFolder folder_;
    std::filesystem::path path_{folder_.Path()};
};

}  // namespace parser_test

#endif

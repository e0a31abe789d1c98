// trv-jobsettings [--save FILE.jtz] FOLDER-OR-JTZ MODEL: builds a model's job
// settings from a description database (or loads them from a job-settings
// cache file), makes them valid and prints each setting.
#include <printerdb/AAttribLoadPolicy.h>
#include <printerdb/AAttributeMgr.h>
#include <printerdb/AJobSettingsParser.h>
#include <printerdb/IAttributeMgr.h>
#include <printerinfo/IPrinterInformation.h>

#include <jobsettings/IJobSettings.h>
#include <jobsettings/IJobSettingsStorage.h>
#include <jobsettings/ISetting.h>
#include <jobsettings/ISettingValue.h>
#include <jobsettings/SettingsEnumerators.h>

#include <trvutils/AQVException.h>
#include <trvutils/AQVString.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/AUrl.h>
#include <testsupport/TestDatabase.h>
#include <trvutils/UTF8Text.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

using trvutils::AQVString;

namespace {

// Also appended to the argument errors in main, so a wrong call shows its reason first and then
// this text.
char const kUsage[] = "usage: trv-jobsettings [--save FILE.jtz] FOLDER-OR-JTZ MODEL\n"
                      "  FOLDER   an XMLData folder: its description files in FOLDER/Printers; the\n"
                      "           model's job settings are built from its description\n"
                      "  JTZ      a job-settings cache file (name ending in .jtz) inside an XMLData\n"
                      "           folder's Settings folder: the job settings are loaded from it; the\n"
                      "           model is looked up in that XMLData folder's Printers\n"
                      "  MODEL    the model (its node name below \"tamsel printers\" or its name)\n"
                      "  --save   also writes the job settings to FILE.jtz\n"
                      "Prints one block per setting in name order: code name, current value,\n"
                      "valid values and default.\n";

// Holds one reference, released at the end of its scope.
template <class T>
using Owned = ASharedObjectPtr<T>;

// The dash stands for a null value, so a setting without a current value or default still prints
// its full block.
std::string Name(trvutils::ISettingValue* value)
{
    return value != nullptr ? UTF8Text(value->GetCodeName()) : "-";
}

// The size is compared first because the subtraction is unsigned and would wrap for a text shorter
// than end. For "a.jtz" and ".jtz" the comparison starts at 5 - 4 = 1.
bool EndsWith(std::string const& text, std::string const& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The path is made absolute, so that a relative argument is taken from the current folder.
trvutils::AUrl FileUrl(std::string const& path)
{
    return trvutils::AUrl(AQVString(std::filesystem::absolute(path).c_str()), 0, 0);
}

// Prints the settings in the order the enumerator gives them; nothing is sorted here. A null
// enumerator prints nothing.
void Print(trvutils::IJobSettings& job)
{
    Owned<trvutils::ISettingsEnumerator> settings(job.CreateSettingsEnumerator(), false);
    while (trvutils::ISetting* setting = settings ? settings->Next() : nullptr) {
        trvutils::ValuePick<trvutils::ISettingValue*> valid;
        setting->GetValidValues(valid);
        std::string names;
        // Each name brings its own leading space, which is why the format below has none after
        // "valid:"; a setting with no valid values ends its line there.
        for (trvutils::ISettingValue* value : valid.values)
            names += " " + Name(value);
        std::printf("%s\n  value: %s\n  valid:%s\n  default: %s\n\n", UTF8Text(setting->GetCodeName()).c_str(),
                    Name(setting->GetValue()).c_str(), names.c_str(), Name(setting->GetDefaultValue()).c_str());
    }
}

int Fail(std::string const& message)
{
    std::fprintf(stderr, "trv-jobsettings: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string savePath;
    int first = 1;
    if (argc > 1 && std::string(argv[1]) == "--save") {
        if (argc < 3)
            return Fail(std::string("--save needs a file name\n") + kUsage);
        savePath = argv[2];
        first = 3;
    }
    // With "--save out.jtz DB M" argc is 5 and first is 3, which leaves the 2 operands; without
    // the option it is 3 - 1.
    if (argc - first != 2)
        return Fail(std::string("wrong number of arguments\n") + kUsage);
    std::string const source = argv[first];
    std::string const model = argv[first + 1];
    // The name alone decides; whether a regular file stands there is checked below.
    bool const fromCache = EndsWith(source, ".jtz");

    try {
        std::filesystem::path folder = source;
        if (fromCache) {
            if (!std::filesystem::is_regular_file(source))
                return Fail("no job-settings cache file " + source);
            // Goes up two levels, from X/Settings/m.jtz to X. The path is made absolute first,
            // because a bare "m.jtz" has no parent to go up to.
            folder = std::filesystem::absolute(source).parent_path().parent_path();
        }
        if (!std::filesystem::is_directory(folder / "Printers"))
            return Fail("no description folder " + (folder / "Printers").string());

        Owned<IAttributeMgr> manager = testsupport::LoadDatabase(AQVString(folder.c_str()));
        // Needed in both cases: the parser builds from it, while for a cache file it serves to
        // refuse a model the database does not know.
        Owned<IPrinterInformation> info(IPrinterInformation::Create(AQVString(model.c_str()), manager.Get()), false);
        if (!info)
            return Fail("no printer information for the model \"" + model + "\"");

        Owned<trvutils::IJobSettings> job;
        if (fromCache) {
            // Loaded through the storage itself, so that a refused file is
            // reported with the reason.
            job.Reset(trvutils::IJobSettings::Create(), false);
            Owned<trvutils::IJobSettingsStorage> storage(trvutils::IJobSettingsStorage::Create(FileUrl(source)), false);
            if (!job || !storage)
                return Fail("out of memory");
            // Caught here and not further out, so that the message can name the cache file along
            // with the reason.
            try {
                storage->Load(job.Get());
            } catch (trvutils::AQVException const& e) {
                return Fail("cannot load the job-settings cache file " + source + ": " + e.GetMessage());
            }
        } else {
            AJobSettingsParser parser;
            job.Reset(parser.CreateJobSettings(*info, *manager), false);
        }
        // Comes before both saving and printing, so the file written and the blocks shown hold the
        // settings after they were made valid.
        if (!job->MakeValid(true, false, nullptr))
            return Fail("the job settings cannot be made valid");
        if (!savePath.empty() && !job->Save(FileUrl(savePath)))
            return Fail("cannot write the job-settings cache file " + savePath);
        Print(*job);
        // The owned objects go in reverse order of their declaration, so the job is released
        // before the printer information and the database manager it was built from.
        return 0;
    } catch (std::exception const& e) {
        // Standard exceptions, such as those the file system calls throw for a folder that cannot
        // be examined, end as an error message and status 1.
        return Fail(e.what());
    }
}

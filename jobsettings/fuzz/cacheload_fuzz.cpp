// The job-settings cache loader: the input is written as a cache file and
// loaded into new job settings. What loads is made valid, read through and
// saved; the saved file must load again.
#include <jobsettings/IJobSettings.h>
#include <jobsettings/IJobSettingsStorage.h>
#include <jobsettings/ISetting.h>
#include <jobsettings/ISettingValue.h>
#include <jobsettings/SettingsEnumerators.h>
#include <trvutils/AQVException.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/AUrl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace trv = com_trv_cups_disc_printer_util_1_0_0;

namespace {

std::string const& Folder()
{
    static std::string const folder = [] {
        char const* base = std::getenv("TMPDIR");
        std::string path = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/cacheload_fuzz." +
            std::to_string(::getpid());
        std::string command = "mkdir -p '" + path + "'";
        if (std::system(command.c_str()) != 0) {
            std::abort();
        }
        return path;
    }();
    return folder;
}

trv::AUrl Url(std::string const& name)
{
    return trv::AUrl(trv::AQVString((Folder() + "/" + name).c_str()), 0, 0);
}

bool Write(std::string const& name, std::uint8_t const* data, std::size_t size)
{
    std::FILE* file = std::fopen((Folder() + "/" + name).c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    bool const written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

// Loads `name` into new job settings; null when the file is refused.
ASharedObjectPtr<trv::IJobSettings> Load(std::string const& name)
{
    ASharedObjectPtr<trv::IJobSettings> job(trv::IJobSettings::Create(), false);
    ASharedObjectPtr<trv::IJobSettingsStorage> storage(trv::IJobSettingsStorage::Create(Url(name)), false);
    if (!job || !storage) {
        std::abort();
    }
    try {
        storage->Load(job.Get());
    } catch (trv::AQVException const&) {
        return {};
    }
    return job;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size > 256 * 1024 || !Write("input.jtz", data, size)) {
        return 0;
    }
    ASharedObjectPtr<trv::IJobSettings> job = Load("input.jtz");
    if (!job) {
        return 0;
    }
    try {
        job->MakeValid(true, false, nullptr);
        ASharedObjectPtr<trv::ISettingsEnumerator> settings(job->CreateSettingsEnumerator(), false);
        while (trv::ISetting* setting = settings ? settings->Next() : nullptr) {
            trv::ValuePick<trv::ISettingValue*> valid;
            setting->GetValidValues(valid);
            setting->GetDefaultValue();
            setting->GetDependencies();
        }
    } catch (trv::AQVException const&) {
        return 0;  // a refusal while resolving is an answer, not a fault
    }
    if (job->Save(Url("saved.jtz")) && !Load("saved.jtz")) {
        std::abort();  // what the engine writes, it reads back
    }
    return 0;
}

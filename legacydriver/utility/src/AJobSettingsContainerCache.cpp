/*
 * Saves and loads job settings through a data container. The engine's storage works on a file, so
 * both directions pass through a temporary one: Save lets the engine write it and copies its bytes
 * to the container, and Load does the reverse.
 */
#include <legacyutility/AJobSettingsContainerCache.h>

#include <jobsettings/IJobSettingsStorage.h>
#include <trvutils/ASharedObject.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace classic {

namespace {

// A private temporary file for the engine's storage, removed with the object.
class TemporaryFile {
public:
    TemporaryFile()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "jscacheXXXXXX").string();
        // mkstemp replaces the X characters in `pattern` itself, so path_ can be set only
        // afterwards.
        int const descriptor = ::mkstemp(pattern.data());
        if (descriptor < 0)
            throw AQVInternalException("Cannot make a temporary job-settings cache file", 0, nullptr);
        ::close(descriptor);
        path_ = pattern;
    }
    ~TemporaryFile() { ::unlink(path_.c_str()); }
    // A copy would remove the same file a second time, perhaps while the other object still needs
    // it.
    TemporaryFile(TemporaryFile const&) = delete;
    TemporaryFile& operator=(TemporaryFile const&) = delete;

    trvutils::AUrl URL() const { return trvutils::AUrl(AQVString(path_.c_str()), 0, 0); }

private:
    std::string path_;
};

ASharedObjectPtr<trvutils::IJobSettingsStorage> Storage(TemporaryFile const& file)
{
    ASharedObjectPtr<trvutils::IJobSettingsStorage> storage(trvutils::IJobSettingsStorage::Create(file.URL()), false);
    if (!storage)
        throw AQVInternalException("Cannot make a job-settings storage", 0, nullptr);
    return storage;
}

}  // namespace

void AJobSettingsContainerCache::Save(AJobSettings const& settings)
{
    TemporaryFile file;
    // The storage pointer is a temporary, released at the end of this statement, before the file
    // is read back.
    Storage(file)->Save(settings.GetEngineSettings());
    AURLDataContainer written(file.URL());
    TRVCFOwner<CFDataRef> const data(written.CopyData());
    container_.WriteData(data.get());
}

void AJobSettingsContainerCache::Load(AJobSettings& settings)
{
    // Fetched first, so a failing container raises before a temporary file is made.
    TRVCFOwner<CFDataRef> const data(container_.CopyData());
    TemporaryFile file;
    AURLDataContainer(file.URL()).WriteData(data.get());
    Storage(file)->Load(settings.GetEngineSettings());
}

}  // namespace classic

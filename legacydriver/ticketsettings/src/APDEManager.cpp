/*
 * Supplies a printer model's job settings, from an XML cache file when it fits and otherwise
 * freshly built from the printer's description. ReadJobSettings drives the rest: it builds
 * settings, fills them from the cache, and compares the version stamp with the printer
 * information's version. On any failure or mismatch it builds them again, stamps them and tries to
 * write a new cache file. The stamp travels as a plain 32-bit number beside the other template
 * entries, so reading and writing must treat it alike. Files are checked for type, owner and mode
 * before use and replaced by renaming.
 */
#include <ticketsettings/APDEManager.h>

#include <legacyutility/ADataContainer.h>
#include <legacyutility/ATemplate.h>
#include <legacyutility/SettingCodeNames.h>

#include <printerdb/AJobSettingsParser.h>
#include <printerinfo/IPrinterInformation.h>

#include <jobsettings/ISettingConstructor.h>
#include <jobsettings/SettingValueFactory.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

namespace classic {

namespace {

// A job template of the older driver stays far below this.
constexpr off_t kMaxCacheFileSize = 16 << 20;

[[noreturn]] void CannotRead()
{
    throw AQVException(TamselError(-43), "Unble to read jobSettings cache.", 0, nullptr);
}
[[noreturn]] void CannotSave()
{
    throw AQVException(TamselError(-43), "Unble to save jobSettings cache.", 0, nullptr);
}

// A file this process may take as its own cache: a regular file of this
// user or root that nobody else can write.
bool Trusted(struct stat const& info)
{
    uid_t const user = ::geteuid();
    // Mask 022 covers the write bits of group and others: 0644 & 022 is 0 and passes, 0664 & 022
    // leaves 020 and fails.
    return S_ISREG(info.st_mode) && (info.st_uid == user || info.st_uid == 0) && (info.st_mode & 022) == 0;
}

// Owns one file descriptor and closes it on every way out, exceptions included. A negative number
// from a failed open is held but not closed. Copying is off, since two owners would close the same
// number twice.
class Descriptor {
public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    ~Descriptor()
    {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    Descriptor(Descriptor const&) = delete;
    Descriptor& operator=(Descriptor const&) = delete;
    int get() const { return descriptor_; }

private:
    int descriptor_;
};

TRVCFOwner<CFDataRef> ReadCacheFile(std::string const& path)
{
    // O_NOFOLLOW makes a symbolic link in the last path component fail, and O_NONBLOCK keeps the
    // open from waiting on a pipe that has no writer; the type check below then turns the pipe
    // away.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat info;
    // The check asks the open descriptor, not the path, so it describes the very file that is
    // read. Sizes from 1 to 16777216 bytes (16 << 20) pass; this bounds the allocation that
    // follows.
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !Trusted(info) || info.st_size <= 0 ||
        info.st_size > kMaxCacheFileSize)
        CannotRead();
    std::vector<UInt8> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t const got = ::read(file.get(), bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        // A read of 0 before the buffer is full means the file is now shorter than fstat reported,
        // which counts as a failure instead of yielding partial data.
        if (got <= 0)
            CannotRead();
        done += static_cast<std::size_t>(got);
    }
    return TRVCFOwner<CFDataRef>(CFDataCreate(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size())));
}

bool WriteAll(int descriptor, UInt8 const* bytes, std::size_t size)
{
    while (size > 0) {
        ssize_t const put = ::write(descriptor, bytes, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        // A write may take only part of the bytes: if 60 of 100 are taken, the next round starts
        // at byte 60 with 40 left.
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

void WriteCacheFile(std::string const& path, CFDataRef xml)
{
    struct stat existing;
    // lstat describes a symbolic link itself, so a link at this path is not a regular file and is
    // refused. A path where nothing exists yet is fine.
    if (::lstat(path.c_str(), &existing) == 0 && !Trusted(existing))
        CannotSave();
    // The temporary file goes into the target's own folder, because rename cannot cross file
    // systems. For a path without a slash, rfind gives npos, adding 1 wraps to 0, and the prefix
    // is empty, meaning the current folder.
    std::string const slash = path.substr(0, path.rfind('/') + 1);
    std::string temporary = slash + ".jobsettings-XXXXXX";
    int const made = ::mkstemp(temporary.data());
    if (made < 0)
        CannotSave();
    Descriptor file(made);
    // The order matters: the content is complete and synced before rename puts it under the final
    // name, so a reader sees the old file or the whole new one. mkstemp creates the file with mode
    // 0600; 0644 lets other users read it and still passes the mode check on the next use.
    bool const written = ::fchmod(file.get(), 0644) == 0 &&
        WriteAll(file.get(), CFDataGetBytePtr(xml), static_cast<std::size_t>(CFDataGetLength(xml))) &&
        ::fsync(file.get()) == 0 && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!written) {
        ::unlink(temporary.c_str());
        CannotSave();
    }
}

ASetting* VersionStamp(AJobSettings& settings)
{
    return settings.SettingFromCodeName(AQVString(kSettingCodeNames[kSettingVersionStamp]));
}

// The stamp is a number outside the setting's list of values: it joins the
// list, valid wherever the setting's current value is, and becomes current.
void SetStamp(ASetting& stamp, QVULong version)
{
    trvutils::ISetting* const engine = stamp.GetEngineSetting();
    ASharedObjectPtr<trvutils::ISettingValue> const made(
        trvutils::SettingValueFactory::CreateInteger(static_cast<long long>(version)), false);
    trvutils::ISettingValue* const current = engine->GetValue();
    // A number already on the list is just selected. Without a current value there is nothing to
    // model the new entry on, so the list is left alone.
    if (!engine->IsValidValue(made.Get()) && current != nullptr) {
        ASharedObjectPtr<trvutils::ISettingConstructor> const constructor(engine->GetConstructor(), false);
        constructor->AddValueLike(made.Get(), current, current, {});
    }
    engine->SetValue(made.Get(), false, true);
}

}  // namespace

APDEManager::APDEManager(std::string cachesFolder) : ownFolder_(true), cachesFolder_(std::move(cachesFolder)) {}

APDEManager::~APDEManager() = default;

// Gives the model name plus ".jobsettings", or an empty string when the name cannot serve as a
// single file name. Callers take the empty string to mean that there is no cache for this model.
std::string JobSettingsCacheFileName(AQVString const& model)
{
    std::string const name = model.GetUTF8String();
    if (name.empty() || name == "." || name == "..")
        return {};
    // The bytes are taken as unsigned so that UTF-8 names pass: 0xC3 is 195 here, but as a signed
    // char it would be -61 and fall under the control character test.
    for (unsigned char const c : name)
        if (c == '/' || c < 0x20 || c == 0x7F)
            return {};
    return name + ".jobsettings";
}

// Builds settings from the printer's description alone, without the cache. Both the engine's
// information and the attribute database are needed; if either is null it raises before parsing.
std::unique_ptr<AJobSettings> APDEManager::CreateJobSettings(IPrinterInformation& info)
{
    ::IPrinterInformation* const engineInfo = info.GetEngineInformation();
    IAttributeMgr* const database = info.GetDatabase();
    if (engineInfo == nullptr || database == nullptr)
        throw AQVBadParameterException("Invalid printer information in APDEManager::CreateJobSettings", 0, nullptr);
    AJobSettingsParser parser;
    auto settings = std::make_unique<AJobSettings>(parser.CreateJobSettings(*engineInfo, *database));
    settings->SetImmutable();
    return settings;
}

// Returns settings that match the printer's version, owned by the caller. Cache trouble stays
// inside, but a null `info`, or a failure while building the settings afresh, reaches the caller.
std::unique_ptr<AJobSettings> APDEManager::ReadJobSettings(IPrinterInformation* info)
{
    if (info == nullptr)
        throw AQVBadParameterException("Invalid printer information in APDEManager::RecreateJobSettingsFromCache", 0,
                                       nullptr);
    std::unique_ptr<AJobSettings> settings;
    try {
        // The file holds the values of the model's settings: they are read
        // into the settings its description makes.
        settings = CreateJobSettings(*info);
        std::string const path = GetJobSettingsCacheURL(info->GetModelName());
        if (path.empty())
            CannotRead();
        ReadJobSettingsFromURL(settings.get(), path);
        ASetting* const stamp = VersionStamp(*settings);
        if (stamp == nullptr)
            CannotRead();
        // A cache written for another version is dropped whole, since its values belong to a
        // different description.
        if (variant_cast<QVULong>(stamp->GetValue()) != info->GetVersion())
            settings.reset();
    } catch (...) {
        // A failure may come halfway through reading, so the partly filled object is thrown away
        // and not reused below.
        settings.reset();
    }
    if (settings)
        return settings;

    settings = CreateJobSettings(*info);
    // The stamp is set before writing; without it the next run would not recognise the file as
    // belonging to this version.
    if (ASetting* const stamp = VersionStamp(*settings))
        SetStamp(*stamp, info->GetVersion());
    try {
        std::string const path = GetJobSettingsCacheURL(info->GetModelName());
        if (!path.empty())
            WriteJobSettingsToURL(settings.get(), path, nullptr);
    } catch (...) {
        // The cache only saves time; the fresh settings stand without it.
    }
    if (!settings)
        throw AQVNotReadyException("Obtained no valid job settings in APDEManager::ReadJobSettings", 0, nullptr);
    return settings;
}

std::string APDEManager::GetJobSettingsCacheURL(AQVString const& model)
{
    std::string const name = JobSettingsCacheFileName(model);
    if (name.empty())
        return {};
    std::string path = cachesFolder_;
    // Either the folder given to the constructor or the local caches folder is used; an empty
    // result at any step disables the cache for this call.
    if (!ownFolder_) {
        trvutils::AUrl const folder = FilePathUtil::GetLocalCachesFolderURL();
        if (folder.IsEmpty())
            return {};
        path = folder.GetSystemPath(0).GetUTF8String();
    }
    if (path.empty())
        return {};
    // Both forms of folder work: "/a/b" and "/a/b/" with model "X" give "/a/b/X.jobsettings".
    if (path.back() != '/')
        path += '/';
    return path + name;
}

// Fills settings that were already built from the description. On a failure they may be partly
// changed, so the caller should discard them, as ReadJobSettings does.
void APDEManager::ReadJobSettingsFromURL(AJobSettings* settings, std::string const& path)
{
    if (path.empty())
        throw AQVBadParameterException("Invalid inJobSettingsCacheURL in APDEManager::ReadJobSettingsFromURL", 0,
                                       nullptr);
    TRVCFOwner<CFDataRef> const data = ReadCacheFile(path);
    ATamselTemplate jobTemplate;
    jobTemplate.Create();
    jobTemplate.ReadXML(data.get());
    settings->ReadJobTemplate(jobTemplate);
    // The stamp is a number outside any list of values: it travels as the
    // entry's number rather than as a value reference.
    if (ASetting* const stamp = VersionStamp(*settings)) {
        std::int32_t number = 0;
        // A template without a readable stamp entry counts as an unreadable cache, because its
        // version could not be compared.
        if (PMTemplateGetSInt32DefaultValue(jobTemplate.get(), kSettingCodeNames[kSettingVersionStamp], &number) !=
            kPMNoError)
            CannotRead();
        SetStamp(*stamp, static_cast<QVULong>(number));
    }
}

// Writes the settings as template XML, going through the caller's template if one is given and
// through a new one otherwise.
void APDEManager::WriteJobSettingsToURL(AJobSettings const* settings, std::string const& path,
                                        PMTemplateRef callerTemplate)
{
    TRVCFOwner<CFDataRef> xml;
    {
        ATamselTemplate jobTemplate(callerTemplate, false);
        if (callerTemplate == nullptr)
            jobTemplate.Create();
        settings->GenerateJobTemplate(jobTemplate);
        ASettingValue const stamp =
            const_cast<AJobSettings*>(settings)->GetSettingValue(AQVString(kSettingCodeNames[kSettingVersionStamp]));
        if (!stamp.empty()) {
            CFStringRef const key = kSettingCodeNames[kSettingVersionStamp];
            PMValueType existing = 0;
            // The entry is added only if the template does not have it yet, as a caller's template
            // may; the number is then set in both cases.
            if (PMTemplateGetValueType(jobTemplate.get(), key, &existing) != kPMNoError)
                jobTemplate.Add(key, kPMValueSInt32, kPMConstraintPrivate);
            CheckPrintStatus(PMTemplateSetSInt32DefaultValue(jobTemplate.get(), key,
                                                             static_cast<std::int32_t>(variant_cast<QVULong>(stamp))),
                             "PMTemplateSetSInt32DefaultValue");
        }
        xml.reset(jobTemplate.GetXML());
    }
    // The path is looked at after the template has been filled, so an empty one raises when
    // GenerateJobTemplate has already run.
    if (path.empty())
        throw AQVBadParameterException("Invalid inJobSettingsCacheURL in APDEManager::WriteJobSettingsToURL", 0,
                                       nullptr);
    if (!xml)
        throw AQVInternalException(
            "WARNING! failed to retrieve xml data from template in APDEManager::WriteJobSettingsToURL", 0, nullptr);
    WriteCacheFile(path, xml.get());
}

}  // namespace classic

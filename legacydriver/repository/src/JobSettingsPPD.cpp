/*
 * Stores job settings inside a PPD file as comment lines and reads them back. Writing saves the
 * settings to memory, wraps the bytes as data in an XML property list and puts a prefix before
 * each of its lines, between a start and an end marker. Reading finds the markers, strips the
 * prefixes and undoes the steps in reverse.
 */
#include <repository/JobSettingsPPD.h>

#include <legacyutility/ADataContainer.h>
#include <legacyutility/AJobSettingsContainerCache.h>

#include <CoreFoundation/CFPropertyList.h>

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <string_view>

namespace classic {

namespace {

// The leading line feed makes a marker match just at the start of a line. The writer drops it with
// substr(1).
constexpr std::string_view kStart = "\n*%QVCACHE START";
constexpr std::string_view kEnd = "\n*%QVCACHE END";
constexpr std::string_view kLinePrefix = "*%PLIST ";
char const kJobSettingsKey[] = "Job Settings";

[[noreturn]] void InvalidFormat()
{
    throw AQVException(TamselError(-1), "Invalid format of Job Template in PPD file", 0, nullptr);
}

TRVCFOwner<CFDataRef> CacheData(AJobSettings const& settings)
{
    AMemoryDataContainer container;
    AJobSettingsContainerCache(container).Save(settings);
    return TRVCFOwner<CFDataRef>(container.CopyData());
}

}  // namespace

// Writes the saved settings as they are, without markers or prefixes, and nothing when the
// container yields no data.
void WriteJobSettingsCache(std::ostream& out, AJobSettings const& settings)
{
    TRVCFOwner<CFDataRef> const data = CacheData(settings);
    if (data)
        out.write(reinterpret_cast<char const*>(CFDataGetBytePtr(data.get())),
                  static_cast<std::streamsize>(CFDataGetLength(data.get())));
}

void WriteJobSettingsToPPD(std::ostream& out, AJobSettings const& settings)
{
    TRVCFOwner<CFDataRef> const data = CacheData(settings);
    TRVCFOwner<CFMutableDictionaryRef> const dictionary(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    TRVCFOwner<CFStringRef> const key(CFStringCreateWithCString(nullptr, kJobSettingsKey, kCFStringEncodingUTF8));
    // Without data the dictionary stays empty. The block is still written, but the reader then
    // refuses it for the missing key.
    if (data)
        CFDictionarySetValue(dictionary.get(), key.get(), data.get());
    TRVCFOwner<CFDataRef> const xml(CFPropertyListCreateXMLData(nullptr, dictionary.get()));
    if (!xml)
        throw AQVInternalException("Unable to serialize job settings", 0, nullptr);
    std::string_view const text(reinterpret_cast<char const*>(CFDataGetBytePtr(xml.get())),
                                static_cast<std::size_t>(CFDataGetLength(xml.get())));
    out << kStart.substr(1) << '\n';
    std::size_t position = 0;
    while (position < text.size()) {
        // A last line without a line feed is written too and gets one, so the end marker starts on
        // its own line.
        std::size_t const feed = text.find('\n', position);
        out << kLinePrefix << text.substr(position, feed == std::string_view::npos ? feed : feed - position) << '\n';
        if (feed == std::string_view::npos)
            break;
        position = feed + 1;
    }
    out << kEnd.substr(1) << '\n';
}

std::unique_ptr<AJobSettings> ReadJobSettingsFromPPD(std::string const& path)
{
    struct stat info;
    std::ifstream in;
    if (::stat(path.c_str(), &info) != 0)
        throw AQVException(TamselError(-43), "Unable to obtain data from PPD file.", 0, nullptr);
    // The size is checked before the buffer is allocated, so an oversized file costs no memory.
    if (!S_ISREG(info.st_mode) || static_cast<std::size_t>(info.st_size) > kMaxPPDFileSize)
        throw AQVException(TamselError(-36), "Unable to obtain data from PPD file.", 0, nullptr);
    in.open(path, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    // A file that became shorter since stat fails here instead of leaving zero bytes at the end.
    if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        throw AQVException(TamselError(-36), "Unable to obtain data from PPD file.", 0, nullptr);
    return ReadJobSettingsFromPPDData(std::move(bytes));
}

std::unique_ptr<AJobSettings> ReadJobSettingsFromPPDData(std::string bytes)
{
    if (bytes.size() < kStart.size() + kEnd.size())
        InvalidFormat();
    std::string_view const all(bytes);
    std::size_t blockStart = 0;
    // A marker at the very start of the file has no line feed before it, so it is compared without
    // one.
    if (all.substr(0, kStart.size() - 1) == kStart.substr(1)) {
        blockStart = kStart.size() - 1;
    } else {
        std::size_t const found = all.find(kStart, kStart.size() - 1);
        if (found == std::string_view::npos)
            InvalidFormat();
        blockStart = found + kStart.size();
    }
    if (blockStart >= all.size())
        InvalidFormat();
    std::size_t const end = all.find(kEnd, blockStart);
    if (end == std::string_view::npos)
        InvalidFormat();
    // The rest of the start marker's line, then the block's lines up to the
    // line feed that begins the end marker.
    std::size_t const firstFeed = all.find('\n', blockStart);
    // The start marker's line must end before the end marker's line feed. With the end marker on
    // the very next line both positions are equal, and the empty block is refused.
    if (firstFeed >= end)
        InvalidFormat();
    std::size_t position = firstFeed + 1;
    std::string rebuilt;
    // The last block line ends with the feed at end, so position becomes end + 1 and the loop
    // stops. Every line must carry the prefix; even a blank one is refused.
    while (position <= end) {
        if (end - position < kLinePrefix.size() || all.substr(position, kLinePrefix.size()) != kLinePrefix)
            InvalidFormat();
        std::size_t const feed = all.find('\n', position);
        // The line feed is copied as well. With position 100 and the feed at 120, the 8 prefix
        // characters are skipped and 13 characters from 108 on are kept.
        rebuilt.append(all.substr(position + kLinePrefix.size(), feed + 1 - position - kLinePrefix.size()));
        position = feed + 1;
    }

    TRVCFOwner<CFDataRef> const text(
        CFDataCreate(nullptr, reinterpret_cast<UInt8 const*>(rebuilt.data()), static_cast<CFIndex>(rebuilt.size())));
    TRVCFOwner<CFPropertyListRef> const list(
        CFPropertyListCreateFromXMLData(nullptr, text.get(), kCFPropertyListImmutable, nullptr));
    if (!list || CFGetTypeID(list.get()) != CFDictionaryGetTypeID())
        throw AQVException(TamselError(-1), "Unable to create property list", 0, nullptr);
    TRVCFOwner<CFStringRef> const key(CFStringCreateWithCString(nullptr, kJobSettingsKey, kCFStringEncodingUTF8));
    // The value is borrowed from the list, which has to live until the settings are loaded.
    void const* value = CFDictionaryGetValue(static_cast<CFDictionaryRef>(list.get()), key.get());
    if (value == nullptr || CFGetTypeID(value) != CFDataGetTypeID())
        throw AQVException(TamselError(-1), "Unable to get pfTemplate data", 0, nullptr);
    AMemoryDataContainer container(static_cast<CFDataRef>(value));
    auto settings = std::make_unique<AJobSettings>(trvutils::IJobSettings::Create());
    AJobSettingsContainerCache(container).Load(*settings);
    return settings;
}

}  // namespace classic

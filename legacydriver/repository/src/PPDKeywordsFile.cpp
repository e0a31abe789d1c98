/*
 * Keeps a set of keywords in a file, either as plain words separated by white space or as an array
 * in a property list. The constructors load the file, AddKeyword changes only the set in memory,
 * and Save writes the file back if a new keyword came in. Both kinds share AKeywordSet, which
 * tracks that change, and ReplaceFile, which swaps the new file in whole. Content of the wrong
 * form raises during construction, so such a file is never saved over.
 */
#include <repository/IPPDKeywordsFile.h>

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFString.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace classic {

namespace {

// Far more than the keywords of every model ever made; a larger file is
// no keyword file.
constexpr std::size_t kMaxFileSize = 4u << 20;

// The one entry of the property list that is read and replaced here; other entries are carried
// through a save.
CFStringRef const kKeywordsKey = CFSTR("PMPPDKeysSupported");

// Marked noreturn because callers go on as if the failed check had passed, for instance by using
// the pointer they just tested.
[[noreturn]] void Fail(char const* message)
{
    throw AQVException(TamselError(-1), message, 0, nullptr);
}

// The whole file; false when it cannot be read.
bool ReadFile(std::string const& path, std::string& bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::vector<char> buffer(64 * 1024);
    bytes.clear();
    // The last read usually comes up short and sets the fail state, so gcount decides whether
    // there is a tail to keep. A file of 100000 bytes arrives as 65536 and then 34464.
    while (file.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || file.gcount() > 0) {
        bytes.append(buffer.data(), static_cast<std::size_t>(file.gcount()));
        // Tested after each block, so memory use stays near the limit even for a huge file;
        // exactly 4 MiB still passes.
        if (bytes.size() > kMaxFileSize) {
            std::string const message = "Keyword file too large: " + path;
            Fail(message.c_str());
        }
    }
    // Reaching the end also sets the fail state, so only bad() tells a real read error.
    return !file.bad();
}

// Writes the bytes to a new file beside the path and renames it over the
// path; raises naming the path when any step fails, the old file whole.
void ReplaceFile(std::string const& path, std::string const& bytes)
{
    // The temporary file lies in the same directory because rename cannot cross file systems;
    // mkstemp fills in the six X's in place.
    std::string temporary = path + ".XXXXXX";
    int const fd = ::mkstemp(temporary.data());
    // mkstemp creates the file for its owner alone; the mode is widened so that other users can
    // read the result.
    bool written = fd >= 0 && ::fchmod(fd, 0644) == 0;
    // write may take only part of the bytes, so the loop continues from where it stopped. An
    // interrupted call is repeated, and a result of 0 counts as failure, which keeps the loop from
    // running forever.
    for (std::size_t done = 0; written && done < bytes.size();) {
        ssize_t const put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        written = put > 0;
        done += written ? static_cast<std::size_t>(put) : 0;
    }
    // The data must reach the disk before the rename, or a crash could leave the path naming an
    // incomplete file.
    written = written && ::fsync(fd) == 0;
    // Closes the descriptor after a failed write as well, and counts an error reported only at
    // close.
    if (fd >= 0 && ::close(fd) != 0)
        written = false;
    if (written && ::rename(temporary.c_str(), path.c_str()) == 0)
        return;
    // A negative descriptor means mkstemp made no file, so there is nothing to remove.
    if (fd >= 0)
        ::unlink(temporary.c_str());
    std::string const message = "Failed to save the keyword file " + path;
    Fail(message.c_str());
}

// Copies the text unit by unit to serve as the set's key; a character outside the basic plane
// takes two units.
std::u16string Units(AQVString const& text)
{
    std::u16string units(static_cast<std::size_t>(text.GetLength()), u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(text.GetCharacter(i));
    return units;
}

}  // namespace

IPPDKeywordsFile::~IPPDKeywordsFile() = default;

// For keywords that come from the file: it leaves modified_ alone, so loading by itself never
// causes a save. Empty keywords are dropped, and of equal ones the first stays.
void AKeywordSet::Load(AQVString const& keyword)
{
    if (!keyword.IsEmpty())
        keywords_.emplace(Units(keyword), keyword);
}

bool AKeywordSet::Add(AQVString const& keyword)
{
    // The UTF-16 units in order: the case-sensitive literal comparison.
    bool const added = keywords_.emplace(Units(keyword), keyword).second;
    // Once set, the flag survives later duplicates, which add nothing and return false.
    modified_ = modified_ || added;
    return added;
}

ASimpleListFile::ASimpleListFile(char const* path) : path_(path)
{
    std::string bytes;
    // A file that cannot be opened, such as one not yet created, starts as an empty list.
    if (!ReadFile(path_, bytes))
        return;
    std::istringstream words(bytes);
    std::string word;
    // Any white space separates words, so several keywords on one line load like keywords on lines
    // of their own.
    while (words >> word) {
        AQVString const keyword(word.c_str(), AQVString::GetDefaultEncoding());
        // A word that is no text would change on the next save.
        char const* const back = keyword.GetCString(AQVString::GetDefaultEncoding());
        if (back == nullptr || word != back) {
            std::string const message = "Keyword file is no UTF-8 text: " + path_;
            Fail(message.c_str());
        }
        keywords_.Load(keyword);
    }
}

bool ASimpleListFile::AddKeyword(AQVString const& keyword)
{
    return keywords_.Add(keyword);
}

void ASimpleListFile::Save()
{
    // Without a new keyword the file is not touched, not even to tidy its layout.
    if (!keywords_.IsModified())
        return;
    std::string bytes;
    keywords_.ForEach([&](AQVString const& keyword) {
        char const* const text = keyword.GetCString(AQVString::GetDefaultEncoding());
        bytes += text != nullptr ? text : "";
        bytes += '\n';
    });
    ReplaceFile(path_, bytes);
}

APlistFile::APlistFile(char const* path) : path_(path)
{
    std::string bytes;
    if (!ReadFile(path_, bytes)) {
        // Save stores its array in plist_, so a dictionary has to exist even when there was no
        // file.
        plist_.reset(
            CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        if (!plist_)
            Fail("Failed to create property list.");
        return;
    }
    TRVCFOwner<CFDataRef> const data(
        CFDataCreate(nullptr, reinterpret_cast<UInt8 const*>(bytes.data()), static_cast<CFIndex>(bytes.size())));
    TRVCFOwner<CFPropertyListRef> const parsed(
        data ? CFPropertyListCreateFromXMLData(nullptr, data.get(), kCFPropertyListImmutable, nullptr) : nullptr);
    // Failed data creation also ends here, since parsed is then null. The root must be a
    // dictionary; a list whose root is an array is refused.
    if (!parsed || CFGetTypeID(parsed.get()) != CFDictionaryGetTypeID())
        Fail("Failed to create property list from XML data.");
    // The parsed list is immutable, and Save needs to set a value in it. The copy brings along the
    // entries this class does not use.
    plist_.reset(CFDictionaryCreateMutableCopy(nullptr, 0, static_cast<CFDictionaryRef>(parsed.get())));
    if (!plist_)
        Fail("Failed to create property list.");
    CFTypeRef const array = CFDictionaryGetValue(plist_.get(), kKeywordsKey);
    // A property list without the entry is valid and simply has no keywords yet.
    if (array == nullptr)
        return;
    if (CFGetTypeID(array) != CFArrayGetTypeID())
        Fail("Failed to create property list from XML data.");
    auto const keywords = static_cast<CFArrayRef>(array);
    for (CFIndex i = 0; i < CFArrayGetCount(keywords); ++i) {
        CFTypeRef const keyword = CFArrayGetValueAtIndex(keywords, i);
        // One element that is no string refuses the whole file, since the next save would
        // otherwise drop it.
        if (keyword == nullptr || CFGetTypeID(keyword) != CFStringGetTypeID())
            Fail("Failed to create property list from XML data.");
        keywords_.Load(AQVString(static_cast<CFStringRef>(keyword)));
    }
}

bool APlistFile::AddKeyword(AQVString const& keyword)
{
    return keywords_.Add(keyword);
}

void APlistFile::Save()
{
    if (!keywords_.IsModified())
        return;
    // The array is rebuilt from the complete set, loaded keywords included, and takes the place of
    // the old one. Its callbacks retain the strings, so they last as long as the array.
    TRVCFOwner<CFMutableArrayRef> const array(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    if (!array)
        Fail("Failed to create property list.");
    keywords_.ForEach([&](AQVString const& keyword) { CFArrayAppendValue(array.get(), keyword.GetCFString()); });
    CFDictionarySetValue(plist_.get(), kKeywordsKey, array.get());
    TRVCFOwner<CFDataRef> const xml(CFPropertyListCreateXMLData(nullptr, plist_.get()));
    if (!xml) {
        std::string const message = "Failed to save the keyword file " + path_;
        Fail(message.c_str());
    }
    // The length is passed along because the bytes of a CFData carry no terminating zero.
    ReplaceFile(path_,
                std::string(reinterpret_cast<char const*>(CFDataGetBytePtr(xml.get())),
                            static_cast<std::size_t>(CFDataGetLength(xml.get()))));
}

}  // namespace classic

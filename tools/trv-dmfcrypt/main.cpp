// trv-dmfcrypt [--key-file PLIST] encode CLEAR-FOLDER TABLE-FOLDER
// trv-dmfcrypt [--key-file PLIST] decode TABLE-FOLDER CLEAR-FOLDER
// Enciphers a folder of clear model-info files into the model database's
// layout (each name component lower-cased, enciphered and written as
// hexadecimal; the contents enciphered), or deciphers such a folder back.
// The key is the framework's cipher setting unless --key-file names
// another. Folders are walked in name order, so every run writes the same
// bytes. Errors: one line on standard error, status 1.
#include <Core/DMInfoFileManager.h>
#include <Core/DMModelInfoFormat.h>
#include <Core/DMSecureData.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The top folder has depth 0, so files up to 16 folders below it are listed, and a folder at depth
// 17 ends the run.
constexpr int kMaxDepth = 16;
// Counts the regular files listed, not the folders: the 100000th is taken and the next one ends
// the run.
constexpr std::size_t kMaxEntries = 100000;
constexpr std::streamoff kMaxFileBytes = 16 << 20;

// Thrown by the helpers below and caught in main, which prints the text and sets status 1. The
// constructors are inherited from runtime_error, so a message is all it takes.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The caller releases the string; it is null when the bytes are not UTF-8, which can happen with
// file names.
CFStringRef NewString(const std::string& s)
{
    return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(s.data()), static_cast<CFIndex>(s.size()),
                                   kCFStringEncodingUTF8, false);
}

std::string ReadFile(const std::string& path)
{
    // Opened at its end, so that tellg gives the size at once; the seek back to 0 below is needed
    // before reading.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        throw Failure("cannot read " + path);
    const std::streamoff size = in.tellg();
    if (size > kMaxFileBytes)
        throw Failure(path + " is larger than 16 MB");
    in.seekg(0);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // A file that got shorter since its size was taken makes the read fail, so a partly filled
    // buffer is not passed on.
    if (!in.read(bytes.data(), size))
        throw Failure("cannot read " + path);
    return bytes;
}

// Makes each missing folder on the way to path, outermost first: for "a/b/c" it makes "a", then
// "a/b", then "a/b/c". The search starts at index 1 so that the leading slash of an absolute path
// gives no empty prefix.
void MakeFolders(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        // A folder that already exists is no error, since files of one folder each come through
        // here.
        if (mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST)
            throw Failure("cannot make " + prefix + ": " + std::strerror(errno));
        // With no slash left, the prefix just made was the whole path.
        if (slash == std::string::npos)
            break;
    }
}

// Never through a symbolic link someone planted where the file goes.
void WriteFile(const std::string& path, const std::string& bytes)
{
    // Expects a path with a slash in it; Encode and Decode both join the target folder and the
    // name with one.
    MakeFolders(path.substr(0, path.rfind('/')));
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    // O_NOFOLLOW makes open fail with ELOOP when the last component is a symbolic link, which gets
    // a message of its own.
    if (fd < 0 && errno == ELOOP)
        throw Failure("will not write through the symbolic link " + path);
    if (fd < 0)
        throw Failure("cannot write " + path + ": " + std::strerror(errno));
    std::size_t done = 0;
    // write may take fewer bytes than asked for, so the loop goes on from done; a call broken off
    // by a signal is tried again.
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    // close stands first in the test so that it runs even after a failed write. Its own result
    // counts too, as some file systems report a write error no sooner than here.
    if (close(fd) != 0 || done != bytes.size())
        throw Failure("cannot write " + path);
}

// The files below `root`, as paths relative to it, in name order.
void ListFiles(const std::string& root, const std::string& relative, int depth, std::vector<std::string>& out)
{
    if (depth > kMaxDepth)
        throw Failure(root + ": folders nested too deep");
    const std::string folder = relative.empty() ? root : root + "/" + relative;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        throw Failure("cannot list " + folder + ": " + std::strerror(errno));
    std::vector<std::string> names;
    while (struct dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    // readdir gives names in no set order; sorting each folder by itself makes the walk the same
    // on every run.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string rel = relative.empty() ? name : relative + "/" + name;
        struct stat st;
        // lstat does not follow links, so symbolic links are neither folders nor regular files
        // here and are passed over, as are devices and sockets. An entry that cannot be examined
        // is passed over too.
        if (lstat((root + "/" + rel).c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            ListFiles(root, rel, depth + 1, out);
        } else if (S_ISREG(st.st_mode)) {
            if (out.size() >= kMaxEntries)
                throw Failure(root + ": too many files");
            out.push_back(rel);
        }
    }
}

// Runs the contents cipher one way or the other. Empty input gives empty output without a call to
// the cipher, so an empty file stays empty in both directions.
std::string Cipher(ADMSecureData& secure, const std::string& bytes, bool encrypt)
{
    if (bytes.empty())
        return {};
    CFDataRef in =
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size()));
    CFDataRef out = encrypt ? secure.encryptData(in, ADMSecureData::kContentsCipher)
                            : secure.decryptData(in, ADMSecureData::kContentsCipher);
    CFRelease(in);
    if (!out)
        throw Failure("the cipher gave nothing");
    std::string result(reinterpret_cast<const char*>(CFDataGetBytePtr(out)),
                       static_cast<std::size_t>(CFDataGetLength(out)));
    CFRelease(out);
    return result;
}

// The list is complete before the first file is written, so a table folder lying inside the clear
// folder does not feed its new files back into the run. A failure ends the run, and files written
// before it stay.
void Encode(ADMSecureData& secure, const std::string& clear, const std::string& table)
{
    ADMInfoFileManager names(nullptr, &secure);
    std::vector<std::string> files;
    ListFiles(clear, "", 0, files);
    for (const std::string& rel : files) {
        CFStringRef name = NewString(rel);
        if (!name)
            throw Failure(rel + ": the name is not UTF-8");
        CFStringRef real = names.copyRealFileNameForFile(name);
        CFRelease(name);
        if (!real)
            throw Failure(rel + ": the name cannot be enciphered");
        char buffer[4096];
        // The buffer has to hold the closing null as well, so a stored path may have up to 4095
        // bytes.
        const bool ok = CFStringGetCString(real, buffer, sizeof buffer, kCFStringEncodingUTF8);
        CFRelease(real);
        if (!ok)
            throw Failure(rel + ": the name is too long");
        // The contents are read and enciphered before WriteFile is entered, so a failure in either
        // leaves the target file as it was.
        WriteFile(table + "/" + buffer, Cipher(secure, ReadFile(clear + "/" + rel), true));
    }
}

// Goes the other way from Encode, but builds the clear path component by component, so that each
// part can be checked before it is used.
void Decode(ADMSecureData& secure, const std::string& table, const std::string& clear)
{
    ADMInfoFileManager names(nullptr, &secure);
    std::vector<std::string> files;
    ListFiles(table, "", 0, files);
    for (const std::string& rel : files) {
        const std::string stored = ReadFile(table + "/" + rel);
        // Bytes that already show a known model-info format were not enciphered; running the
        // decipher step over them would turn good contents into noise.
        if (DMModelInfoFormatForBytes(stored.data(), stored.size()) != kDMModelInfoFormatUnknown) {
            throw Failure(table + "/" + rel + " is stored in clear");
        }
        std::string name;
        std::istringstream components(rel);
        for (std::string component; std::getline(components, component, '/');) {
            std::string part;
            if (!names.clearComponent(component, part))
                throw Failure(table + "/" + rel + ": not an enciphered name");
            // Such a part would not name an entry of its own: an empty one would vanish from the
            // path, and the dots would point to the same or the parent folder.
            if (part.empty() || part == "." || part == "..")
                throw Failure(table + "/" + rel + ": the name deciphers to '" + part + "'");
            // The slash goes between parts and not before the first, so "x" and "y" become "x/y".
            name += (name.empty() ? "" : "/") + part;
        }
        WriteFile(clear + "/" + name, Cipher(secure, stored, false));
    }
}

int Usage()
{
    std::fprintf(stderr, "trv-dmfcrypt: usage: trv-dmfcrypt [--key-file PLIST] encode|decode FROM-FOLDER TO-FOLDER\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string keyFile;
    // The option and its value are removed, so the checks below see the same three arguments with
    // or without it. A lone "--key-file" stays in the list and ends in the usage line.
    if (args.size() >= 2 && args[0] == "--key-file") {
        keyFile = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() != 3 || (args[0] != "encode" && args[0] != "decode"))
        return Usage();
    DMCipherKey key;
    CFStringRef path = keyFile.empty() ? DMCipherKey::CopySettingPath() : NewString(keyFile);
    // A missing path and an unreadable setting end the same way; without a key nothing is read or
    // written in the folders.
    const bool haveKey = path && DMCipherKey::ReadSetting(path, key);
    if (path)
        CFRelease(path);
    if (!haveKey) {
        std::fprintf(stderr, "trv-dmfcrypt: cannot read the cipher setting %s\n",
                     keyFile.empty() ? "of the framework" : keyFile.c_str());
        return 1;
    }
    ADMSecureData* secure = new ADMSecureData(key);
    int status = 0;
    try {
        if (args[0] == "encode")
            Encode(*secure, args[1], args[2]);
        else
            Decode(*secure, args[1], args[2]);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "trv-dmfcrypt: %s\n", failure.what());
        status = 1;
    }
    // Reached after success and after a caught Failure alike, so the cipher object is released on
    // both ways.
    secure->release();
    return status;
}

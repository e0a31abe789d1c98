/*
 * Rewrites the IOKitPersonalities of an existing property list from the printer database. Run
 * first collects one personality per model through AddPersonality, then reads the file, replaces
 * that one key and writes the file back as XML. The file is therefore untouched if the collecting,
 * reading or parsing ends the run early.
 */
#include <platterline/AKextGeneratorMode.h>

#include <platterline/RunModes.h>

#include <printerdb/AAttribute.h>
#include <printerdb/AAttributePath.h>
#include <printerdb/IAttributeMgr.h>
#include <trvutils/ADictionary.h>
#include <trvutils/ASharedObject.h>

#include <defaults/FileContents.h>

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using trvutils::AQVString;

namespace {

// A personality list of every model stays far below this.
constexpr off_t kMaximumFileSize = 16 << 20;

// The file keeps its permissions.
mode_t KeptMode(std::string const& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0644;
}

}  // namespace

AKextGeneratorMode::AKextGeneratorMode(int argc, char** argv) : AExtraFilterRunMode(argc, argv)
{
    // Expects kextGen, the USB printing class and the property list's path, in that order;
    // otherwise both members keep their declared values.
    if (argc == 4 && argv[1] != nullptr && std::strcmp(argv[1], "kextGen") == 0 && argv[2] != nullptr &&
        argv[3] != nullptr) {
        usbPrintingClass_ = argv[2];
        propertyListPath_ = argv[3];
    }
}

int AKextGeneratorMode::Run()
{
    try {
        IAttributeMgr* database = GetAttributeMgr(0);
        AAttribute* printers = database->GetAttribute(AAttributePath("tamsel printers"));
        TRVCFOwner<CFMutableDictionaryRef> personalities(
            CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        if (personalities.get() == nullptr)
            return 1;
        // One model's exception is counted and the loop goes on, so the other personalities still
        // reach the file.
        int failures = 0;
        unsigned long const count = printers->GetNumChildren(true);
        for (unsigned long i = 0; i < count; ++i) {
            try {
                AAttribute* node = printers->GetIndexedChild(i, true);
                // This is state of the shared database: it must name the current model before
                // AddPersonality looks up that model's settings, and it stays set until the next
                // model replaces it.
                database->SetVariable(AQVString("printer-root"), node->GetPath().GetPath());
                AddPersonality(node, personalities.get());
            } catch (...) {
                ++failures;
            }
        }

        std::vector<UInt8> bytes;
        if (!ReadFileContents(propertyListPath_, kMaximumFileSize, bytes)) {
            std::fprintf(stderr, "kextGen: cannot read %s\n", propertyListPath_.c_str());
            return 1;
        }
        TRVCFOwner<CFDataRef> data(CFDataCreate(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size())));
        TRVCFOwner<CFPropertyListRef> list(
            data.get() != nullptr ? CFPropertyListCreateWithData(nullptr, data.get(), 0, nullptr, nullptr) : nullptr);
        // A null list covers both failed data creation and unparsable bytes. A well-formed list
        // may also have an array or a string at its root, which could not take the key set below.
        if (list.get() == nullptr || CFGetTypeID(list.get()) != CFDictionaryGetTypeID()) {
            std::fprintf(stderr, "kextGen: %s is not a property-list dictionary\n", propertyListPath_.c_str());
            return 1;
        }
        // Parsing with option 0 gives an immutable dictionary, so the change needs a mutable copy.
        TRVCFOwner<CFMutableDictionaryRef> file(
            CFDictionaryCreateMutableCopy(nullptr, 0, static_cast<CFDictionaryRef>(list.get())));
        if (file.get() == nullptr)
            return 1;
        // Replaces the whole value instead of merging, so personalities of models no longer in the
        // database disappear and a repeated run does not pile up entries. The other keys of the
        // file stay.
        CFDictionarySetValue(file.get(), CFSTR("IOKitPersonalities"), personalities.get());
        TRVCFOwner<CFDataRef> written(
            CFPropertyListCreateData(nullptr, file.get(), kCFPropertyListXMLFormat_v1_0, 0, nullptr));
        // The permissions are read while the old file is still in place, before it is replaced.
        if (written.get() == nullptr ||
            !ReplaceFileContents(propertyListPath_, written.get(), KeptMode(propertyListPath_))) {
            std::fprintf(stderr, "kextGen: cannot write %s\n", propertyListPath_.c_str());
            return 1;
        }
        // The number of models that failed, so the result can be nonzero although the file was
        // written.
        return failures;
    } catch (std::exception const& e) {
        std::fprintf(stderr, "kextGen: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "kextGen: the personalities cannot be made\n");
    }
    return 1;
}

// Adds the model's personality to the caller's dictionary under the last component of the node's
// path. Throws when the subtree cannot be converted, which Run counts as one failure.
void AKextGeneratorMode::AddPersonality(AAttribute* node, __CFDictionary* personalities)
{
    AAttribute* subtree =
        node->GetRelativeChildNoThrow(AAttributePath("other-printer-settings IOKitPersonality"), true);
    // A model without a personality is normal and does not count as a failure.
    if (subtree == nullptr)
        return;
    // CopyToDictionary hands over a new object, which the unique_ptr deletes.
    std::unique_ptr<trvutils::ADictionary> personality(subtree->CopyToDictionary());
    if (!personality)
        throw std::runtime_error("the personality cannot be converted");
    TRVCFOwner<CFMutableDictionaryRef> merge(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    AQVString const printingClass(usbPrintingClass_.c_str());
    CFDictionarySetValue(merge.get(), CFSTR("ClassicMustNotSeize"), kCFBooleanTrue);
    CFDictionarySetValue(merge.get(), CFSTR("USB Printing Class"), printingClass.GetCFString());
    TRVCFOwner<CFMutableDictionaryRef> entry(CFDictionaryCreateMutableCopy(nullptr, 0, personality->Get()));
    // Replaces any IOProviderMergeProperties the database gave. The dictionary retains what is put
    // in, so the local owners may release theirs on return.
    CFDictionarySetValue(entry.get(), CFSTR("IOProviderMergeProperties"), merge.get());
    // For a path of three components the index is 2. Two nodes with the same last component would
    // share a key, and the later one would win.
    AQVString const name = node->GetPath().GetPathComponent(node->GetPath().GetComponents().size() - 1);
    CFDictionarySetValue(personalities, name.GetCFString(), entry.get());
}

IFilterRunMode* CreateKextGeneratorMode(int argc, char** argv)
{
    return ASharedObject<AKextGeneratorMode>::Create(argc, argv);
}

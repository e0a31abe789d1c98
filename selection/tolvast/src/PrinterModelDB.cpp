// Loading the model folder.
#include <Tolvast/PrinterModelDB.h>

#include <Tolvast/CCatInfo.h>

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFError.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <unistd.h>

#include <climits>
#include <fstream>
#include <iterator>

#include "CFText.h"

namespace tolvast {

namespace {

constexpr int kModelFolderNotFound = -43;  // fnfErr
constexpr int kNoMemory = -128;            // what an unreadable model gives
constexpr std::streamoff kMaxModelFileSize = 8 << 20;

bool EndsWith(const std::string& s, const char* tail) {
  // The length is tested first, because for a name shorter than the ending the unsigned
  // subtraction would wrap around. The match is case-sensitive.
  size_t n = std::char_traits<char>::length(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

PrinterModelDB::PrinterModelDB(std::string folder) : folder_(std::move(folder)) {}

PrinterModelDB::~PrinterModelDB() {
  for (CFDictionaryRef model : models_)
    CFRelease(model);
}

PrinterModelDB* PrinterModelDB::GetPrinterModelDB() {
  static PrinterModelDB* db = [] {
    // The application's file, its folder, three levels up: the folder
    // beside the application's bundle (X.app/Contents/MacOS/X).
    char self[PATH_MAX];
    // readlink writes no terminator, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
    // From /opt/X.app/Contents/MacOS/X the four cuts leave /opt, so the folder is /opt/Printer
    // Model Data Files.
    for (int up = 0; up < 4 && !path.empty(); ++up)
      path = path.substr(0, path.rfind('/'));
    return new PrinterModelDB(path + "/Printer Model Data Files");
  }();
  // A load that failed is tried again at the next call, and reported again if it fails again.
  if (!db->loaded_) db->LoadPrinterModelDB();
  return db;
}

int PrinterModelDB::LoadPrinterModelDB() {
  if (loaded_) return 0;
  // Every ".plist" file of the folder and its subfolders, in walk order.
  CCatInfo walker(folder_, true, true);
  int status = walker.ItemIsAFolder() ? 0 : kModelFolderNotFound;
  if (status == 0) {
    // The walk passes this as db, since the callback captures nothing. AddModel's status is
    // dropped here, so one bad file does not end the walk; its reason is kept in leftOut_.
    auto addModel = [](CCatInfo* at, int message, void* db) {
      if (message == CCatInfo::kWalkFile && at->ItemIsAFile() && EndsWith(at->GetItemName(), ".plist"))
        static_cast<PrinterModelDB*>(db)->AddModel(at->GetCurItemPath());
    };
    if (walker.WalkDirectory(addModel, this, true) != 0) status = kModelFolderNotFound;
  }
  // At least one usable model is needed: a folder without any counts as not loaded.
  loaded_ = status == 0 && !models_.empty();
  if (!loaded_) {
    ErrorManager* reporter = GetErrorManager();
    // Operation and resolution must be set before Report, which adds the message with its code,
    // shows the alert and then resets all the parts.
    reporter->SetOperation(9000, 99);
    reporter->SetResolution(9003, 3);
    reporter->Report(static_cast<long>(kModelFolderNotFound));
  }
  return status;
}

// Each path goes into files_, but only a usable model goes into models_ and modelFiles_, which
// stay in step. If the second of a, b and c is bad, c has index 2 in files_ and index 1 in the
// other two.
int PrinterModelDB::AddModel(const std::string& path) {
  files_.push_back(path);
  // Records why a file was left out and hands the status back, so each failure can leave in a
  // single return.
  auto leaveOut = [&](int status, std::string reason) {
    leftOut_.push_back({path, std::move(reason)});
    return status;
  };
  std::ifstream in(path, std::ios::binary);
  if (!in) return leaveOut(kModelFolderNotFound, "cannot be opened");
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (size < 0) return leaveOut(kModelFolderNotFound, "cannot be read");
  // Checked before the buffer is allocated. The limit of 8 << 20 bytes is shifted back for the
  // text and reads as 8 MB.
  if (size > kMaxModelFileSize)
    return leaveOut(kNoMemory, "larger than the " + std::to_string(kMaxModelFileSize >> 20) +
                                   " MB a model file may have (" + std::to_string(size) + " bytes)");
  in.seekg(0);
  std::string bytes(static_cast<size_t>(size), '\0');
  if (!in.read(bytes.data(), size)) return leaveOut(kModelFolderNotFound, "cannot be read");
  TRVCFOwner<CFDataRef> data(
      CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size())));
  if (data.get() == nullptr) return leaveOut(kNoMemory, "no memory to read it");
  CFErrorRef error = nullptr;
  CFPropertyListRef plist = CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, &error);
  if (plist == nullptr) {
    // The error belongs to this code and may be null; its description is added to the reason when
    // it is a string.
    TRVCFOwner<CFErrorRef> owner(error);
    TRVCFOwner<CFDictionaryRef> info(error ? CFErrorCopyUserInfo(error) : nullptr);
    const void* why = info ? CFDictionaryGetValue(info, kCFErrorDescriptionKey) : nullptr;
    return leaveOut(kNoMemory, why && CFGetTypeID(why) == CFStringGetTypeID()
                                   ? "not a property list: " + Utf8(static_cast<CFStringRef>(why))
                                   : std::string("not a property list"));
  }
  if (CFGetTypeID(plist) != CFDictionaryGetTypeID()) {
    CFRelease(plist);
    // A valid property list of another shape is skipped with status 0, not treated as a failure.
    return leaveOut(0, "its root is not a dictionary");
  }
  // Ownership passes to models_, and the destructor releases it.
  models_.push_back(static_cast<CFDictionaryRef>(plist));
  modelFiles_.push_back(path);
  return 0;
}

// The dictionary is borrowed and lives as long as the database. A bad index sets it to null, and
// the pointer may be null when only the answer is wanted.
bool PrinterModelDB::FetchModelDictionaryAt(long index, CFDictionaryRef* dictionary) const {
  bool ok = loaded_ && index >= 0 && index < static_cast<long>(models_.size());
  if (dictionary) *dictionary = ok ? models_[static_cast<size_t>(index)] : nullptr;
  return ok;
}

// Counts through every file found, including those left out, so an index from
// FetchModelDictionaryAt may name a different file here.
bool PrinterModelDB::FetchModelXMLFileSpecAt(long index, std::string* path) const {
  bool ok = loaded_ && index >= 0 && index < static_cast<long>(files_.size());
  if (path) *path = ok ? files_[static_cast<size_t>(index)] : std::string();
  return ok;
}

// Takes the same index as FetchModelDictionaryAt and gives the file that model was read from, or
// an empty string when out of range.
std::string PrinterModelDB::ModelFileAt(long index) const {
  return index >= 0 && index < static_cast<long>(modelFiles_.size()) ? modelFiles_[static_cast<size_t>(index)]
                                                                     : std::string();
}

}  // namespace tolvast

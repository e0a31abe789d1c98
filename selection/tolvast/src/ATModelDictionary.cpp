// The AppleTalk lookup types of the model database.
#include <Tolvast/PrinterModelDB.h>

#include <CoreFoundation/TRVCFOwner.h>

namespace tolvast {

// Stays null until the first populate call, and later calls add to the same dictionary.
CFMutableDictionaryRef gATModelDictionary = nullptr;

// Uses the dictionary as a set: each lookup type becomes a key with the constant value "1".
// CFDictionaryAddValue leaves an existing key alone, so duplicates and repeated calls change
// nothing.
void PopulateATModelDictionary(PrinterModelDB* db) {
  if (gATModelDictionary == nullptr)
    gATModelDictionary =
        CFDictionaryCreateMutable(nullptr, 0, &kCFCopyStringDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  if (gATModelDictionary == nullptr) return;
  PrinterModelDBIterator it(db != nullptr ? db : PrinterModelDB::GetPrinterModelDB());
  std::string lookup, reverse;
  for (lookup.clear(); it.GetNextATInfo(&lookup, &reverse); lookup.clear()) {
    // A model that lists AppleTalk without a lookup type adds nothing.
    if (lookup.empty()) continue;
    TRVCFOwner<CFStringRef> key(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(lookup.data()),
                                                        static_cast<CFIndex>(lookup.size()), kCFStringEncodingUTF8,
                                                        false));
    // The key is null when the bytes are not valid UTF-8, and such a type is skipped. The
    // dictionary copies its keys, so the owner may release this one.
    if (key.get() != nullptr) CFDictionaryAddValue(gATModelDictionary, key, CFSTR("1"));
  }
}

CFMutableDictionaryRef GetATModelDictionary() { return gATModelDictionary; }

}  // namespace tolvast

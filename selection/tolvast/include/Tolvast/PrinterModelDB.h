// The printer models the selector supports: one property list per model in
// the model folder (subfolders included), loaded once per process in the
// order of the folder walk, each item of a folder in name order and the
// files of a subfolder at the subfolder's place. The first model that
// matches a printer decides.
#ifndef TOLVAST_PRINTERMODELDB_H
#define TOLVAST_PRINTERMODELDB_H

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFString.h>

#include <Tolvast/ErrorManager.h>
#include <Tolvast/PrinterAddress.h>

#include <string>
#include <vector>

namespace tolvast {

class PrinterModelDB {
 public:
  // Models of `folder`; nothing is read before LoadPrinterModelDB.
  explicit PrinterModelDB(std::string folder);
  ~PrinterModelDB();
  PrinterModelDB(const PrinterModelDB&) = delete;
  PrinterModelDB& operator=(const PrinterModelDB&) = delete;

  // The process-wide database of the folder "Printer Model Data Files"
  // beside the application's bundle; loaded again on each call while
  // nothing is loaded, each failure reported ("... (-43)").
  static PrinterModelDB* GetPrinterModelDB();

  // 0, or the error that stopped the load (-43 for a missing folder).
  int LoadPrinterModelDB();
  bool loaded() const { return loaded_; }
  bool FetchModelDictionaryAt(long index, CFDictionaryRef* dictionary) const;
  // The path of the index-th model file tried.
  bool FetchModelXMLFileSpecAt(long index, std::string* path) const;
  long modelCount() const { return static_cast<long>(models_.size()); }
  // The file the index-th model dictionary was read from.
  std::string ModelFileAt(long index) const;
  // The model files tried and left out, each with why ("larger than ...",
  // "not a property list", ...), in the order tried.
  struct LeftOutFile {
    std::string file;
    std::string reason;
  };
  const std::vector<LeftOutFile>& leftOut() const { return leftOut_; }

 private:
  int AddModel(const std::string& path);
  std::string folder_;
  bool loaded_ = false;
  std::vector<CFDictionaryRef> models_;  // retained
  std::vector<std::string> files_;
  std::vector<std::string> modelFiles_;  // beside models_
  std::vector<LeftOutFile> leftOut_;
};

class PrinterModelDBIterator {
 public:
  PrinterModelDBIterator(PrinterModelDB* db, long startIndex = -1) : db_(db), index_(startIndex) {}

  bool NextPrinterModelDictionay(CFDictionaryRef* dictionary);
  bool PreviousPrinterModelDictionay(CFDictionaryRef* dictionary);
  bool ResetModelDBToIndex(long index);
  // The file of the next or previous model; the path is cleared when there
  // is none.
  bool NextPrinterModelXMLFileSpec(std::string* path);
  bool PreviousPrinterModelXMLFileSpec(std::string* path);

  // Sets *match when `modelName` matches the model for a printer of `type`;
  // the result itself is always false.
  bool IsPrinterAMatch(PrinterAddressType type, CFStringRef modelName, CFDictionaryRef model, bool* match);
  bool RetrieveModelDictionary(CFStringRef modelName, PrinterAddressType type, CFDictionaryRef* model);
  bool RetrieveModelDictionary(PrinterAddress* address, CFDictionaryRef* model);

  // "General" keys of the first model that matches the address.
  bool GetUtilityForPrinter(PrinterAddress* address, std::string* utility);
  bool GetGeneralKeyString(PrinterAddress* address, CFStringRef key, std::string* value);
  bool GetModelDisplayName(PrinterAddress* address, Str255* name);
  bool GetPrinterIconFile(PrinterAddress* address, Str255* file);

  // 1 "feltroon", 2 "vendrix_USB", 3 "vendrix_DOT4", 4 "borrane", else 0.
  static int GetFamilyID(CFDictionaryRef model);
  int GetFamilyID();
  // The connection section of the model for the address's kind.
  static CFDictionaryRef GetModelIODictionary(CFDictionaryRef model, PrinterAddressType type);
  static bool GetDictionaryStringKey(CFDictionaryRef dictionary, CFStringRef key, std::string* value);
  static bool GetDictionaryBooleanKey(CFDictionaryRef dictionary, CFStringRef key);
  // "General"/"Data Files"/key; false when missing or empty.
  static bool GetModelDataFileName(CFDictionaryRef model, CFStringRef key, Str255* name);
  // False without a connection section for the address; true when the
  // section's key is true, else the key of "General".
  static bool GetModelDictionaryBooleanKey(CFDictionaryRef model, PrinterAddress* address, CFStringRef key);
  static bool GetGeneralKeyBoolean(CFDictionaryRef model, CFStringRef key);
  // The array is borrowed from the dictionary.
  static bool GetDictionaryArrayKey(CFDictionaryRef dictionary, CFStringRef key, CFArrayRef* array);
  static bool GetGeneralDictionaryArrayKey(CFDictionaryRef model, CFStringRef key, CFArrayRef* array);
  // True when "General" holds the array; the string is filled (else empty)
  // when the index is within it.
  static bool GetGeneralDictionaryArrayStringAtIndex(CFDictionaryRef model, CFStringRef key, long index, Str255* value);
  // True with the value when it is a number that is exactly a signed
  // 32-bit integer.
  static bool GetDictonarySInt32Key(CFDictionaryRef dictionary, CFStringRef key, SInt32* number);
  static bool GetGeneralSInt32Key(CFDictionaryRef model, CFStringRef key, SInt32* number);
  static bool GetGeneralKeyString(CFDictionaryRef model, CFStringRef key, std::string* value);
  static bool GetGeneralKeyString(CFDictionaryRef model, CFStringRef key, Str255* value);

  // Discovery lists, each from the current position onward.
  bool GetNextUSBDiscoveryString(std::string* identifier, bool* plainUSB);
  bool GetNextTCPIPDiscoveryString(std::string* identifier, std::string* discoveryMethod);
  bool GetNextATInfo(std::string* lookupType, std::string* reverseFindType);
  bool GetNextBluetoothDiscoveryString(std::string* filter, bool* flag);

  long index() const { return index_; }

 private:
  PrinterModelDB* db_;
  long index_;
};

// The AppleTalk lookup types of the models, each a key whose value is "1";
// null before the first fill. The selector fills it once at start.
extern CFMutableDictionaryRef gATModelDictionary;
// Adds the "AT Lookup Type" of every model that lists AppleTalk discovery,
// from the first model on; a key already present keeps its entry. Without
// a database, the process-wide one.
void PopulateATModelDictionary(PrinterModelDB* db = nullptr);
CFMutableDictionaryRef GetATModelDictionary();

}  // namespace tolvast

#endif

// Matching printers to models, and the per-model answers.
#include <Tolvast/PrinterModelDB.h>

#include <Tolvast/ErrorManager.h>

#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/TRVCFOwner.h>

#include "CFText.h"

namespace tolvast {

namespace {

// Accepts a null dictionary, so the lookups below can be chained without a test at each level: a
// missing section simply makes the next lookup null too. The result is borrowed from the
// dictionary and must not be released.
CFTypeRef Value(CFDictionaryRef d, CFStringRef key) { return d != nullptr ? CFDictionaryGetValue(d, key) : nullptr; }

// A value of another type counts as missing, which is what makes the static_cast valid. String
// below keeps the same rule.
CFDictionaryRef Dictionary(CFDictionaryRef d, CFStringRef key) {
  CFTypeRef v = Value(d, key);
  return v != nullptr && CFGetTypeID(v) == CFDictionaryGetTypeID() ? static_cast<CFDictionaryRef>(v) : nullptr;
}

CFStringRef String(CFDictionaryRef d, CFStringRef key) {
  CFTypeRef v = Value(d, key);
  return v != nullptr && CFGetTypeID(v) == CFStringGetTypeID() ? static_cast<CFStringRef>(v) : nullptr;
}

// Null when the model is null or has no such section; callers hand it straight to the
// null-tolerant helpers.
CFDictionaryRef General(CFDictionaryRef model) { return Dictionary(model, CFSTR("General")); }

// Section and identifier key for a kind of printer.
bool SectionFor(PrinterAddressType type, CFStringRef* section, CFStringRef* key) {
  // An address type not listed here falls through to the final false and leaves both outputs
  // unset, so callers must test the result before reading them.
  switch (type) {
    case kUSBAddressType:
      // The system is always Mac OS X here.
      *section = CFSTR("USB"), *key = CFSTR("USBX Model Identifier");
      return true;
    // Rendezvous printers are matched through the same section and identifier as those with a
    // TCP/IP address.
    case kTCPIPAddressType:
    case kRendezvousAddressType:
      *section = CFSTR("TCP/IP"), *key = CFSTR("TCP/IP Model Identifier");
      return true;
    case kATAddressType:
      *section = CFSTR("AT"), *key = CFSTR("AT Reverse Find Type");
      return true;
    case kBluetoothAddressType:
      *section = CFSTR("Bluetooth"), *key = CFSTR("Bluetooth Filter");
      return true;
  }
  return false;
}

}  // namespace

// Moves first and fetches second, so the model at index_ itself is not returned: after
// ResetModelDBToIndex(3) this call asks for model 4, and PreviousPrinterModelDictionay would ask
// for model 2. The position moves even when the fetch fails.
bool PrinterModelDBIterator::NextPrinterModelDictionay(CFDictionaryRef* dictionary) {
  ++index_;
  return db_->FetchModelDictionaryAt(index_, dictionary);
}

bool PrinterModelDBIterator::PreviousPrinterModelDictionay(CFDictionaryRef* dictionary) {
  --index_;
  return db_->FetchModelDictionaryAt(index_, dictionary);
}

bool PrinterModelDBIterator::NextPrinterModelXMLFileSpec(std::string* path) {
  ++index_;
  // The range is tested before the database is asked; past the last model, path is emptied
  // instead. index_ has already moved by then.
  if (index_ >= 0 && index_ < db_->modelCount()) return db_->FetchModelXMLFileSpecAt(index_, path);
  if (path) path->clear();
  return false;
}

bool PrinterModelDBIterator::PreviousPrinterModelXMLFileSpec(std::string* path) {
  --index_;
  return db_->FetchModelXMLFileSpecAt(index_, path);
}

// An index outside 0 to modelCount() - 1 leaves the current position as it was. In an empty
// database no index is accepted.
bool PrinterModelDBIterator::ResetModelDBToIndex(long index) {
  if (index < 0 || index >= db_->modelCount()) return false;
  index_ = index;
  return true;
}

// value may be null when the caller only wants to know whether the string exists. On failure it is
// left untouched.
bool PrinterModelDBIterator::GetDictionaryStringKey(CFDictionaryRef dictionary, CFStringRef key, std::string* value) {
  CFStringRef s = String(dictionary, key);
  if (s == nullptr) return false;
  if (value) *value = Utf8(s);
  return true;
}

// False covers three cases: the key is missing, it is set to false, or its value is not a
// CFBoolean. A number 1 or the string "true" does not count as true.
bool PrinterModelDBIterator::GetDictionaryBooleanKey(CFDictionaryRef dictionary, CFStringRef key) {
  CFTypeRef v = Value(dictionary, key);
  return v != nullptr && CFGetTypeID(v) == CFBooleanGetTypeID() && CFBooleanGetValue(static_cast<CFBooleanRef>(v));
}

// name is emptied before the lookup, so no earlier file name survives a failure.
bool PrinterModelDBIterator::GetModelDataFileName(CFDictionaryRef model, CFStringRef key, Str255* name) {
  if (name) *name = Str255{};
  CFStringRef s = String(Dictionary(General(model), CFSTR("Data Files")), key);
  // An empty file name is treated like a missing one, while GetDictionaryStringKey accepts an
  // empty string.
  if (s == nullptr || CFStringGetLength(s) == 0) return false;
  if (name) *name = MakeStr255(s);
  return true;
}

bool PrinterModelDBIterator::GetModelDictionaryBooleanKey(CFDictionaryRef model, PrinterAddress* address,
                                                          CFStringRef key) {
  if (address == nullptr) return false;
  CFDictionaryRef section = GetModelIODictionary(model, address->GetPrinterAddressType());
  // A model without a section for this kind of address answers false, even if its General section
  // sets the key.
  if (section == nullptr) return false;
  // Either place is enough: false in the connection's section does not override true in General.
  return GetDictionaryBooleanKey(section, key) || GetGeneralKeyBoolean(model, key);
}

bool PrinterModelDBIterator::GetGeneralKeyBoolean(CFDictionaryRef model, CFStringRef key) {
  return GetDictionaryBooleanKey(General(model), key);
}

// Writes null on failure, so a non-null array argument is set on both outcomes and callers may
// pass an uninitialised variable. The array still belongs to the dictionary; retain it to keep it
// longer.
bool PrinterModelDBIterator::GetDictionaryArrayKey(CFDictionaryRef dictionary, CFStringRef key, CFArrayRef* array) {
  CFTypeRef v = Value(dictionary, key);
  bool ok = v != nullptr && CFGetTypeID(v) == CFArrayGetTypeID();
  if (array) *array = ok ? static_cast<CFArrayRef>(v) : nullptr;
  return ok;
}

bool PrinterModelDBIterator::GetGeneralDictionaryArrayKey(CFDictionaryRef model, CFStringRef key, CFArrayRef* array) {
  return GetDictionaryArrayKey(General(model), key, array);
}

// The result tells whether the array exists, not whether the item does. With two items, index 5
// gives true and an empty value, and so does an item that is not a string.
bool PrinterModelDBIterator::GetGeneralDictionaryArrayStringAtIndex(CFDictionaryRef model, CFStringRef key, long index,
                                                                    Str255* value) {
  if (value) *value = Str255{};
  CFArrayRef array;
  if (!GetGeneralDictionaryArrayKey(model, key, &array)) return false;
  if (index >= 0 && index < CFArrayGetCount(array)) {
    CFTypeRef item = CFArrayGetValueAtIndex(array, index);
    if (value && item != nullptr && CFGetTypeID(item) == CFStringGetTypeID())
      *value = MakeStr255(static_cast<CFStringRef>(item));
  }
  return true;
}

bool PrinterModelDBIterator::GetDictonarySInt32Key(CFDictionaryRef dictionary, CFStringRef key, SInt32* number) {
  CFTypeRef v = Value(dictionary, key);
  if (v == nullptr || CFGetTypeID(v) != CFNumberGetTypeID()) return false;
  SInt32 value = 0;
  // CFNumberGetValue reports false when the number cannot be held exactly, such as 5000000000 or
  // 3.5, but may still write an approximation. The local variable keeps that from reaching the
  // caller.
  if (!CFNumberGetValue(static_cast<CFNumberRef>(v), kCFNumberSInt32Type, &value)) return false;
  if (number) *number = value;
  return true;
}

bool PrinterModelDBIterator::GetGeneralSInt32Key(CFDictionaryRef model, CFStringRef key, SInt32* number) {
  return GetDictonarySInt32Key(General(model), key, number);
}

bool PrinterModelDBIterator::GetGeneralKeyString(CFDictionaryRef model, CFStringRef key, std::string* value) {
  return GetDictionaryStringKey(General(model), key, value);
}

// Does the same lookup as the std::string overload but delivers a counted string. Unlike
// GetModelDataFileName, it leaves value untouched on failure.
bool PrinterModelDBIterator::GetGeneralKeyString(CFDictionaryRef model, CFStringRef key, Str255* value) {
  CFStringRef s = String(General(model), key);
  if (s == nullptr) return false;
  if (value) *value = MakeStr255(s);
  return true;
}

CFDictionaryRef PrinterModelDBIterator::GetModelIODictionary(CFDictionaryRef model, PrinterAddressType type) {
  CFStringRef section, key;
  // section is read only after SectionFor has succeeded; key is filled as well but not needed
  // here.
  return SectionFor(type, &section, &key) ? Dictionary(model, section) : nullptr;
}

// The answer is delivered in *match, which starts as false so that the early exits mean "no
// match". A model without the section or identifier for this kind of address therefore cannot
// match. match must not be null.
bool PrinterModelDBIterator::IsPrinterAMatch(PrinterAddressType type, CFStringRef name, CFDictionaryRef model,
                                             bool* match) {
  *match = false;
  if (model == nullptr || name == nullptr) return false;
  CFStringRef sectionName, key;
  if (!SectionFor(type, &sectionName, &key)) return false;
  CFStringRef identifier = String(Dictionary(model, sectionName), key);
  if (identifier == nullptr) return false;
  CFIndex nameLength = CFStringGetLength(name), idLength = CFStringGetLength(identifier);
  // With the flag set, the whole name must be equal, ignoring case. Otherwise the shorter string
  // is looked for inside the longer one: identifier "Alpha 20" (8 characters) is found in the
  // printer name "alpha 200" (9 characters) and matches, while with the flag the different lengths
  // already rule it out.
  if (GetDictionaryBooleanKey(General(model), CFSTR("Full Model Comparing"))) {
    *match =
        nameLength == idLength && CFStringCompare(name, identifier, kCFCompareCaseInsensitive) == kCFCompareEqualTo;
  } else if (idLength <= nameLength) {
    *match = CFStringFind(name, identifier, kCFCompareCaseInsensitive).location != kCFNotFound;
  } else {
    *match = CFStringFind(identifier, name, kCFCompareCaseInsensitive).location != kCFNotFound;
  }
  return false;
}

// Walks the database with its own counter, so index_ and a Next or Previous walk in progress stay
// undisturbed. The first match wins; as parts of names can match, the order of the models decides
// when both "Alpha 20" and "Alpha 200" would fit.
bool PrinterModelDBIterator::RetrieveModelDictionary(CFStringRef name, PrinterAddressType type,
                                                     CFDictionaryRef* model) {
  *model = nullptr;
  CFDictionaryRef candidate = nullptr;
  for (long i = 0; db_->FetchModelDictionaryAt(i, &candidate); ++i) {
    bool match = false;
    IsPrinterAMatch(type, name, candidate, &match);
    if (match) {
      *model = candidate;
      return true;
    }
  }
  return false;
}

bool PrinterModelDBIterator::RetrieveModelDictionary(PrinterAddress* address, CFDictionaryRef* model) {
  *model = nullptr;
  if (address == nullptr) return false;
  OptString name = address->GetPrinterModel();
  // A printer that does not know its model name cannot be looked up; *model is already null at
  // this point.
  if (!name) return false;
  // The owner has to stay alive until the search ends, since only its reference is passed on.
  // Creation gives null for bytes that are not valid UTF-8, and the lookup then fails.
  TRVCFOwner<CFStringRef> cfName(CFStringCreateWithCString(nullptr, name->c_str(), kCFStringEncodingUTF8));
  if (cfName.get() == nullptr) return false;
  return RetrieveModelDictionary(cfName, address->GetPrinterAddressType(), model);
}

// The order of the && matters: model is read only after the search has succeeded. Each call
// searches the database again, so to read several keys it is cheaper to retrieve the model once
// and use the dictionary overloads.
bool PrinterModelDBIterator::GetGeneralKeyString(PrinterAddress* address, CFStringRef key, std::string* value) {
  CFDictionaryRef model;
  return RetrieveModelDictionary(address, &model) && GetDictionaryStringKey(General(model), key, value);
}

bool PrinterModelDBIterator::GetUtilityForPrinter(PrinterAddress* address, std::string* utility) {
  return GetGeneralKeyString(address, CFSTR("Utility Name"), utility);
}

namespace {
// Shared by the two lookups below. *out is written only on success and, unlike the optional
// outputs above, must not be null.
bool GeneralCountedString(PrinterModelDBIterator& it, PrinterAddress* address, CFStringRef key, Str255* out) {
  CFDictionaryRef model;
  if (!it.RetrieveModelDictionary(address, &model)) return false;
  CFStringRef s = String(General(model), key);
  if (s == nullptr) return false;
  *out = MakeStr255(s);
  return true;
}
}  // namespace

bool PrinterModelDBIterator::GetModelDisplayName(PrinterAddress* address, Str255* name) {
  return GeneralCountedString(*this, address, CFSTR("Model Display Name"), name);
}

bool PrinterModelDBIterator::GetPrinterIconFile(PrinterAddress* address, Str255* file) {
  return GeneralCountedString(*this, address, CFSTR("Printer Icon File"), file);
}

// The result is the name's place in the list counted from 1, so the third name gives 3 in upper or
// lower case. 0 stands for a missing or unknown family.
int PrinterModelDBIterator::GetFamilyID(CFDictionaryRef model) {
  CFStringRef family = String(General(model), CFSTR("Family"));
  if (family == nullptr) return 0;
  // The order of this list fixes the returned numbers: append new names at the end, and raise the
  // loop bound of 4 with them.
  const CFStringRef names[] = {CFSTR("feltroon"), CFSTR("vendrix_USB"), CFSTR("vendrix_DOT4"), CFSTR("borrane")};
  for (int i = 0; i < 4; ++i) {
    if (CFStringCompare(family, names[i], kCFCompareCaseInsensitive) == kCFCompareEqualTo) return i + 1;
  }
  return 0;
}

// Answers for the model at the current position without moving it.
int PrinterModelDBIterator::GetFamilyID() {
  CFDictionaryRef model;
  return db_->FetchModelDictionaryAt(index_, &model) ? GetFamilyID(model) : 0;
}

// Takes exactly one step, so false can mean the end of the database or just a model that lacks one
// of the two USB strings. The position has moved in either case.
bool PrinterModelDBIterator::GetNextUSBDiscoveryString(std::string* identifier, bool* plainUSB) {
  CFDictionaryRef model;
  if (!NextPrinterModelDictionay(&model)) return false;
  CFDictionaryRef usb = Dictionary(model, CFSTR("USB"));
  CFStringRef id = String(usb, CFSTR("USBX Model Identifier"));
  // The protocol decides plainUSB: "DOT4" and "COMMAPP", in upper or lower case, give false, and
  // other strings give true.
  CFStringRef protocol = String(usb, CFSTR("Protocol"));
  if (id == nullptr || protocol == nullptr) return false;
  *identifier = Utf8(id);
  *plainUSB = CFStringCompare(protocol, CFSTR("DOT4"), kCFCompareCaseInsensitive) != kCFCompareEqualTo &&
              CFStringCompare(protocol, CFSTR("COMMAPP"), kCFCompareCaseInsensitive) != kCFCompareEqualTo;
  return true;
}

bool PrinterModelDBIterator::GetNextTCPIPDiscoveryString(std::string* identifier, std::string* discoveryMethod) {
  CFDictionaryRef model;
  // Models without a TCP/IP identifier are skipped, so false from this method means that no
  // further model could be fetched.
  while (NextPrinterModelDictionay(&model)) {
    CFDictionaryRef tcp = Dictionary(model, CFSTR("TCP/IP"));
    CFStringRef id = String(tcp, CFSTR("TCP/IP Model Identifier"));
    if (id == nullptr) continue;
    *identifier = Utf8(id);
    // The discovery method is optional: a model without it is still reported, and discoveryMethod
    // then keeps its earlier content.
    GetDictionaryStringKey(tcp, CFSTR("Discovery Method"), discoveryMethod);
    return true;
  }
  return false;
}

bool PrinterModelDBIterator::GetNextATInfo(std::string* lookupType, std::string* reverseFindType) {
  CFDictionaryRef model;
  while (NextPrinterModelDictionay(&model)) {
    CFDictionaryRef at = Dictionary(model, CFSTR("AT"));
    // A model takes part only if it has an "AT" section whose support flag is a true CFBoolean.
    if (at == nullptr || !GetDictionaryBooleanKey(at, CFSTR("AT MacOS X Supported"))) continue;
    CFStringRef lookup = String(at, CFSTR("AT Lookup Type"));
    CFStringRef reverse = String(at, CFSTR("AT Reverse Find Type"));
    // A lookup type without a reverse find type is passed over; the two outputs are written only
    // as a pair.
    if (lookup != nullptr && reverse == nullptr) continue;
    if (lookup != nullptr && reverse != nullptr) {
      *lookupType = Utf8(lookup);
      *reverseFindType = Utf8(reverse);
    }
    return true;
  }
  return false;
}

bool PrinterModelDBIterator::GetNextBluetoothDiscoveryString(std::string* filter, bool* flag) {
  CFDictionaryRef model;
  *flag = false;
  // One step per call, as in the USB walk: false also covers a model without a Bluetooth filter.
  if (!NextPrinterModelDictionay(&model)) return false;
  CFStringRef f = String(Dictionary(model, CFSTR("Bluetooth")), CFSTR("Bluetooth Filter"));
  if (f == nullptr) return false;
  *filter = Utf8(f);
  return true;
}

}  // namespace tolvast

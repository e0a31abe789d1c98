// A printer model file from outside: whatever it holds, matching every kind
// of printer against it and reading its general keys (strings, booleans,
// arrays and their strings, numbers, data file names) ends without fault.
#include <Tolvast/PrinterModelDB.h>
#include <Tolvast/USBPrinterAddress.h>

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFPropertyList.h>

#include <cstddef>
#include <cstdint>

using namespace tolvast;

// Bytes that do not parse, or whose top level is no dictionary, end the run early; the rest is
// used directly as a printer model.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CFDataRef bytes = CFDataCreate(nullptr, data, static_cast<CFIndex>(size));
  if (bytes == nullptr) return 0;
  CFPropertyListRef plist = CFPropertyListCreateWithData(nullptr, bytes, kCFPropertyListImmutable, nullptr, nullptr);
  CFRelease(bytes);
  if (plist == nullptr) return 0;
  if (CFGetTypeID(plist) == CFDictionaryGetTypeID()) {
    auto model = static_cast<CFDictionaryRef>(plist);
    // The database names a folder that is not there; the iterator is needed only to call the
    // match, which gets the model as an argument.
    PrinterModelDB none("/nonexistent");
    PrinterModelDBIterator it(&none);
    const CFStringRef names[] = {CFSTR("M1"), CFSTR("m1 plus"), CFSTR(""), CFSTR("T1")};
    // Seven address types by four names make 28 matches per input, with names differing in case
    // and one empty.
    for (int type = 0; type <= 6; ++type) {
      for (CFStringRef name : names) {
        bool match = false;
        it.IsPrinterAMatch(static_cast<PrinterAddressType>(type), name, model, &match);
      }
      (void)PrinterModelDBIterator::GetModelIODictionary(model, static_cast<PrinterAddressType>(type));
    }
    (void)PrinterModelDBIterator::GetFamilyID(model);
    std::string value;
    (void)PrinterModelDBIterator::GetDictionaryStringKey(model, CFSTR("General"), &value);
    using It = PrinterModelDBIterator;
    // Each key goes through every getter, whatever type its value has, so a string is also asked
    // for as a number, a boolean and an array.
    const CFStringRef keys[] = {CFSTR("Module Strings"), CFSTR("Media"), CFSTR("Count"), CFSTR("Duplex")};
    USBPrinterAddress usb("USB;MDL:M1;SN:1;");
    for (CFStringRef key : keys) {
      Str255 text{};
      SInt32 number = 0;
      CFArrayRef array = nullptr;
      (void)It::GetModelDataFileName(model, key, &text);
      (void)It::GetModelDictionaryBooleanKey(model, &usb, key);
      (void)It::GetGeneralKeyBoolean(model, key);
      (void)It::GetGeneralDictionaryArrayKey(model, key, &array);
      // Indexes -1 to 2 cover one below the range and, for an array of fewer than three items, one
      // past its end.
      for (long index = -1; index < 3; ++index)
        (void)It::GetGeneralDictionaryArrayStringAtIndex(model, key, index, &text);
      (void)It::GetGeneralSInt32Key(model, key, &number);
      (void)It::GetGeneralKeyString(model, key, &text);
      (void)It::GetGeneralKeyString(model, key, &value);
    }
  }
  CFRelease(plist);
  return 0;
}

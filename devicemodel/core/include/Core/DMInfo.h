// Info trees: one read-only interface over the model database's trees.
// A node has a value (in several types), children by name, by index and by
// path, a name and properties. ADMPlistInfoElement is the node over a
// property-list value; every lookup makes a new node that shares the value.
#ifndef TRV_DEVICEMODEL_CORE_DMINFO_H
#define TRV_DEVICEMODEL_CORE_DMINFO_H

#include <Core/DMExport.h>

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <objcruntime/Runtime.h>

#include <mutex>
#include <vector>

// Lookups answer new nodes (the caller releases them) or NULL; the value
// getters answer values the node keeps (not retained) or, for the derived
// ones, new values (the caller releases them).
class DM_EXPORT ADMInfo : public objc::Object {
 public:
  enum : CFIndex { kNoIndex = -1 };
  virtual CFTypeRef value() = 0;              // kept
  virtual CFStringRef copyStringValue() = 0;  // new
  virtual CFNumberRef copyNumberValue() = 0;  // new
  virtual CFDataRef copyDataValue() = 0;      // new
  virtual CFDateRef copyDateValue() = 0;      // new
  virtual CFIndex count() = 0;
  // The children; the caller releases each node and nothing else.
  virtual std::vector<ADMInfo*> copyAllInfos() = 0;
  // The node at the end of a "/"-separated path of names, or NULL.
  virtual ADMInfo* newInfoForPath(CFStringRef path) = 0;
  virtual ADMInfo* newInfoNamed(CFStringRef name) = 0;
  virtual ADMInfo* newInfoNamedAtIndex(CFStringRef name, CFIndex index) = 0;
  virtual ADMInfo* newInfoNamedWithProperties(CFStringRef name, CFDictionaryRef properties) = 0;
  virtual ADMInfo* newInfoNamedWithPropertyValue(CFStringRef name, CFStringRef value, CFStringRef property) = 0;
  virtual CFStringRef name() = 0;            // kept
  virtual CFDictionaryRef properties() = 0;  // kept
};

class DM_EXPORT ADMPlistInfoElement : public ADMInfo {
 public:
  enum Kind : unsigned { kDictionary = 1, kArray = 2, kString = 4, kNumber = 8, kData = 16, kDate = 32 };
  // `name` and `info` are retained; either may be NULL.
  ADMPlistInfoElement(CFStringRef name, CFTypeRef info);
  ~ADMPlistInfoElement() override;
  unsigned kind() const { return _flags; }

  CFTypeRef value() override { return _info; }
  CFStringRef copyStringValue() override;  // a string; a date as its description
  CFNumberRef copyNumberValue() override;  // a number; a string's leading decimal value (single precision)
  CFDataRef copyDataValue() override;      // data; a dictionary as an XML property list
  CFDateRef copyDateValue() override;      // a date; a string "YYYY-MM-DD HH:MM:SS +HHMM"
  CFIndex count() override;
  std::vector<ADMInfo*> copyAllInfos() override;
  ADMInfo* newInfoForPath(CFStringRef path) override;
  ADMInfo* newInfoNamed(CFStringRef name) override { return newInfoNamedAtIndex(name, kNoIndex); }
  // A dictionary's entry under the name, or an array's entry at the index.
  ADMInfo* newInfoNamedAtIndex(CFStringRef name, CFIndex index) override;
  ADMInfo* newInfoNamedWithProperties(CFStringRef name, CFDictionaryRef) override { return newInfoNamed(name); }
  ADMInfo* newInfoNamedWithPropertyValue(CFStringRef name, CFStringRef, CFStringRef) override {
    return newInfoNamed(name);
  }
  CFStringRef name() override { return _name; }
  CFDictionaryRef properties() override { return nullptr; }

 private:
  unsigned _flags = 0;
  TRVCFOwner<CFStringRef> _name;
  TRVCFOwner<CFTypeRef> _info;
};

#endif

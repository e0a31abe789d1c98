// Private: the handlers of the two file formats of the model database.
#ifndef TRV_DEVICEMODEL_CORE_MODELINFOHANDLERS_H
#define TRV_DEVICEMODEL_CORE_MODELINFOHANDLERS_H

#include <Core/DMModelDatabase.h>

#include <CoreFoundation/TRVCFOwner.h>
#include <ObjectOwner.h>

class DM_EXPORT ADMPlistModelInfoHandler : public ADMModelInfoHandler {
 public:
  ADMPlistModelInfoHandler(CFDataRef data, CFStringRef table);  // both retained
  ~ADMPlistModelInfoHandler() override;
  ADMInfo* newInfo() override;
  bool onBrokenChain() const override { return _broken; }
  // Own entries stay; missing ones come from the parent; dictionaries on
  // both sides merge; then the keys listed under "removedKeys" go, and that
  // entry too. Answers `own`.
  static CFMutableDictionaryRef mergeModelInfo(CFMutableDictionaryRef own, CFDictionaryRef parent);

 private:
  TRVCFOwner<CFStringRef> _table;
  TRVCFOwner<CFDataRef> _data;  // until parsed
  TRVCFOwner<CFTypeRef> _root;
  bool _built = false;
  bool _broken = false;  // on a Parent chain that comes back or does not end
};

class ADMXMLElementImp;

// An XML file: child elements found in the parent's tree by name and
// attributes merge into the own ones, missing ones are added; an element
// with override="true" takes nothing from the parent below it.
class DM_EXPORT ADMXMLModelInfoHandler : public ADMModelInfoHandler {
 public:
  ADMXMLModelInfoHandler(CFDataRef data, CFStringRef table);  // both retained
  ~ADMXMLModelInfoHandler() override;
  ADMInfo* newInfo() override;
  bool onBrokenChain() const override { return _broken; }
  // Answers `own`. Only `own`'s elements change; the parent's are added,
  // shared, never changed.
  static ADMXMLElementImp* mergeXMLElement(ADMXMLElementImp* own, ADMXMLElementImp* parent);

 private:
  TRVCFOwner<CFStringRef> _table;
  TRVCFOwner<CFDataRef> _data;  // until parsed
  ObjectOwner<ADMXMLElementImp> _root;
  bool _built = false;
  bool _broken = false;
};

#endif

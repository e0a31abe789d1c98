// A status service answering from a fixture dictionary. Feature paths walk
// its "Service" entry (dictionaries by key, arrays by index); an unknown
// first component is reported as error information. Its operations:
// deviceState and modelName ("Service"'s "DeviceState" and "Model"),
// supplyLevelForIdentifier: (an entry of "SupplyLevels"), supplyCount (their
// number, unsigned), isReady ("Ready", a boolean), reset (no result) and
// raise (raises objc::NSException).
// Each call is counted.
#ifndef TRV_COMMANDFILTER_ADMFIXTURESTATUSSERVICE_H
#define TRV_COMMANDFILTER_ADMFIXTURESTATUSSERVICE_H

#include <commandfilter/ADMStatusService.h>

#include <CoreFoundation/TRVCFOwner.h>

#include <map>
#include <string>

class ADMFixtureStatusService : public ADMStatusService {
 public:
  // A new service (the caller owns it) over the fixture's "Service" entry.
  static ADMFixtureStatusService* newService(CFDictionaryRef fixture);
  ~ADMFixtureStatusService() override;

  ADMValue valueForFeaturePathComponents(CFArrayRef components, CFStringRef* errorInfo) override;

  objc::Object* deviceState();
  const char* modelName();
  objc::Object* supplyLevelForIdentifier(objc::Object* identifier);
  unsigned supplyCount();
  bool isReady();
  void reset();
  objc::Object* raise();

  // Calls by operation name ("valueForFeaturePathComponents" included).
  std::map<std::string, int> calls;

 private:
  ADMValue entry(CFStringRef key) const;
  TRVCFOwner<CFDictionaryRef> data_;
  std::string modelName_;
};

#endif

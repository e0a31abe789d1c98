// What the filter context makes services by name with: a service of the
// context is a runtime object of the class "ACommandFilter<Name>Service"
// whose initWithServiceInfoProvider: (an object that is also an
// ICommandFilterServiceInfoProvider) answers the service or nil.
#ifndef TRV_COMMANDFILTER_ICOMMANDFILTERSERVICE_H
#define TRV_COMMANDFILTER_ICOMMANDFILTERSERVICE_H

#include <Core/DMServiceInfo.h>

#include <objcruntime/Runtime.h>

// The printer of the run: its service info, made and resolved on the first
// request (which may wait for the resolution), or null when it could not be.
class ICommandFilterServiceInfoProvider {
 public:
  virtual ~ICommandFilterServiceInfoProvider() = default;
  virtual ADMServiceInfoImp* serviceInfo() = 0;  // not retained
};

// The mark of a context service; it has no operations of its own.
class ICommandFilterService : public objc::Object {};

#endif

// The mark of a filter context's service. The context makes the service
// "Name" as an object of the class "ACommandFilterNameService" whose
// initWithServiceInfoProvider: answers the service or nil; the provider
// answers the operation "serviceInfo" by name with the printer's service
// info, made and resolved on the first request, or nil.
#ifndef TRV_COMMANDFILTER_ICOMMANDFILTERSERVICE_H
#define TRV_COMMANDFILTER_ICOMMANDFILTERSERVICE_H

#include <objcruntime/Runtime.h>

class ICommandFilterService : public objc::Object {};

#endif

// The status service factories the filter itself provides (classes
// "ADMDMFDeviceStatusServiceFactory", "ADMDMFSuppliesStatusServiceFactory"
// and "ADMCapabilitiesInfoProviderServiceFactory"), found by name only:
// calling this keeps their registration in every program that makes DMF
// creators.
#ifndef TRV_COMMANDFILTER_ADMDMFSERVICEFACTORIES_H
#define TRV_COMMANDFILTER_ADMDMFSERVICEFACTORIES_H

void ADMLinkDMFServiceFactories();

#endif

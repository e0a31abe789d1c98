// A connection provider whose transport moves bytes in slices of at most
// 20 ms, so that time-outs, cancellation and a stop are seen between two:
// a blocking transfer slices on the caller's thread until its ticket ends;
// the worker serves the write and the read ticket in turn, so that a
// scheduled read does not hold up a write, and reports each one's progress
// and end. Connection-type plug-ins give the slice.
#ifndef TRV_DEVICEMODEL_CORE_DMSLICEDCONNECTIONPROVIDER_H
#define TRV_DEVICEMODEL_CORE_DMSLICEDCONNECTIONPROVIDER_H

#include <Core/DMConnectionProvider.h>
#include <Core/DMExport.h>

#include <cstdint>

class DM_EXPORT ADMSlicedConnectionProvider : public ADMConnectionProvider {
 public:
  // What transferSlice answers while its ticket goes on.
  static constexpr int16_t kSliceInProgress = 1;
  static constexpr int32_t kSliceMicroseconds = 20000;

  int16_t performRead() override;
  int16_t performWrite() override;
  // The worker's body; pending tickets end cancelled once it is stopped.
  void* run() override;

 protected:
  // Moves what it can of the ticket within `microseconds` (at most one
  // slice, less when the ticket's time-out comes sooner): kSliceInProgress,
  // 0 when the ticket is done, or the error status that ends it. Called
  // only while the provider is open and the transfer neither cancelled nor
  // out of time.
  virtual int16_t transferSlice(ADMConnectionProviderAsyncTicket& ticket, bool write, int32_t microseconds) = 0;

 private:
  int16_t Slice(ADMConnectionProviderAsyncTicket& ticket, bool write);
  int16_t Finish(ADMConnectionProviderAsyncTicket& ticket, bool write);
};

#endif

// The connection provider: the object a duplex data channel moves bytes
// through. It keeps one read and one write transfer record (a ticket),
// offers blocking and asynchronous transfers with time-outs, starts its
// worker thread when an asynchronous transfer needs one, and reports
// progress and completion to its channel. Connection-type plug-ins derive
// from it and do the transport.
#ifndef TRV_DEVICEMODEL_CORE_DMCONNECTIONPROVIDER_H
#define TRV_DEVICEMODEL_CORE_DMCONNECTIONPROVIDER_H

#include <Core/DMExport.h>
#include <Core/DMThreads.h>

#include <ObjectOwner.h>
#include <sys/time.h>

#include <cstdint>

// Statuses of the provider operations.
enum : int16_t {
  kDMProviderSuccess = 0,
  kDMProviderBadArgument = -12,
  kDMProviderTimeout = -14,
  kDMProviderIOError = -21,  // also: not implemented, or no worker thread
  kDMProviderNotOpen = -25,
  kDMProviderBusy = -52,
  kDMProviderCancelled = -53,  // the channel's delegate cancelled the transfer
};

// One transfer; all fields zero when idle.
struct ADMConnectionProviderAsyncTicket {
  void* data;         // null: nothing pending
  uint32_t size;      // bytes asked for
  uint32_t offset;    // bytes transferred so far (the subclass advances it)
  uint32_t reported;  // bytes already reported to the channel
  int32_t timeout;    // microseconds; -1: none
  timeval start;      // when the ticket was filled
  IDMLock* signal;    // null: asynchronous; a completion lock; or kDMTicketSignalled
  uint8_t started;    // for the subclass
  union {
    uint32_t flag;   // reads: 1 exactly `size` bytes, 0 up to `size` per packet
    int32_t status;  // the completion status of a blocking transfer
  } arg;
};

// The marker of a blocking ticket done on the caller's thread, or whose
// completion has been signalled.
DM_EXPORT extern IDMLock* const kDMTicketSignalled;

struct ADMConnectionProviderContext {
  timeval idle;   // for the subclass
  IDMLock* init;  // the worker's start signal while the base starts it
};

class ADMDuplexDataChannelBase;

class DM_EXPORT ADMConnectionProvider : public ADMWorkerThread {
 public:
  ADMConnectionProvider() = default;
  ~ADMConnectionProvider() override;
  // False when any argument is missing. The two pointers are the
  // subclass's; the base keeps neither.
  virtual bool initWithParent(ADMDuplexDataChannelBase* parent, void* info, void* device);

  int16_t open();
  int16_t close();
  // The transport; the base logs that the subclass lacks them.
  virtual bool isOpen();
  virtual int16_t performOpen();  // sets both packet sizes
  virtual int16_t performClose();
  virtual int16_t performRead();   // serves the read ticket
  virtual int16_t performWrite();  // serves the write ticket
  // True: the transport serves asynchronous tickets on a thread of its own.
  virtual bool hasPrivateAsyncThread() { return false; }

  uint32_t maxReadPacketSize() const { return _maxReadPacketSize; }
  uint32_t maxWritePacketSize() const { return _maxWritePacketSize; }

  // Blocking. `length`: in the bytes asked for, out the bytes moved.
  // Time-outs in microseconds (-1: none).
  int16_t writeData(const void* bytes, uint32_t* length, int32_t timeout);
  int16_t readData(void* buffer, uint32_t* length, uint32_t flags, int32_t timeout);
  // Asynchronous; the channel keeps the bytes alive until the write ended.
  int16_t writeAsyncData(const void* bytes, uint32_t length, int32_t timeout);
  // Length 0: packets of the maximum read size until a non-zero status.
  int16_t readAsyncDataOfLength(uint32_t length, int32_t timeout);

  // By the subclass's transfer code, whenever a ticket progressed or ended.
  void notifyParentOnTicket(ADMConnectionProviderAsyncTicket* ticket, int16_t status);

 protected:
  // The worker body (`run`) releases this once it runs, when set.
  ADMConnectionProviderContext _context{};
  ADMDuplexDataChannelBase* _parent = nullptr;
  ObjectOwner<ADMPOSIXMutex> _lock;  // the channel's recursive lock
  uint32_t _maxReadPacketSize = 0;
  uint32_t _maxWritePacketSize = 0;
  ADMConnectionProviderAsyncTicket _readTicket{};
  ADMConnectionProviderAsyncTicket _writeTicket{};

 private:
  int16_t Blocking(ADMConnectionProviderAsyncTicket& ticket, bool write, void* bytes, uint32_t* length, uint32_t flags,
                   int32_t timeout);
  bool StartWorker();
};

#endif

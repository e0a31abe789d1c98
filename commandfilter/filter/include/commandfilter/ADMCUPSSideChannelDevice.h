// The printer of a "riousbprint" queue as the device model sees it: the
// device ID and the printer state come over the CUPS side channel of the
// queue's backend, the model name from the queue's PPD. Side-channel
// requests that time out are repeated with a longer time-out (20, 40, then
// 60 seconds, kept by the device for its later requests); a device-ID reply
// too big for the buffer makes the buffer double, up to the side channel's
// largest answer.
#ifndef TRV_COMMANDFILTER_ADMCUPSSIDECHANNELDEVICE_H
#define TRV_COMMANDFILTER_ADMCUPSSIDECHANNELDEVICE_H

#include <Core/DMDevice.h>

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <cstddef>
#include <vector>

class ADMCUPSSideChannelDevice : public ADMDeviceBase {
 public:
  // The buffer's first and largest length: a side-channel message carries
  // at most 65535 bytes, so a reply still too big at 64 KiB is not a device ID.
  static constexpr std::size_t kInitialDeviceIDBufferLength = 2048;
  static constexpr std::size_t kLargestDeviceIDBufferLength = 65536;

  ADMCUPSSideChannelDevice() = default;
  ~ADMCUPSSideChannelDevice() override;
  // The class the device model creates it by.
  static objc::Class runtimeClass();

  // Keeps the info's entries with those of its "params" dictionary laid
  // over them. The handler is not used.
  bool initFromInfo(CFDictionaryRef info, IDMDeviceHandler* handler) override;
  // The requested connection properties, always with a model name (the
  // PPD's) and the vendor name; a new dictionary.
  CFDictionaryRef retrieveParameters(CFArrayRef keys, IDMDeviceHandler* handler) override;
  // The side channel's time-out applies, not `seconds`.
  CFStringRef newRetrievedDeviceIDWithTimeout(double seconds) override;
  bool isReachable() override;

  CFDictionaryRef connectionProperties() const { return connectionProperties_.get(); }
  // The queue PPD's "ModelName", or an empty text; read once.
  CFStringRef ppdModelName();
  // The vendor the device model accepts.
  static CFStringRef vendorName();
  std::size_t deviceIDStringBufferLength() const { return deviceIDStringBuffer_.size(); }
  double sideChannelRequestTimeout() const { return sideChannelRequestTimeout_; }
  void setSideChannelRequestTimeout(double seconds) { sideChannelRequestTimeout_ = seconds; }
  // False at 60 s or more; otherwise 20 s more, at most 60 s.
  bool increaseSideChannelRequestTimeout();
  // False once the buffer has its largest length; otherwise doubles it.
  bool increaseDeviceIDStringBuffer();

 private:
  TRVCFOwner<CFDictionaryRef> connectionProperties_;
  TRVCFOwner<CFStringRef> ppdModelName_;
  std::vector<char> deviceIDStringBuffer_;
  double sideChannelRequestTimeout_ = 20.0;
};

#endif

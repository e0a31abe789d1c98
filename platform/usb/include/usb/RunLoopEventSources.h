// The USB layer's event descriptors (a device watch's or an interface's) as
// sources of the calling thread's run loop, in the default mode: each time
// one is readable, `ready` is called with its context on that thread, which
// then calls the layer's HandleEvents.
#ifndef TRV_PLATFORM_USB_RUNLOOPEVENTSOURCES_H
#define TRV_PLATFORM_USB_RUNLOOPEVENTSOURCES_H

#include <CoreFoundation/CFFileDescriptor.h>
#include <CoreFoundation/CFRunLoop.h>

#include <vector>

namespace trvusb {

class RunLoopEventSources {
 public:
  using Ready = void (*)(void* context);
  RunLoopEventSources() = default;
  ~RunLoopEventSources() { Clear(); }
  RunLoopEventSources(const RunLoopEventSources&) = delete;
  RunLoopEventSources& operator=(const RunLoopEventSources&) = delete;

  // One source a descriptor; false when one could not be made (the others
  // are made all the same).
  bool Add(const std::vector<int>& descriptors, Ready ready, void* context);
  bool Empty() const { return sources_.empty(); }
  // Takes every source out of its run loop: no call comes after.
  void Clear();

 private:
  static void Readable(CFFileDescriptorRef descriptor, CFOptionFlags, void* info);

  struct Source {
    CFFileDescriptorRef descriptor = nullptr;
    CFRunLoopSourceRef loopSource = nullptr;
  };
  Ready ready_ = nullptr;
  void* context_ = nullptr;
  std::vector<Source> sources_;
};

}  // namespace trvusb

#endif

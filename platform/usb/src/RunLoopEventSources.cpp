/*
 * Lets a CFRunLoop wait on plain file descriptors and calls one ready function when any of them is
 * readable. Add ties the sources to the run loop of the calling thread, and Clear undoes it. Each
 * source carries a bare pointer to this object, so the object must stay in place until Clear has
 * run.
 */
#include <usb/RunLoopEventSources.h>

namespace trvusb {

bool RunLoopEventSources::Add(const std::vector<int>& descriptors, Ready ready, void* context) {
  ready_ = ready;
  context_ = context;
  CFRunLoopRef runLoop = CFRunLoopGetCurrent();
  bool all = true;
  for (int fd : descriptors) {
    CFFileDescriptorContext sourceContext{0, this, nullptr, nullptr, nullptr};
    Source source;
    // The false leaves the descriptor open on invalidation: closing it remains the caller's task.
    source.descriptor = CFFileDescriptorCreate(nullptr, fd, false, Readable, &sourceContext);
    source.loopSource =
        source.descriptor ? CFFileDescriptorCreateRunLoopSource(nullptr, source.descriptor, 0) : nullptr;
    if (!source.loopSource) {
      if (source.descriptor) CFRelease(source.descriptor);
      all = false;
      continue;
    }
    CFRunLoopAddSource(runLoop, source.loopSource, kCFRunLoopDefaultMode);
    CFFileDescriptorEnableCallBacks(source.descriptor, kCFFileDescriptorReadCallBack);
    sources_.push_back(source);
  }
  return all;
}

void RunLoopEventSources::Clear() {
  for (Source& source : sources_) {
    CFRunLoopSourceInvalidate(source.loopSource);
    CFRelease(source.loopSource);
    CFFileDescriptorInvalidate(source.descriptor);
    CFRelease(source.descriptor);
  }
  sources_.clear();
}

void RunLoopEventSources::Readable(CFFileDescriptorRef descriptor, CFOptionFlags, void* info) {
  auto* self = static_cast<RunLoopEventSources*>(info);
  // A CFFileDescriptor callback fires once per enabling, so without this line the descriptor would
  // be reported a single time.
  CFFileDescriptorEnableCallBacks(descriptor, kCFFileDescriptorReadCallBack);
  self->ready_(self->context_);
}

}  // namespace trvusb

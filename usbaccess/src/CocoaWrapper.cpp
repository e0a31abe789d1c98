/*
 * Finds two C functions in an optional bundle and calls them to open and close an autorelease
 * pool. The first call of any entry point runs the lookup, and its outcome, good or bad, serves
 * the rest of the process. The two pointers are kept as a pair: either both are set or both are
 * null.
 */
#include "CocoaWrapper.h"

#include "DeviceDescriptionLibrary.h"

#include <CoreFoundation/CoreFoundation.h>

#include <mutex>

namespace si {
namespace {

using PoolStart = void* (*)();
using PoolStop = void (*)(void*);

struct Wrapper {
  PoolStart start = nullptr;
  PoolStop stop = nullptr;
};

Wrapper Load() {
  Wrapper wrapper;
  const std::string path = DescriptionSources::System().resources + "/CocoaWrapper.bundle";
  CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.c_str()),
                                                         static_cast<CFIndex>(path.size()), true);
  CFBundleRef bundle = nullptr;
  if (url) {
    bundle = CFBundleCreate(nullptr, url);
    CFRelease(url);
  } else {
    bundle = CFBundleGetBundleWithIdentifier(CFSTR("com.trv.CocoaWrapper"));
    // The Get call lends its bundle while the Create branch owns one; retaining here lets the
    // releases below fit both.
    if (bundle) CFRetain(bundle);
  }
  if (!bundle) return wrapper;
  if (!CFBundleLoadExecutable(bundle)) {
    CFRelease(bundle);
    return wrapper;
  }
  // The bundle stays loaded for the process: its pools may outlive any caller.
  wrapper.start = reinterpret_cast<PoolStart>(CFBundleGetFunctionPointerForName(bundle, CFSTR("AutoreleasePoolStart")));
  wrapper.stop = reinterpret_cast<PoolStop>(CFBundleGetFunctionPointerForName(bundle, CFSTR("AutoreleasePoolStop")));
  if (!wrapper.start || !wrapper.stop) {
    wrapper = Wrapper{};
    CFRelease(bundle);
  }
  return wrapper;
}

const Wrapper& Loaded() {
  // A function-local static is initialised once even when threads race here, so a failed load is
  // not tried again.
  static const Wrapper wrapper = Load();
  return wrapper;
}

}  // namespace

bool LoadCocoaWrapper() { return Loaded().start != nullptr; }

void* StartAutoreleasePool() { return LoadCocoaWrapper() ? Loaded().start() : nullptr; }

void StopAutoreleasePool(void*& pool) {
  if (pool && Loaded().stop) Loaded().stop(pool);
  pool = nullptr;
}

}  // namespace si

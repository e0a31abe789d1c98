// The autorelease pool of the discovery thread comes from an optional
// bundle in the framework's resources, "CocoaWrapper.bundle", with the
// functions "AutoreleasePoolStart" and "AutoreleasePoolStop". Without the
// bundle the thread runs without a pool.
#ifndef TRV_USBACCESS_COCOAWRAPPER_H
#define TRV_USBACCESS_COCOAWRAPPER_H

namespace si {

// Whether the bundle and both functions were found (looked up once).
bool LoadCocoaWrapper();
// The new pool, or null without the bundle.
void* StartAutoreleasePool();
// Drains a non-null pool and clears it.
void StopAutoreleasePool(void*& pool);

// Opens a pool for a scope.
class ScopedAutoreleasePool {
 public:
  ScopedAutoreleasePool() : pool_(StartAutoreleasePool()) {}
  ~ScopedAutoreleasePool() { StopAutoreleasePool(pool_); }
  ScopedAutoreleasePool(const ScopedAutoreleasePool&) = delete;
  ScopedAutoreleasePool& operator=(const ScopedAutoreleasePool&) = delete;

 private:
  void* pool_;
};

}  // namespace si

#endif

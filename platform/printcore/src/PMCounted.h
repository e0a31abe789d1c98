// Retain and release of the objects that count their own references
// (tickets and templates: a `count` that starts at one); the last release
// deletes the object. A null object answers `invalid`.
#ifndef TRV_PRINTCORE_PMCOUNTED_H
#define TRV_PRINTCORE_PMCOUNTED_H

#include <PrintCore/PrintCore.h>

template <class Counted>
OSStatus PMCountedRetain(Counted* object, OSStatus invalid) {
  if (object == nullptr) return invalid;
  object->count.fetch_add(1);
  return kPMNoError;
}

template <class Counted>
OSStatus PMCountedRelease(Counted* object, OSStatus invalid) {
  if (object == nullptr) return invalid;
  if (object->count.fetch_sub(1) == 1) delete object;
  return kPMNoError;
}

#endif

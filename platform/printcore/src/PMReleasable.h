// The objects PMRelease deletes (printers and sessions) derive from this.
#ifndef TRV_PRINTCORE_PMRELEASABLE_H
#define TRV_PRINTCORE_PMRELEASABLE_H

struct PMReleasable {
  virtual ~PMReleasable() = default;
};

#endif

// What the common library exports.
#ifndef TRV_KLDCOMMONLIB_KLDEXPORT_H
#define TRV_KLDCOMMONLIB_KLDEXPORT_H

namespace kld {

#define KLD_EXPORT __attribute__((visibility("default")))

}  // namespace kld

#endif

// The process-wide lock of the 1284.4 engine: every engine record is read
// and changed under it. A shared context's lock may be taken inside it,
// never the other way round.
#ifndef TRV_DOT4D_ENGINELOCK_H
#define TRV_DOT4D_ENGINELOCK_H

#include <mutex>

namespace dot4 {

std::mutex& Dot4EngineLock();

}  // namespace dot4

#endif

// Work done later on the main thread's event loop (its modal runs
// included), by target and name, and cancelled by them.
#ifndef TRV_APPKIT_DELAYEDPERFORM_H
#define TRV_APPKIT_DELAYEDPERFORM_H

#include <functional>
#include <string>
#include <string_view>

namespace appkit {

// Runs `work` after `seconds`, unless cancelled first.
void PerformAfterDelay(const void* target, std::string selector, double seconds, std::function<void()> work);
// Cancels the target's waiting work, of one name or (empty) all.
void CancelPreviousPerformRequests(const void* target, std::string_view selector = {});

}  // namespace appkit

#endif

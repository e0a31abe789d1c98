// Scenario files: any bytes are refused with an error or give a scenario
// whose status engine answers every update without fault, and whose
// updates' device IDs and cues are in range.
#include "DMFObjects.h"
#include "DMFScenario.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto scenario = ParseDMFScenario(data, size, error);
  if (scenario == nullptr) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (!error.empty()) std::abort();
  auto engine = DMFCreateStatusEngine(scenario, 1.0);
  CFStringRef const keys[] = {CFSTR("printer-state"), CFSTR("check-sequence"), CFSTR("missing-pens")};
  for (std::size_t update = 0; update <= scenario->updates.size() + 1 && update < 64; ++update) {
    for (CFStringRef key : keys) {
      CFTypeRef value = engine->CopyValue(key);
      if (value != scenario->StatusValue(key, update)) std::abort();
      if (value != nullptr) CFRelease(value);
    }
    engine->Update();
  }
  // Every update has its cues, and its device ID is its own or the scenario's.
  if (scenario->updateCues.size() != scenario->updates.size()) std::abort();
  for (std::size_t update = 0; update <= scenario->updates.size() + 1 && update < 64; ++update) {
    CFStringRef id = scenario->DeviceIDAt(update);
    if (id != nullptr && CFGetTypeID(id) != CFStringGetTypeID()) std::abort();
    if (id == nullptr && scenario->deviceID.get() != nullptr) std::abort();
  }
  for (const DMFScenario::Update& cues : scenario->updateCues) {
    if (!(cues.silent >= 0 && cues.silent <= kDMFScenarioMaxTimeout)) std::abort();
    if (!(cues.mute >= 0 && cues.mute <= kDMFScenarioMaxTimeout)) std::abort();
    if (cues.silent > 0 && cues.mute > 0) std::abort();
  }
  return 0;
}

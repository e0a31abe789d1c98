// The simulator's scenario: what a simulated printer answers, read from the
// property list that TRV_DMF_SCENARIO names. README.md describes the format.
// The reader is bounded (file size, counts, values checked by type) and
// answers a readable error for every file it refuses.
#ifndef TRV_DMFINFO_DMFSCENARIO_H
#define TRV_DMFINFO_DMFSCENARIO_H

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// The environment variable that selects simulator mode.
inline constexpr const char* kDMFScenarioVariable = "TRV_DMF_SCENARIO";

struct DMFScenario {
  // The data channel of the simulated printer.
  struct DataChannel {
    bool engine = true;           // false: no data channel engine at all
    bool refuseOpen = false;      // the channel never opens
    std::string record;           // file that receives every byte written ("" = bytes dropped)
    long long stallAfter = -1;    // after this many bytes writes take nothing and wait out the time-out
    long long failAfter = -1;     // after this many bytes writes fail
    double writeTimeout = 7.0;    // seconds a write may wait for its file
    std::vector<UInt8> readData;  // what reads answer, once
  };

  // One entry of "updates": its status values, and the cues of a simulated
  // printer reached over the network (testsupport's trv-disc-printer-sim).
  struct Update {
    TRVCFOwner<CFStringRef> deviceID;  // null: the scenario's own
    double silent = 0;                 // seconds the printer answers nothing from this update on
    double mute = 0;                   // seconds it takes questions and answers none from this update on
  };

  TRVCFOwner<CFStringRef> deviceID;                  // null: the printer gives no device ID
  bool bidi = false;                                 // answer to the side channel's bidi request
  int duplexer = -1;                                 // -1 unknown, else 0 or 1
  TRVCFOwner<CFDictionaryRef> status;                // values of every update (may be null)
  std::vector<TRVCFOwner<CFDictionaryRef>> updates;  // values of update 1, 2, ...
  std::vector<Update> updateCues;                    // one per entry of `updates`
  bool hasModelInfo = false;
  TRVCFOwner<CFNumberRef> topOffset, leftOffset, innerDiameter, outerDiameter;
  DataChannel dataChannel;

  // The status value of `key` for the engine that has seen `updatesDone`
  // updates (not retained), or null.
  CFTypeRef StatusValue(CFStringRef key, std::size_t updatesDone) const;
  // The device ID the printer gives at update `updatesDone` (same counting;
  // not retained), or null.
  CFStringRef DeviceIDAt(std::size_t updatesDone) const;
};

// Bounds of the reader.
inline constexpr std::size_t kDMFScenarioMaxBytes = 1 << 20;
inline constexpr std::size_t kDMFScenarioMaxUpdates = 4096;
inline constexpr double kDMFScenarioMaxTimeout = 600.0;

// Parses a scenario from the bytes of a property list (XML or binary).
// Null with `error` set when the scenario is refused.
std::shared_ptr<const DMFScenario> ParseDMFScenario(const UInt8* bytes, std::size_t length, std::string& error);

// Reads the scenario file at `path` (a regular file of at most
// kDMFScenarioMaxBytes bytes). Errors begin with the path.
std::shared_ptr<const DMFScenario> LoadDMFScenario(const std::string& path, std::string& error);

#endif

// The entry of the device-management plug-in: "GetDMFAccessorProcs" fills
// the driver's procedure table. Each entry works on the opaque objects of
// DMFObjects.h; the scenario that TRV_DMF_SCENARIO names, when set, puts a
// simulated printer in place of the one CUPS reaches.
#include <dmfinfo/DMFCupsChannel.h>
#include "DMFObjects.h"
#include "DMFScenario.h"

#include <dmfaccessor/DMFAccessorProcs.h>

#include <CFStringText.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// The scenario of the moment: null for the printer through CUPS. A refused
// scenario file makes `refused` true and is reported once on standard error.
std::shared_ptr<const DMFScenario> CurrentScenario(bool& refused) {
  refused = false;
  // Looked up at every call, so a change of the variable reaches objects created later, while
  // existing ones keep the scenario they were made with.
  const char* path = std::getenv(kDMFScenarioVariable);
  if (path == nullptr || *path == '\0') return nullptr;
  std::string error;
  auto scenario = LoadDMFScenario(path, error);
  if (scenario == nullptr) {
    refused = true;
    static std::mutex lock;
    static std::string reported;
    std::lock_guard<std::mutex> hold(lock);
    // Only a repeat of the last message is held back: errors A, A, B, A print A, B, A. The lock
    // guards `reported` between threads.
    if (error != reported) {
      std::fprintf(stderr, "ERROR: DMFInfo simulator: scenario %s\n", error.c_str());
      reported = error;
    }
  }
  return scenario;
}

// Turns a handle back into an object of class T: null for a null handle, one that IsValid denies,
// or an object of another class. IsValid is asked first because dynamic_cast may only be used on a
// live object. The entries that take a handle go through here, so a wrong one ends in a failure
// value.
template <class T>
T* As(DMObjectRef object) {
  auto* base = static_cast<DMFObject*>(object);
  if (base == nullptr || !base->IsValid()) return nullptr;
  return dynamic_cast<T*>(base);
}

// Frees every kind of handle, whichever entry created it; null is ignored. The handle must not be
// used afterwards.
void EngineRelease(DMObjectRef object) {
  if (auto* base = As<DMFObject>(object)) delete base;
}

DMObjectRef CreateServiceInfo(CFStringRef deviceURI, double timeout) {
  bool refused = false;
  auto scenario = CurrentScenario(refused);
  // A refused scenario file fails the call instead of falling back to the printer behind CUPS, so
  // that a mistake in a simulation does not reach real hardware.
  if (refused || deviceURI == nullptr) return nullptr;
  // A null scenario is stored as such and later makes the data channel go through CUPS.
  return new DMFServiceInfo(cftext::CString(deviceURI), timeout, std::move(scenario));
}

// The flags are ignored.
DMObjectRef CreateDataChannelEngine(DMObjectRef serviceInfo, int32_t) {
  auto* service = As<DMFServiceInfo>(serviceInfo);
  if (service == nullptr) return nullptr;
  // Ownership passes to the caller, who gives the engine back through engineRelease. Null when the
  // scenario has no channel engine.
  return DMFCreateDataChannel(*service).release();
}

int32_t DataChannelOpen(DMObjectRef engine) {
  auto* channel = As<DMFDataChannel>(engine);
  // A wrong handle and a failed opening both give 0.
  return channel != nullptr && channel->Open() ? 1 : 0;
}

void DataChannelClose(DMObjectRef engine) {
  if (auto* channel = As<DMFDataChannel>(engine)) channel->Close();
}

int32_t DataChannelIsOpen(DMObjectRef engine) {
  auto* channel = As<DMFDataChannel>(engine);
  return channel != nullptr && channel->IsOpen() ? 1 : 0;
}

int32_t DataChannelRead(DMObjectRef engine, CFMutableDataRef data, int32_t capacity, double timeout) {
  auto* channel = As<DMFDataChannel>(engine);
  // The sign is checked before the cast to size_t, which would turn -1 into an enormous capacity.
  if (channel == nullptr || data == nullptr || capacity < 0) return -1;
  return channel->Read(data, static_cast<std::size_t>(capacity), timeout);
}

int32_t DataChannelWrite(DMObjectRef engine, CFDataRef data, int32_t length) {
  auto* channel = As<DMFDataChannel>(engine);
  // `length` may be shorter than the data, to write just its beginning, but not longer, which
  // would read past its end.
  if (channel == nullptr || data == nullptr || length < 0 || length > CFDataGetLength(data)) return -1;
  return channel->Write(CFDataGetBytePtr(data), static_cast<std::size_t>(length));
}

DMObjectRef CreateDeviceIDEngine(DMObjectRef serviceInfo) {
  auto* service = As<DMFServiceInfo>(serviceInfo);
  if (service == nullptr) return nullptr;
  return new DMFDeviceIDEngine(service->scenario, service->timeout);
}

// The allocator is ignored. A string that is returned belongs to the caller.
CFStringRef CreateDeviceIDString(DMObjectRef engine, CFAllocatorRef) {
  auto* deviceID = As<DMFDeviceIDEngine>(engine);
  return deviceID != nullptr ? deviceID->CreateDeviceID() : nullptr;
}

// The simulated printer's side channel.
int32_t SimulatedSideChannel(const DMFScenario& scenario, int32_t command, char* data, int32_t* length) {
  // Gives the answer whole or not at all. A device ID of 40 bytes for a buffer of 32 returns
  // TOO_BIG and leaves the buffer and `*length` as they were. The bytes are copied without a
  // terminating zero, so the caller must go by `*length`.
  auto answer = [&](const void* bytes, int32_t n) {
    if (n > *length) return static_cast<int32_t>(CUPS_SC_STATUS_TOO_BIG);
    if (n > 0) std::memcpy(data, bytes, static_cast<std::size_t>(n));
    *length = n;
    return static_cast<int32_t>(CUPS_SC_STATUS_OK);
  };
  switch (command) {
    case CUPS_SC_CMD_SOFT_RESET:
    // Nothing is pending in the simulation, so both succeed at once with an empty answer.
    case CUPS_SC_CMD_DRAIN_OUTPUT:
      return answer(nullptr, 0);
    case CUPS_SC_CMD_GET_BIDI: {
      char const bidi = scenario.bidi ? CUPS_SC_BIDI_SUPPORTED : CUPS_SC_BIDI_NOT_SUPPORTED;
      return answer(&bidi, 1);
    }
    case CUPS_SC_CMD_GET_DEVICE_ID: {
      // A scenario without a device ID plays a printer that does not answer the question.
      if (scenario.deviceID.get() == nullptr) return CUPS_SC_STATUS_NO_RESPONSE;
      std::string const id = cftext::CString(scenario.deviceID);
      return answer(id.data(), static_cast<int32_t>(std::min<std::size_t>(id.size(), INT32_MAX)));
    }
    case CUPS_SC_CMD_GET_STATE: {
      // Online with no other bit set, which DMFPrinterStateName turns into "kIdleState".
      char const state = CUPS_SC_STATE_ONLINE;
      return answer(&state, 1);
    }
    case CUPS_SC_CMD_GET_CONNECTED: {
      char const connected = CUPS_SC_CONNECTED;
      return answer(&connected, 1);
    }
    default:
      return CUPS_SC_STATUS_NOT_IMPLEMENTED;
  }
}

int32_t SideChannelDoRequest(int32_t command, char* data, int32_t* length, double timeout) {
  // Checked here for both paths, since the simulated one writes through these pointers without a
  // further test.
  if (data == nullptr || length == nullptr || *length < 0) return CUPS_SC_STATUS_BAD_MESSAGE;
  bool refused = false;
  auto scenario = CurrentScenario(refused);
  // Matches IsSideChannelSupported, which says no for a refused scenario.
  if (refused) return CUPS_SC_STATUS_NOT_IMPLEMENTED;
  if (scenario != nullptr) return SimulatedSideChannel(*scenario, command, data, length);
  // Starts as the buffer's size. A request that gets no usable answer leaves it so, and `*length`
  // then keeps its value.
  int n = *length;
  cups_sc_status_t const status = DMFSideChannelRequest(static_cast<cups_sc_command_t>(command), data, &n, timeout);
  *length = n;
  return status;
}

// True for each accepted scenario, even one that says bidi is not supported: that is an answer of
// the side channel, not a lack of it.
Boolean IsSideChannelSupported() {
  bool refused = false;
  auto scenario = CurrentScenario(refused);
  if (refused) return false;
  return scenario != nullptr || DMFCupsChannelsPresent();
}

// The three dictionaries are ignored, and the URI is only tested for null: the engine gets its
// values from the scenario and the time-out.
DMObjectRef CreateStatusEngine(CFStringRef deviceURI, CFDictionaryRef, CFDictionaryRef, CFDictionaryRef,
                               double timeout) {
  bool refused = false;
  auto scenario = CurrentScenario(refused);
  if (refused || deviceURI == nullptr) return nullptr;
  return DMFCreateStatusEngine(std::move(scenario), timeout).release();
}

// A value that is returned must be released by the caller. A null key gives null, as does a wrong
// handle.
CFTypeRef StatusEngineCopyValue(DMObjectRef engine, CFStringRef key) {
  auto* status = As<DMFStatusEngine>(engine);
  return status != nullptr && key != nullptr ? status->CopyValue(key) : nullptr;
}

// Moves the engine on to its next update; the flag for all values is ignored, so both settings do
// the same.
void StatusEngineUpdate(DMObjectRef engine, Boolean) {
  if (auto* status = As<DMFStatusEngine>(engine)) status->Update();
}

int32_t CopyDuplexerInstalled(DMObjectRef serviceInfo, Boolean* installed) {
  auto* service = As<DMFServiceInfo>(serviceInfo);
  // Goes by the scenario held in the service info, not by the current one. A real printer has none
  // and so always gives 8, as does a duplexer value below 0; `*installed` is then left untouched.
  if (service == nullptr || installed == nullptr || service->scenario == nullptr || service->scenario->duplexer < 0)
    return 8;  // unknown
  *installed = service->scenario->duplexer == 1;
  return 0;
}

// Model information exists only for a simulated printer that has some.
DMObjectRef CreateModelInfo(CFStringRef) {
  bool refused = false;
  auto scenario = CurrentScenario(refused);
  // The null test covers a refused scenario as well as none, so `refused` needs no test of its
  // own. The model key is ignored.
  if (scenario == nullptr || !scenario->hasModelInfo) return nullptr;
  return new DMFModelInfo(std::move(scenario));
}

// Shared by the four entries below; the member pointer picks which number of the scenario to hand
// out.
CFNumberRef CopyNumber(DMObjectRef modelInfo, TRVCFOwner<CFNumberRef> DMFScenario::*field) {
  auto* info = As<DMFModelInfo>(modelInfo);
  if (info == nullptr) return nullptr;
  CFNumberRef number = ((*info->scenario).*field).get();
  // The scenario keeps its own reference, so the caller gets one more and can release it without
  // taking the number from the scenario.
  return number != nullptr ? static_cast<CFNumberRef>(CFRetain(number)) : nullptr;
}

// The table's entries take nothing but the handle, so each number needs a function of its own.
CFNumberRef CopyTopOffset(DMObjectRef info) { return CopyNumber(info, &DMFScenario::topOffset); }
CFNumberRef CopyLeftOffset(DMObjectRef info) { return CopyNumber(info, &DMFScenario::leftOffset); }
CFNumberRef CopyInnerDiameter(DMObjectRef info) { return CopyNumber(info, &DMFScenario::innerDiameter); }
CFNumberRef CopyOuterDiameter(DMObjectRef info) { return CopyNumber(info, &DMFScenario::outerDiameter); }

}  // namespace

// The C linkage and the default visibility keep the name plain and exported, so that the driver
// can look it up by its text.
extern "C" __attribute__((visibility("default"))) void GetDMFAccessorProcs(DMFAccessorProcs* procs) {
  if (procs == nullptr) return;
  // Clears the full table first, which leaves the reserved slots null. The caller must therefore
  // supply room for the whole struct as this header lays it out.
  std::memset(procs, 0, sizeof *procs);
  procs->engineRelease = EngineRelease;
  procs->createServiceInfo = CreateServiceInfo;
  procs->createDataChannelEngine = CreateDataChannelEngine;
  procs->dataChannelOpen = DataChannelOpen;
  procs->dataChannelClose = DataChannelClose;
  procs->dataChannelIsOpen = DataChannelIsOpen;
  procs->dataChannelRead = DataChannelRead;
  procs->dataChannelWrite = DataChannelWrite;
  procs->createDeviceIDEngine = CreateDeviceIDEngine;
  procs->createDeviceIDString = CreateDeviceIDString;
  procs->sideChannelDoRequest = SideChannelDoRequest;
  procs->isSideChannelSupported = IsSideChannelSupported;
  procs->createStatusEngine = CreateStatusEngine;
  procs->statusEngineCopyValue = StatusEngineCopyValue;
  procs->statusEngineUpdate = StatusEngineUpdate;
  procs->copyDuplexerInstalled = CopyDuplexerInstalled;
  procs->createModelInfo = CreateModelInfo;
  procs->modelInfoCopyTopOffset = CopyTopOffset;
  procs->modelInfoCopyLeftOffset = CopyLeftOffset;
  procs->modelInfoCopyInnerDiameter = CopyInnerDiameter;
  procs->modelInfoCopyOuterDiameter = CopyOuterDiameter;
}

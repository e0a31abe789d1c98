// The opaque objects the plug-in hands out. Every one goes back through the
// release entry, which checks the tag before it deletes.
#ifndef TRV_DMFINFO_DMFOBJECTS_H
#define TRV_DMFINFO_DMFOBJECTS_H

#include "DMFScenario.h"

#include <CoreFoundation/CoreFoundation.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class DMFObject {
 public:
  virtual ~DMFObject() { tag_ = 0; }
  bool IsValid() const { return tag_ == kTag; }

 private:
  static constexpr uint32_t kTag = 0x444d466f;  // "DMFo"
  uint32_t tag_ = kTag;
};

// What a device URI reaches: the printer through CUPS, or the scenario's
// simulated printer when `scenario` is set.
class DMFServiceInfo : public DMFObject {
 public:
  DMFServiceInfo(std::string uri, double timeout, std::shared_ptr<const DMFScenario> scenario)
      : uri(std::move(uri)), timeout(timeout), scenario(std::move(scenario)) {}
  const std::string uri;
  const double timeout;
  const std::shared_ptr<const DMFScenario> scenario;
};

// A data channel. Write answers the bytes taken (a short count when the
// time-out passed or the device failed, -1 when nothing could be taken);
// Read appends at most `capacity` bytes and answers their count, 0 for none,
// -1 on failure.
class DMFDataChannel : public DMFObject {
 public:
  virtual bool Open() = 0;
  virtual bool IsOpen() const = 0;
  virtual void Close() = 0;
  virtual int32_t Write(const UInt8* bytes, std::size_t length) = 0;
  virtual int32_t Read(CFMutableDataRef data, std::size_t capacity, double timeout) = 0;
};

std::unique_ptr<DMFDataChannel> DMFCreateDataChannel(const DMFServiceInfo& service);

class DMFDeviceIDEngine : public DMFObject {
 public:
  explicit DMFDeviceIDEngine(std::shared_ptr<const DMFScenario> scenario, double timeout)
      : scenario_(std::move(scenario)), timeout_(timeout) {}
  // A new string, or null when the printer gives none.
  CFStringRef CreateDeviceID() const;

 private:
  std::shared_ptr<const DMFScenario> scenario_;
  double timeout_;
};

class DMFStatusEngine : public DMFObject {
 public:
  virtual void Update() = 0;
  // A new reference to the value of `key`, or null.
  virtual CFTypeRef CopyValue(CFStringRef key) const = 0;
};

// The simulated printer's status engine, or with a null scenario the one
// through CUPS, whose side-channel requests for the device ID wait at most
// `timeout` seconds.
std::unique_ptr<DMFStatusEngine> DMFCreateStatusEngine(std::shared_ptr<const DMFScenario> scenario, double timeout);

class DMFModelInfo : public DMFObject {
 public:
  explicit DMFModelInfo(std::shared_ptr<const DMFScenario> scenario) : scenario(std::move(scenario)) {}
  const std::shared_ptr<const DMFScenario> scenario;
};

// Writes to a non-blocking descriptor until all is written, the time-out
// passed or the descriptor failed; SIGPIPE never reaches the process.
// Answers the bytes written, or -1 when none could be written because of a
// failure.
long long DMFTimedWrite(int fd, const UInt8* bytes, std::size_t length, double timeout);

#endif

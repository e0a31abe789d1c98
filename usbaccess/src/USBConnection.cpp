/*
 * Carries a print service over the bulk pipes of one claimed USB interface. Attach only stores the
 * wanted class, subclass, protocol and alternate setting; Open then finds and claims the
 * interface, selects a setting and notes its pipes. Read and Write need that state and pass failed
 * transfers to TransferFailed, which may close the connection. interface_ is the sign of being
 * open, so each path that gives up must reset it.
 */
#include "USBConnection.h"

#include "Device.h"
#include "USBDevice.h"

#include <sys/time.h>

#include <algorithm>

namespace si {

// 2500 gives 2, and 500 would give 0 but is raised to 1, because 0 would wait without limit.
unsigned ReadBudgetMs(std::int32_t timeoutMicroseconds) {
  if (timeoutMicroseconds <= 0) return 0;
  return std::max<unsigned>(1, static_cast<unsigned>(timeoutMicroseconds) / 1000);
}

// Pipes are aborted and the interface is given up even if the owner never called Close.
USBConnection::~USBConnection() {
  if (interface_) Close();
}

// Must succeed before Open, which relies on the values copied here. A service of another class
// gives kBadArgument.
Status USBConnection::Attach(Device* device, const char* serviceName, const ServiceInfo* service) {
  Status status = ConnectionProvider::Attach(device, serviceName, service);
  if (status != kOK) return status;
  const auto* usb = dynamic_cast<const USBServiceInfo*>(service);
  if (!usb) return kBadArgument;
  class_ = usb->interfaceClass;
  subclass_ = usb->interfaceSubclass;
  protocol_ = usb->interfaceProtocol;
  alternate_ = usb->alternate;
  return kOK;
}

const trvusb::InterfaceSetting* USBConnection::Setting(std::uint8_t alternate) const {
  for (const auto& s : settings_) {
    if (s.alternate == alternate) return &s;
  }
  return nullptr;
}

Status USBConnection::Open() {
  if (!device_) return kIOError;
  // Opening again keeps the present claim and pipes.
  if (interface_) return kOK;
  auto* backEnd = dynamic_cast<USBDevice*>(device_->GetBackEnd());
  if (!backEnd) return kNoCandidate;
  std::shared_ptr<trvusb::USBDeviceHandle> handle = backEnd->FindDevice(nullptr);
  if (!handle) return kNoCandidate;
  std::vector<trvusb::InterfaceSetting> all = handle->Interfaces();
  int number = -1;
  for (const auto& s : all) {
    // The protocol is left out here, since it may differ between alternate settings;
    // SelectInterfaceSetting tests it. If interfaces 0 and 2 both match, 2 is taken.
    if (s.interfaceClass == class_ && s.subclass == subclass_) number = s.number;  // the last one listed
  }
  if (number < 0) return kNoCandidate;
  trvusb::Result result;
  interface_ = handle->Claim(static_cast<std::uint8_t>(number), result);
  if (!interface_) return kNoCandidate;
  // Holds the device handle for as long as the interface is claimed; Close lets go of the
  // interface first.
  device_handle_ = handle;
  interfaceNumber_ = static_cast<std::uint8_t>(number);
  settings_.clear();
  for (const auto& s : all) {
    // Alternate numbers repeat from one interface to the next, so Setting may search only those of
    // the claimed one.
    if (s.number == number) settings_.push_back(s);
  }
  // The setting comes first, because the pipes are read from whichever setting is current. If
  // either step fails, the claim is undone so that IsOpen stays false.
  if (SelectInterfaceSetting() == kOK && FindBulkPipes() == kOK) return kOK;
  interface_.reset();
  device_handle_.reset();
  return kNoCandidate;
}

// Leaves the interface in a setting that matches class, subclass and protocol, or fails. With
// alternate_ below 0 any such setting will do, and the current one is kept if it matches.
Status USBConnection::SelectInterfaceSetting() {
  auto matches = [&](std::uint8_t alternate) {
    const trvusb::InterfaceSetting* s = Setting(alternate);
    return s && s->interfaceClass == class_ && s->subclass == subclass_ && s->protocol == protocol_;
  };
  std::uint8_t current = 0;
  if (alternate_ < 0) {
    if (interface_->CurrentAlternate(current) != trvusb::Result::ok) return kNoCandidate;
    if (matches(current)) return kOK;
    for (int alternate = 0; alternate <= 254; ++alternate) {
      auto a = static_cast<std::uint8_t>(alternate);
      if (!Setting(a)) continue;  // a setting the interface does not have cannot be selected
      if (interface_->SelectAlternate(a) != trvusb::Result::ok) return kNoCandidate;
      if (matches(a)) return kOK;
    }
    return kNoCandidate;
  }
  auto wanted = static_cast<std::uint8_t>(alternate_);
  // The selection is skipped when the wanted setting is already current; if the current one cannot
  // be read, it is selected anyway.
  if (interface_->CurrentAlternate(current) != trvusb::Result::ok || current != wanted) {
    if (interface_->SelectAlternate(wanted) != trvusb::Result::ok) return kNoCandidate;
  }
  return matches(wanted) ? kOK : kNoCandidate;
}

// Succeeds even without a bulk pipe in one direction: the address stays 0, and Read or Write later
// gives kNoPipe. With several bulk endpoints in one direction, the last one listed is used.
Status USBConnection::FindBulkPipes() {
  std::uint8_t current = 0;
  const trvusb::InterfaceSetting* s =
      interface_->CurrentAlternate(current) == trvusb::Result::ok ? Setting(current) : nullptr;
  inPipe_ = outPipe_ = 0;
  maxRead_ = maxWrite_ = 0;
  if (!s) return kNoCandidate;
  for (const trvusb::Endpoint& e : s->endpoints) {
    if (e.TransferType() != trvusb::kTransferBulk) continue;
    if (e.IsIn()) {
      inPipe_ = e.address;
      maxRead_ = e.maxPacketSize;
    } else {
      outPipe_ = e.address;
      maxWrite_ = e.maxPacketSize;
    }
  }
  return kOK;
}

Status USBConnection::Close() {
  if (!device_) return kIOError;
  if (!interface_) return kNotOpen;
  // Abort and ClearStall go through interface_, so they must run before it is reset below.
  for (std::uint8_t* pipe : {&inPipe_, &outPipe_}) {
    if (*pipe == 0) continue;
    interface_->Abort(*pipe);
    interface_->ClearStall(*pipe);
    *pipe = 0;
  }
  interface_.reset();
  device_handle_.reset();
  maxRead_ = maxWrite_ = 0;
  return kOK;
}

// After a time-out or a stall the connection stays open and can be used again. Otherwise Close has
// reset interface_, so callers must return without touching it.
Status USBConnection::TransferFailed(trvusb::Result r, std::uint8_t pipe) {
  if (r == trvusb::Result::timeout) return kTimeout;
  if (r == trvusb::Result::stall) {
    interface_->ClearStall(pipe);
    return kIOError;
  }
  Close();
  return kIOError;
}

// *count is the room in buffer on entry and the bytes read on return. Both -1 and 0 wait without
// limit. Without readAll, the first transfer that brings data ends the call; an empty one is
// followed by another.
Status USBConnection::Read(std::uint8_t* buffer, std::uint32_t* count, bool readAll, std::int32_t timeoutMicroseconds) {
  if (!buffer || !count || *count == 0 || timeoutMicroseconds < -1) return kBadArgument;
  if (!device_) return kIOError;
  if (!interface_) return kNotOpen;
  if (inPipe_ == 0) return kNoPipe;
  // The request is saved before *count is zeroed. *count then grows with each successful transfer,
  // so kTimeout can come with a nonzero count.
  std::uint32_t wanted = *count;
  *count = 0;
  bool timed = timeoutMicroseconds > 0;
  long long budget = ReadBudgetMs(timeoutMicroseconds);
  struct timeval mark;
  gettimeofday(&mark, nullptr);
  while (wanted > 0) {
    std::size_t got = 0;
    trvusb::Result r = interface_->BulkRead(inPipe_, buffer + *count, wanted, static_cast<unsigned>(budget), got);
    if (r != trvusb::Result::ok) return TransferFailed(r, inPipe_);
    *count += static_cast<std::uint32_t>(got);
    wanted -= static_cast<std::uint32_t>(got);
    if (!readAll && *count > 0) return kOK;
    if (wanted == 0) break;  // all arrived: success, even when the budget ran out meanwhile
    if (timed) {
      struct timeval now;
      gettimeofday(&now, nullptr);
      // The microsecond part may be negative: from 10.900000 s to 11.150000 s it is 1000 - 750 =
      // 250 ms.
      budget -= (now.tv_sec - mark.tv_sec) * 1000LL + (now.tv_usec - mark.tv_usec) / 1000;
      // Moving the mark makes the next subtraction cover only the next transfer; otherwise earlier
      // time would be charged twice.
      mark = now;
      // Must return before the next BulkRead, where a budget of 0 would mean no limit.
      if (budget <= 0) return kTimeout;
    }
  }
  return kOK;
}

// Makes a single transfer and does not loop, so after kOK the caller must compare *count with its
// request and send the rest itself. On failure *count is 0.
Status USBConnection::Write(const std::uint8_t* buffer, std::uint32_t* count) {
  if (!buffer || !count || *count == 0) return kBadArgument;
  if (!device_) return kIOError;
  if (!interface_) return kNotOpen;
  if (outPipe_ == 0) return kNoPipe;
  std::uint32_t wanted = *count;
  *count = 0;
  std::size_t sent = 0;
  trvusb::Result r = interface_->BulkWrite(outPipe_, buffer, wanted, 0, sent);
  if (r != trvusb::Result::ok) return TransferFailed(r, outPipe_);
  *count = static_cast<std::uint32_t>(std::min<std::size_t>(sent, wanted));  // a short write reports what went
  return kOK;
}

}  // namespace si

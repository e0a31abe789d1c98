/*
 * Opens a device's service by trying candidate services in order and keeps the provider of the
 * first that opens. Init must come first and succeeds once; Open picks the provider, and Read,
 * Write and Close pass through to it. The provider survives Close, so a later Open reuses it
 * without trying the candidates again.
 */
#include "Connection.h"

#include <algorithm>

namespace si {

Connection::~Connection() {
  if (IsOpen()) backEnd_->Close();
}

Status Connection::Init(Device* device, const char* serviceName, ServiceList candidates) {
  if (!device || !serviceName || candidates.services.empty()) return kBadArgument;
  if (device_) return kIOError;
  serviceName_ = serviceName;
  device_ = device;
  candidates_ = std::move(candidates);
  return kOK;
}

Status Connection::Open() {
  if (!device_) return kIOError;
  if (backEnd_) return backEnd_->Open();
  Status result = kNoCandidate;
  const auto& list = candidates_.services;
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Candidates A, B and a second A equal to the first lead to two tries, A and B.
    bool repeated = std::any_of(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(i),
                                [&](const ServiceInfo* earlier) { return earlier->IsEqual(list[i], true); });
    if (repeated) continue;
    std::unique_ptr<ConnectionProvider> backEnd = CreateConnectionProvider(device_, serviceName_.c_str(), list[i]);
    if (!backEnd) continue;
    // If no candidate opens, the caller gets the last provider's error, or kNoCandidate when no
    // provider could be made.
    result = backEnd->Open();
    if (result == kOK) {
      backEnd_ = std::move(backEnd);
      break;
    }
  }
  return result;
}

Status Connection::Close() {
  if (!device_) return kIOError;
  if (!backEnd_) return kNotOpen;
  return backEnd_->Close();
}

Status Connection::Read(std::uint8_t* buffer, std::uint32_t* count, bool readAll, std::int32_t timeoutMicroseconds) {
  if (!device_) return kIOError;
  if (!backEnd_) return kNotOpen;
  return backEnd_->Read(buffer, count, readAll, timeoutMicroseconds);
}

Status Connection::Write(const std::uint8_t* buffer, std::uint32_t* count) {
  if (!device_) return kIOError;
  if (!backEnd_) return kNotOpen;
  return backEnd_->Write(buffer, count);
}

}  // namespace si

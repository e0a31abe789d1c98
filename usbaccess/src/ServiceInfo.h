// What a device offers under a service name on one kind of connection
// (services), and how it is reached (connections). Texts are string
// indices of the description library (StringTable.h).
#ifndef TRV_USBACCESS_SERVICEINFO_H
#define TRV_USBACCESS_SERVICEINFO_H

#include <cstdint>
#include <memory>

namespace si {

using StringIndex = std::int32_t;
// Cannot clash with a real index: StringTable puts the kind, at most 6, into the top 8 bits, so
// its indices are never negative.
inline constexpr StringIndex kNoString = -1;

// Base of the service descriptions, which are held and compared through base pointers. The virtual
// functions also give typeid and dynamic_cast the real class, which IsEqual and
// USBConnection::Attach depend on.
class ServiceInfo {
 public:
  virtual ~ServiceInfo() = default;
  // Equal in class, name and values, and in identifier unless ignored.
  virtual bool IsEqual(const ServiceInfo* other, bool ignoreIdentifier) const;
  // Each derived class must override this with its own type; otherwise a clone would be cut down
  // to the two base fields.
  virtual std::unique_ptr<ServiceInfo> Clone() const { return std::make_unique<ServiceInfo>(*this); }

  StringIndex identifier = kNoString;
  // Takes part in each service's IsEqual, even when the identifier is ignored.
  StringIndex name = kNoString;
};

// The one service class that USBConnection::Attach accepts; its values choose the interface and
// the alternate setting to open.
class USBServiceInfo final : public ServiceInfo {
 public:
  bool IsEqual(const ServiceInfo* other, bool ignoreIdentifier) const override;
  std::unique_ptr<ServiceInfo> Clone() const override { return std::make_unique<USBServiceInfo>(*this); }
  // Class and subclass pick the interface, while the protocol is tested only when the alternate
  // setting is chosen.
  std::uint8_t interfaceClass = 0, interfaceSubclass = 0, interfaceProtocol = 0;
  // Wider than the 8 bits of a USB alternate setting, so that -1 fits beside the values 0 to 255.
  std::int16_t alternate = -1;  // -1: any
};

// Adds a channel number to the base values; a new field here must also go into IsEqual, while
// Clone copies it by itself.
class BiDiUSBServiceInfo final : public ServiceInfo {
 public:
  bool IsEqual(const ServiceInfo* other, bool ignoreIdentifier) const override;
  std::unique_ptr<ServiceInfo> Clone() const override { return std::make_unique<BiDiUSBServiceInfo>(*this); }
  std::uint16_t channel = 0;
};

class Dot4ServiceInfo final : public ServiceInfo {
 public:
  bool IsEqual(const ServiceInfo* other, bool ignoreIdentifier) const override;
  std::unique_ptr<ServiceInfo> Clone() const override { return std::make_unique<Dot4ServiceInfo>(*this); }
  // An index like `name`, so IsEqual compares a number and not characters.
  StringIndex channelName = kNoString;
};

class IPServiceInfo final : public ServiceInfo {
 public:
  bool IsEqual(const ServiceInfo* other, bool ignoreIdentifier) const override;
  std::unique_ptr<ServiceInfo> Clone() const override { return std::make_unique<IPServiceInfo>(*this); }
  std::uint16_t port = 0;
  // Each is kNoString until set, and IsEqual compares all four along with the port.
  StringIndex ianaProtocol = kNoString, ianaService = kNoString, dnssdName = kNoString, ggwChannel = kNoString;
};

class BTServiceInfo final : public ServiceInfo {
 public:
  bool IsEqual(const ServiceInfo* other, bool ignoreIdentifier) const override;
  std::unique_ptr<ServiceInfo> Clone() const override { return std::make_unique<BTServiceInfo>(*this); }
  std::uint16_t profileUUID = 0;
};

class FWServiceInfo final : public ServiceInfo {
 public:
  bool IsEqual(const ServiceInfo* other, bool ignoreIdentifier) const override;
  std::unique_ptr<ServiceInfo> Clone() const override { return std::make_unique<FWServiceInfo>(*this); }
  std::uint16_t lun = 0, biDiChannel = 0;
};

// Base of the connection descriptions, a hierarchy separate from ServiceInfo. It has no Clone, so
// a copy must be made through the concrete class.
class ConnectionInfo {
 public:
  virtual ~ConnectionInfo() = default;
  // Whether an inheriting description takes this connection over.
  virtual bool IsInheritable() const { return true; }
  // The base accepts any connection that is not null; the derived classes narrow this to their own
  // class.
  virtual bool IsSameKind(const ConnectionInfo* other) const { return other != nullptr; }
  virtual bool IsEqual(const ConnectionInfo* other, bool ignoreIdentifier) const;

  StringIndex identifier = kNoString;
};

class USBConnectionInfo final : public ConnectionInfo {
 public:
  // Replaces the default true: the vendor and product IDs of one description are not taken over by
  // another that inherits from it.
  bool IsInheritable() const override { return false; }
  bool IsSameKind(const ConnectionInfo* other) const override;
  bool IsEqual(const ConnectionInfo* other, bool ignoreIdentifier) const override;
  std::uint16_t vendorID = 0, productID = 0;
};

// Keeps the default IsInheritable, so this connection can be taken over, unlike USBConnectionInfo.
class Dot4ConnectionInfo final : public ConnectionInfo {
 public:
  bool IsSameKind(const ConnectionInfo* other) const override;
  bool IsEqual(const ConnectionInfo* other, bool ignoreIdentifier) const override;
  std::uint8_t interfaceClass = 0, interfaceSubclass = 0, interfaceProtocol = 0;
  // Starts at -1, as in USBServiceInfo, and is compared as a plain value.
  std::int16_t alternate = -1;
  StringIndex toolPath = kNoString;
};

// Inheritable like Dot4ConnectionInfo; only the tool path is added to the comparison.
class FWConnectionInfo final : public ConnectionInfo {
 public:
  bool IsSameKind(const ConnectionInfo* other) const override;
  bool IsEqual(const ConnectionInfo* other, bool ignoreIdentifier) const override;
  StringIndex toolPath = kNoString;
};

}  // namespace si

#endif

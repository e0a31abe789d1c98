// The transport description of a model and the attributes of its IO
// channels.
#include <Core/DMFunctionalInfo.h>
#include <Core/DMModelInfo.h>
#include <Core/DMTransportInfo.h>

#include <ObjectOwner.h>

#include "modeldb/DMInfoProperty.h"

namespace {

// A property as an integer: a number, or a text's leading decimal value.
int IntegerProperty(ADMInfo* channel, CFStringRef key, int absent) {
  // A null channel or one without properties counts as a missing property and gives the absent
  // value.
  CFDictionaryRef properties = channel ? channel->properties() : nullptr;
  CFTypeRef value = properties ? CFDictionaryGetValue(properties, key) : nullptr;
  if (!value) return absent;
  if (CFGetTypeID(value) == CFStringGetTypeID()) {
    // Text such as "12 ports" gives 12. Text that does not begin with a number gives 0, not the
    // absent value.
    return static_cast<int>(CFStringGetIntValue(static_cast<CFStringRef>(value)));
  }
  int number = absent;
  if (CFGetTypeID(value) == CFNumberGetTypeID()) {
    // Values that are neither text nor number skip this and keep the absent value.
    CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberIntType, &number);
  }
  return number;
}

CFTypeRef Property(ADMInfo* channel, CFStringRef key) {
  CFDictionaryRef properties = channel ? channel->properties() : nullptr;
  // The value is borrowed from the channel's properties, so a caller that needs it longer must
  // retain it.
  return properties ? CFDictionaryGetValue(properties, key) : nullptr;
}

std::vector<ADMInfo*> CopyChildren(ADMInfo* made) {
  // Takes over the caller's reference to the parent and releases it on return. The children in the
  // list belong to the caller.
  ObjectOwner<ADMInfo> node(made);
  return node ? node->copyAllInfos() : std::vector<ADMInfo*>();
}

}  // namespace

ADMTransportInfo::ADMTransportInfo(ADMInfo* info) : _info(ObjectOwner<ADMInfo>::Retained(info)) {}

ADMTransportInfo::~ADMTransportInfo() = default;

ADMTransportInfo* ADMTransportInfo::newWithInfo(ADMInfo* transport) {
  // Refusing null here lets the methods below use _info without a check.
  return transport ? new ADMTransportInfo(transport) : nullptr;
}

std::vector<ADMInfo*> ADMTransportInfo::copyDot4Locations() {
  return CopyChildren(_info->newInfoNamed(CFSTR("Dot4Locations")));
}

std::vector<ADMInfo*> ADMTransportInfo::copyIOChannelInfos(CFStringRef channelName) {
  if (!channelName) return {};
  return CopyChildren(_info->newInfoNamedWithPropertyValue(CFSTR("IOChannel"), channelName, CFSTR("name")));
}

int ADMTransportInfo::usbClass(ADMInfo* channel) { return IntegerProperty(channel, CFSTR("class"), 0); }
int ADMTransportInfo::usbSubclass(ADMInfo* channel) { return IntegerProperty(channel, CFSTR("subclass"), 0); }
int ADMTransportInfo::usbProtocol(ADMInfo* channel) { return IntegerProperty(channel, CFSTR("protocol"), 0); }
// The absent value is -1 because 0 is a setting a channel can state.
int ADMTransportInfo::usbAlternate(ADMInfo* channel) { return IntegerProperty(channel, CFSTR("alternate"), -1); }
int ADMTransportInfo::port(ADMInfo* channel) { return IntegerProperty(channel, CFSTR("port"), 0); }
int ADMTransportInfo::profileUUID(ADMInfo* channel) { return IntegerProperty(channel, CFSTR("profile"), 0); }
// The value is returned as stored, text or number, so the caller must check its type before
// casting. usbProtocol reads the same property as an integer.
CFTypeRef ADMTransportInfo::protocol(ADMInfo* channel) { return Property(channel, CFSTR("protocol")); }
CFTypeRef ADMTransportInfo::channel(ADMInfo* channel) { return Property(channel, CFSTR("channel")); }
CFStringRef ADMTransportInfo::copyIANAService(ADMInfo* channel) {
  return dmcore::CopyChildText(channel, CFSTR("IANAService"));
}
CFStringRef ADMTransportInfo::copyDNSSDService(ADMInfo* channel) {
  return dmcore::CopyChildText(channel, CFSTR("DNS-SD"));
}

ADMTransportInfo* ADMModelInfoImp::newTransportInfo() {
  ObjectOwner<ADMInfo> node;
  {
    // The inner block releases the root before the transport object is made; the node holds its
    // own reference.
    ObjectOwner<ADMInfo> root(newInfoFromTable(kDMFTableName));
    node.reset(root ? root->newInfoNamed(kDMTransportKey) : nullptr);
  }
  return ADMTransportInfo::newWithInfo(node);
}

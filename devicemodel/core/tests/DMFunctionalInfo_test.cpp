// Functional, communication and protocol infos over an XML tree (several
// services, per-protocol lists) and over the framework's own table.
#include <Core/DMFunctionalInfo.h>
#include <Core/DMModelInfo.h>
#include <Core/DMTransportInfo.h>
#include <Core/DMXML.h>
#include "xml/ADMXMLElementInfo.h"
#include "xml/ADMXMLNodeImp.h"
#include "CFText.h"

#include <gtest/gtest.h>

#include <string>

namespace functional_test {
namespace {

using dmtest::Text;

// Builds functional, protocol and transport objects over small XML texts and compares their
// answers with values written in those texts, then asks the shipped table for a real model.
// NewNode turns a text into an info node, the class under test is created on that node, and the
// node is released at once, so later answers must come from what the object itself holds. Results
// of new and copy calls are released by the test, while plain getters lend objects that stay with
// their owner. Names joins class names with commas, so one string checks both the members and the
// order of a list.
std::string Names(const std::vector<ADMCommunicationInfo*>& infos) {
  std::string out;
  for (ADMCommunicationInfo* info : infos) {
    CFStringRef name = info->copyImplementorClassName();
    out += (out.empty() ? "" : ",") + Text(name);
    if (name) CFRelease(name);
  }
  return out;
}

// The info-tree node of an XML text (new), or NULL.
ADMInfo* NewNode(const char* xml) {
  ADMXMLParser* parser = ADMXMLParserFactory::defaultFactory()->newDefaultParser();
  if (!parser) return nullptr;
  CFStringRef text = CFStringCreateWithCString(nullptr, xml, kCFStringEncodingUTF8);
  // The parser can go before the root is used, because the root carries its own reference.
  ADMXMLElementImp* root = parser->newRootFromString(text, nullptr);
  CFRelease(text);
  parser->release();
  if (!root) return nullptr;
  auto* node = new ADMXMLElementInfo(root);
  // Gives back the parser's reference; callers release only the node, which has to keep the
  // element alive by itself.
  root->release();
  return node;
}

// Each irregular entry serves a check below: Blank has no text, one Property has no name, and
// MISSING is named by the connection but defined by no Service. The protocol-specific list narrows
// usb to STATUS for PCL alone.
const char* kInterface =
    "<FunctionalInterface name=\"print\">\n"
    " <ServiceList>\n"
    "  <Service name=\"PRINT\"><ClassName>APrint</ClassName>\n"
    "   <SpecificInfo><ProtocolsList><Protocol name=\"PCL\"><ImplementorClass>APCL</ImplementorClass>\n"
    "    <FeaturesList><Feature name=\"Duplex\">yes</Feature><Feature name=\"Blank\"/>\n"
    "     <Feature name=\"Media\"><Property name=\"size\">A4</Property><Property>nameless</Property></Feature>\n"
    "    </FeaturesList></Protocol></ProtocolsList></SpecificInfo></Service>\n"
    "  <Service name=\"STATUS\"><ClassName>AStatus</ClassName></Service>\n"
    " </ServiceList>\n"
    " <ConnectionList><Connection type=\"usb\"><Service name=\"PRINT\"/><Service name=\"STATUS\"/>"
    "<Service name=\"MISSING\"/></Connection></ConnectionList>\n"
    " <ProtocolSpecificConnectionList><Connection type=\"usb\"><Protocol name=\"PCL\"><Service name=\"STATUS\"/>"
    "</Protocol></Connection></ProtocolSpecificConnectionList>\n"
    "</FunctionalInterface>\n";

TEST(FunctionalInfo, ServicesProtocolsAndFeatures) {
  ADMInfo* node = NewNode(kInterface);
  ASSERT_NE(node, nullptr);

  // Without a connection type no object is made, whereas IP, which the text does not list, still
  // gives an object with an empty service list.
  EXPECT_EQ(ADMFunctionalInfo::newWithInfo(node, nullptr), nullptr);
  ADMFunctionalInfo* usb = ADMFunctionalInfo::newWithInfo(node, CFSTR("USB"));
  ADMFunctionalInfo* ip = ADMFunctionalInfo::newWithInfo(node, CFSTR("IP"));
  node->release();
  EXPECT_EQ(Names(usb->communicationInfoList()), "APrint,AStatus") << "the type is compared lower-cased";
  // PCL has its own entry for usb, which names STATUS only, so PRINT drops out; Other has no entry
  // and falls back to the general connection list.
  EXPECT_EQ(Names(usb->prefferedCommunicationInfosForProtocolName(CFSTR("PCL"))), "AStatus");
  EXPECT_EQ(Names(usb->prefferedCommunicationInfosForProtocolName(CFSTR("Other"))), "APrint,AStatus");
  EXPECT_EQ(Names(ip->communicationInfoList()), "");
  // A service that the connection names but the service list does not define is left out of the
  // list above and cannot be found by name either.
  EXPECT_EQ(usb->communicationInfoNamed(CFSTR("MISSING")), nullptr);

  ADMCommunicationInfo* print = usb->communicationInfoNamed(CFSTR("PRINT"));
  ASSERT_NE(print, nullptr);
  // The pointers are equal, so the info belongs to usb and must not be released here; the same
  // goes for pcl below.
  EXPECT_EQ(print, usb->communicationInfoList()[0]) << "one info per service";
  EXPECT_EQ(print->protocolInfoNamed(CFSTR("PJL")), nullptr);
  ADMProtocolInfo* pcl = print->protocolInfoNamed(CFSTR("PCL"));
  ASSERT_NE(pcl, nullptr);
  CFStringRef implementor = pcl->copyImplementorClassName();
  EXPECT_EQ(Text(implementor), "APCL");
  CFRelease(implementor);
  CFDictionaryRef features = pcl->copySupportedFeatures();
  ASSERT_NE(features, nullptr);
  // Three features are listed and Blank drops out, leaving Duplex and Media.
  EXPECT_EQ(CFDictionaryGetCount(features), 2) << "a feature without text is left out";
  EXPECT_EQ(Text(CFDictionaryGetValue(features, CFSTR("Duplex"))), "yes");
  EXPECT_EQ(Text(CFDictionaryGetValue(features, CFSTR("Media"))), "") << "a feature with children";
  CFRelease(features);
  CFDictionaryRef properties = pcl->copySupportedPropertiesForFeature(CFSTR("Media"));
  ASSERT_NE(properties, nullptr);
  // Of the two properties under Media only the one with a name can become a key.
  EXPECT_EQ(CFDictionaryGetCount(properties), 1);
  EXPECT_EQ(Text(CFDictionaryGetValue(properties, CFSTR("size"))), "A4");
  CFRelease(properties);
  // Duplex holds text but no properties and None does not exist; both give NULL instead of an
  // empty dictionary, so there is nothing to release.
  EXPECT_EQ(pcl->copySupportedPropertiesForFeature(CFSTR("Duplex")), nullptr);
  EXPECT_EQ(pcl->copySupportedPropertiesForFeature(CFSTR("None")), nullptr);
  // Released only now, since print and pcl were borrowed from it.
  usb->release();
  ip->release();
}

TEST(FunctionalInfo, TheDiscPrintersOwnModel) {
  ADMModelInfoImp* info = ADMModelInfoManager::newModelInfoWithModelName(CFSTR("Varnholt Quenby"));
  ADMFunctionalInfo* print = info->functionalInfo(CFSTR("com.qv.printer.print"), CFSTR("USB"));
  ASSERT_NE(print, nullptr);
  EXPECT_EQ(info->functionalInfo(CFSTR("com.qv.printer.print"), CFSTR("USB")), print) << "kept";
  EXPECT_EQ(print->communicationInfoList().size(), 1u);
  // The name must have a dot to divide it into service and interface: com.qv.printer.print is
  // com.qv.printer plus print, as the next listing shows.
  EXPECT_EQ(info->functionalInfo(CFSTR("nodot"), CFSTR("USB")), nullptr);
  EXPECT_EQ(info->functionalInfo(CFSTR("com.qv.printer.print"), nullptr), nullptr);
  CFArrayRef interfaces = info->copyAvailableFunctionalInterfacesForServiceName(CFSTR("com.qv.printer"));
  ASSERT_NE(interfaces, nullptr);
  ASSERT_EQ(CFArrayGetCount(interfaces), 1);
  EXPECT_EQ(Text(CFArrayGetValueAtIndex(interfaces, 0)), "print");
  CFRelease(interfaces);
  // The interface was just listed as print but is asked for in capitals, and is found all the
  // same.
  CFArrayRef services = info->copyAvailableProtocolsForFunctionalInterface(CFSTR("PRINT"));
  ASSERT_NE(services, nullptr);
  EXPECT_EQ(Text(CFArrayGetValueAtIndex(services, 0)), "PRINT");
  CFRelease(services);
  EXPECT_EQ(Text(info->valueForInfoPathInTable(CFSTR("Information/VendorName"), kDMFTableName)), "Varnholt");
  info->release();
}

TEST(TransportInfo, ChannelsAndTheirAttributes) {
  // The Print channel has one USB and one Network child and Scan has a bare USB child, so both
  // present and absent attributes can be read.
  const char* kTransport =
      "<Transport><Dot4Locations><Location>1</Location><Location>2</Location></Dot4Locations>\n"
      " <IOChannel name=\"Print\">\n"
      "  <USB class=\"7\" subclass=\"1\" protocol=\"2\" alternate=\"0\"/>\n"
      "  <Network port=\"9100\" protocol=\"raw\" channel=\"PRINT-DATA\" profile=\"4\">"
      "<IANAService>pdl-datastream</IANAService><DNS-SD>_pdl-datastream._tcp</DNS-SD></Network>\n"
      " </IOChannel>\n"
      " <IOChannel name=\"Scan\"><USB class=\"255\"/></IOChannel>\n"
      "</Transport>\n";
  ADMInfo* node = NewNode(kTransport);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(ADMTransportInfo::newWithInfo(nullptr), nullptr);
  ADMTransportInfo* transport = ADMTransportInfo::newWithInfo(node);
  node->release();

  // The vector holds a reference for each element, so every location has to be released, not just
  // the vector dropped.
  std::vector<ADMInfo*> locations = transport->copyDot4Locations();
  EXPECT_EQ(locations.size(), 2u);
  for (ADMInfo* location : locations)
    location->release();
  EXPECT_TRUE(transport->copyIOChannelInfos(CFSTR("Fax")).empty()) << "a channel the model does not list";
  std::vector<ADMInfo*> print = transport->copyIOChannelInfos(CFSTR("Print"));
  std::vector<ADMInfo*> scan = transport->copyIOChannelInfos(CFSTR("Scan"));
  // Stops the test before the indexing below if an entry is missing; the infos come in document
  // order, USB first.
  ASSERT_EQ(print.size(), 2u);
  ASSERT_EQ(scan.size(), 1u);
  ADMInfo* usb = print[0];
  ADMInfo* network = print[1];
  struct Row {
    const char* what;
    int got, want;
  };
  // An absent alternate gives -1 because 0 is a real value, as the row before it shows; an absent
  // subclass or port gives 0. The protocol attribute is read as a number for USB and as text for
  // Network.
  const Row rows[] = {
      {"usbClass", ADMTransportInfo::usbClass(usb), 7},
      {"usbSubclass", ADMTransportInfo::usbSubclass(usb), 1},
      {"usbProtocol", ADMTransportInfo::usbProtocol(usb), 2},
      {"usbAlternate", ADMTransportInfo::usbAlternate(usb), 0},
      {"usbAlternate absent", ADMTransportInfo::usbAlternate(scan[0]), -1},
      {"usbSubclass absent", ADMTransportInfo::usbSubclass(scan[0]), 0},
      {"port", ADMTransportInfo::port(network), 9100},
      {"port absent", ADMTransportInfo::port(usb), 0},
      {"profileUUID", ADMTransportInfo::profileUUID(network), 4},
  };
  for (const Row& row : rows)
    EXPECT_EQ(row.got, row.want) << row.what;
  EXPECT_EQ(Text(ADMTransportInfo::protocol(network)), "raw");
  EXPECT_EQ(Text(ADMTransportInfo::channel(network)), "PRINT-DATA");
  EXPECT_EQ(ADMTransportInfo::channel(usb), nullptr);
  CFStringRef iana = ADMTransportInfo::copyIANAService(network);
  CFStringRef dnssd = ADMTransportInfo::copyDNSSDService(network);
  EXPECT_EQ(Text(iana), "pdl-datastream");
  EXPECT_EQ(Text(dnssd), "_pdl-datastream._tcp");
  // The USB element has no such child, so the answer is NULL and there is nothing to release.
  EXPECT_EQ(ADMTransportInfo::copyIANAService(usb), nullptr);
  CFRelease(iana);
  CFRelease(dnssd);
  for (ADMInfo* channel : print)
    channel->release();
  scan[0]->release();
  transport->release();

  ADMModelInfoImp* model = ADMModelInfoManager::newModelInfoWithModelName(CFSTR("Varnholt Quenby"));
  EXPECT_EQ(model->newTransportInfo(), nullptr) << "the shipped table describes no transport";
  model->release();
}

}  // namespace
}  // namespace functional_test

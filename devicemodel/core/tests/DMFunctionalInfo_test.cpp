// Functional, communication and protocol infos over an XML tree (several
// services, per-protocol lists) and over the framework's own table.
#include <Core/DMFunctionalInfo.h>
#include <Core/DMModelInfo.h>
#include <Core/DMXML.h>
#include <Core/DMXMLInfo.h>

#include <gtest/gtest.h>

#include <string>

namespace functional_test {
namespace {

std::string Str(CFTypeRef s) {
  if (!s || CFGetTypeID(s) != CFStringGetTypeID()) return "(none)";
  char buffer[1024];
  CFStringGetCString(static_cast<CFStringRef>(s), buffer, sizeof buffer, kCFStringEncodingUTF8);
  return buffer;
}

std::string Names(const std::vector<ADMCommunicationInfo*>& infos) {
  std::string out;
  for (ADMCommunicationInfo* info : infos) {
    CFStringRef name = info->copyImplementorClassName();
    out += (out.empty() ? "" : ",") + Str(name);
    if (name) CFRelease(name);
  }
  return out;
}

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
  ADMXMLParser* parser = ADMXMLParserFactory::defaultFactory()->newDefaultParser();
  ASSERT_NE(parser, nullptr);
  CFStringRef text = CFStringCreateWithCString(nullptr, kInterface, kCFStringEncodingUTF8);
  ADMXMLElementImp* root = parser->newRootFromString(text, nullptr);
  CFRelease(text);
  parser->release();
  ASSERT_NE(root, nullptr);
  auto* node = new ADMXMLElementInfo(root);
  root->release();

  EXPECT_EQ(ADMFunctionalInfo::newWithInfo(node, nullptr), nullptr);
  ADMFunctionalInfo* usb = ADMFunctionalInfo::newWithInfo(node, CFSTR("USB"));
  ADMFunctionalInfo* ip = ADMFunctionalInfo::newWithInfo(node, CFSTR("IP"));
  node->release();
  EXPECT_EQ(Names(usb->communicationInfoList()), "APrint,AStatus") << "the type is compared lower-cased";
  EXPECT_EQ(Names(usb->prefferedCommunicationInfosForProtocolName(CFSTR("PCL"))), "AStatus");
  EXPECT_EQ(Names(usb->prefferedCommunicationInfosForProtocolName(CFSTR("Other"))), "APrint,AStatus");
  EXPECT_EQ(Names(ip->communicationInfoList()), "");
  EXPECT_EQ(usb->communicationInfoNamed(CFSTR("MISSING")), nullptr);

  ADMCommunicationInfo* print = usb->communicationInfoNamed(CFSTR("PRINT"));
  ASSERT_NE(print, nullptr);
  EXPECT_EQ(print, usb->communicationInfoList()[0]) << "one info per service";
  EXPECT_EQ(print->protocolInfoNamed(CFSTR("PJL")), nullptr);
  ADMProtocolInfo* pcl = print->protocolInfoNamed(CFSTR("PCL"));
  ASSERT_NE(pcl, nullptr);
  CFStringRef implementor = pcl->copyImplementorClassName();
  EXPECT_EQ(Str(implementor), "APCL");
  CFRelease(implementor);
  CFDictionaryRef features = pcl->copySupportedFeatures();
  ASSERT_NE(features, nullptr);
  EXPECT_EQ(CFDictionaryGetCount(features), 2) << "a feature without text is left out";
  EXPECT_EQ(Str(CFDictionaryGetValue(features, CFSTR("Duplex"))), "yes");
  EXPECT_EQ(Str(CFDictionaryGetValue(features, CFSTR("Media"))), "") << "a feature with children";
  CFRelease(features);
  CFDictionaryRef properties = pcl->copySupportedPropertiesForFeature(CFSTR("Media"));
  ASSERT_NE(properties, nullptr);
  EXPECT_EQ(CFDictionaryGetCount(properties), 1);
  EXPECT_EQ(Str(CFDictionaryGetValue(properties, CFSTR("size"))), "A4");
  CFRelease(properties);
  EXPECT_EQ(pcl->copySupportedPropertiesForFeature(CFSTR("Duplex")), nullptr);
  EXPECT_EQ(pcl->copySupportedPropertiesForFeature(CFSTR("None")), nullptr);
  usb->release();
  ip->release();
}

TEST(FunctionalInfo, TheDiscPrintersOwnModel) {
  ADMModelInfoImp* info = ADMModelInfoManager::newModelInfoWithModelName(CFSTR("Varnholt Quenby"));
  ADMFunctionalInfo* print = info->functionalInfo(CFSTR("com.qv.printer.print"), CFSTR("USB"));
  ASSERT_NE(print, nullptr);
  EXPECT_EQ(info->functionalInfo(CFSTR("com.qv.printer.print"), CFSTR("USB")), print) << "kept";
  EXPECT_EQ(print->communicationInfoList().size(), 1u);
  EXPECT_EQ(info->functionalInfo(CFSTR("nodot"), CFSTR("USB")), nullptr);
  EXPECT_EQ(info->functionalInfo(CFSTR("com.qv.printer.print"), nullptr), nullptr);
  CFArrayRef interfaces = info->copyAvailableFunctionalInterfacesForServiceName(CFSTR("com.qv.printer"));
  ASSERT_NE(interfaces, nullptr);
  ASSERT_EQ(CFArrayGetCount(interfaces), 1);
  EXPECT_EQ(Str(CFArrayGetValueAtIndex(interfaces, 0)), "print");
  CFRelease(interfaces);
  CFArrayRef services = info->copyAvailableProtocolsForFunctionalInterface(CFSTR("PRINT"));
  ASSERT_NE(services, nullptr);
  EXPECT_EQ(Str(CFArrayGetValueAtIndex(services, 0)), "PRINT");
  CFRelease(services);
  EXPECT_EQ(Str(info->valueForInfoPathInTable(CFSTR("Information/VendorName"), kDMFTableName)), "Varnholt");
  info->release();
}

}  // namespace
}  // namespace functional_test

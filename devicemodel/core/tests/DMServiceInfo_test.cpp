// Service infos without a device: creation, equality and its hash, the
// serialised form and copies, and a device located through an IO provider.
#include <Core/DMServiceInfo.h>

#include "CFText.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace serviceinfo_test {

using dmtest::Str;
using dmtest::Text;

// A service info of a URI and a service name; NULL when it is refused.
ADMServiceInfo* Make(const char* uri, const char* serviceName, CFStringRef deviceClass = kPrinterDeviceClass) {
  // Str() gives an owned string, released as soon as the service info has been made from it.
  CFStringRef text = Str(uri);
  ADMServiceInfo* info = ADMServiceInfo::newServiceInfoWithURI(text, deviceClass);
  CFRelease(text);
  // A refused URI passes through as null, and without a service name the service info is returned
  // just as it was created.
  if (info && serviceName) {
    CFStringRef name = Str(serviceName);
    // The serialised form is taken before the first service info is released. The one returned is
    // a second object, built from the same properties plus the name.
    CFDataRef data = info->dataRepresentation();
    info->release();
    // Service names come with discoveries: give it one through the
    // serialised form's dictionary.
    CFPropertyListRef properties =
        CFPropertyListCreateWithData(nullptr, data, kCFPropertyListMutableContainers, nullptr, nullptr);
    // Allowed only because the property list was read with mutable containers; the cast removes
    // the const that CFPropertyListRef carries.
    CFDictionarySetValue(static_cast<CFMutableDictionaryRef>(const_cast<void*>(properties)), kServiceNameProp, name);
    info = ADMServiceInfo::newServiceInfoWithSpec(static_cast<CFDictionaryRef>(properties));
    CFRelease(properties);
    CFRelease(data);
    CFRelease(name);
  }
  return info;
}

TEST(ServiceInfo, EqualityAndItsHash) {
  struct Row {
    const char* uriA;
    const char* nameA;
    CFStringRef classA;
    const char* uriB;
    const char* nameB;
    CFStringRef classB;
    bool equal;
  };
  // The URI and the service name decide. A name on one side only counts as a difference, while two
  // missing names are equal.
  const Row rows[] = {
      // Letter case of the URI does not count, nor does the device class.
      {"usb://Varnholt/Quenby?serial=A1", "PRINT", kPrinterDeviceClass, "USB://VARNHOLT/QUENBY?SERIAL=A1", "PRINT",
       kScannerDeviceClass, true},
      {"usb://Varnholt/Quenby?serial=A1", nullptr, kPrinterDeviceClass, "usb://varnholt/quenby?serial=a1", nullptr,
       kPrinterDeviceClass, true},
      {"usb://Varnholt/Quenby?serial=A1", "PRINT", kPrinterDeviceClass, "usb://Varnholt/Quenby?serial=A1", "SCAN",
       kPrinterDeviceClass, false},
      {"usb://Varnholt/Quenby?serial=A1", "PRINT", kPrinterDeviceClass, "usb://Varnholt/Quenby?serial=A1", nullptr,
       kPrinterDeviceClass, false},
      {"usb://Varnholt/Quenby?serial=A1", "PRINT", kPrinterDeviceClass, "usb://Varnholt/Quenby?serial=B2", "PRINT",
       kPrinterDeviceClass, false},
  };
  for (const Row& row : rows) {
    ADMServiceInfo* a = Make(row.uriA, row.nameA, row.classA);
    ADMServiceInfo* b = Make(row.uriB, row.nameB, row.classB);
    ASSERT_NE(a, nullptr) << row.uriA;
    ASSERT_NE(b, nullptr) << row.uriB;
    EXPECT_EQ(a->isEqualToServiceInfo(b), row.equal) << row.uriA << " / " << row.uriB;
    // The general comparison has to agree with the typed one, since it is the one that goes with
    // hash().
    EXPECT_EQ(a->isEqual(b), row.equal);
    // Equal service infos fall into one bucket of a hashed set.
    if (row.equal) {
      EXPECT_EQ(a->hash(), b->hash()) << row.uriA << " / " << row.uriB;
    }
    a->release();
    b->release();
  }
  // The URI and the service name do not run together in the hash.
  ADMServiceInfo* joined = Make("usb://Varnholt/Quenby?serial=A1", "B");
  ADMServiceInfo* split = Make("usb://Varnholt/Quenby?serial=A", "1B");
  EXPECT_NE(joined->hash(), split->hash());
  joined->release();
  split->release();
}

TEST(ServiceInfo, CreationAndDeviceClasses) {
  EXPECT_EQ(ADMServiceInfo::newServiceInfoWithURI(nullptr, kPrinterDeviceClass), nullptr);
  EXPECT_EQ(Make("usb://Acme/Jet?serial=1", nullptr), nullptr) << "another vendor";
  EXPECT_EQ(Make("gopher://x/", nullptr), nullptr) << "unknown scheme without an IO provider";

  ADMServiceInfo* info = Make("usb://Varnholt/Quenby?serial=A1", nullptr);
  ASSERT_NE(info, nullptr);
  // Everything checked here comes from the URI: the scheme gives the connection type, the host the
  // vendor, the path the model and the query the serial number.
  EXPECT_EQ(Text(info->connectionType()), "USB");
  EXPECT_EQ(Text(info->vendorName()), "Varnholt");
  EXPECT_EQ(Text(info->modelName()), "Quenby");
  EXPECT_EQ(Text(CFDictionaryGetValue(info->connectionParams(), kSerialNumberParam)), "A1");
  EXPECT_EQ(info->serviceState(), kDMServiceStateUnknown);
  info->release();

  struct Row {
    const char* serviceName;
    CFStringRef deviceClass;
  };
  // A missing service name counts as a printer, like "Print"; the other two names give a scanner.
  const Row rows[] = {{"Print", kPrinterDeviceClass},
                      {nullptr, kPrinterDeviceClass},
                      {"Scan", kScannerDeviceClass},
                      {"QV-Kestrune", kScannerDeviceClass}};
  for (const Row& row : rows) {
    CFStringRef name = row.serviceName ? Str(row.serviceName) : nullptr;
    // Compares pointers, so the function has to return the constant itself. The class read from a
    // service info further down is compared by its text.
    EXPECT_EQ(ADMServiceInfo::deviceClassForServiceName(name), row.deviceClass) << Text(name);
    // A property dictionary without a device class gets the derived one.
    const void* key = kServiceNameProp;
    const void* value = name;
    // Without a name the count is 0, so the null value is not read; the CF callbacks could not
    // retain it.
    CFDictionaryRef spec = CFDictionaryCreate(nullptr, &key, &value, name ? 1 : 0, &kCFTypeDictionaryKeyCallBacks,
                                              &kCFTypeDictionaryValueCallBacks);
    info = ADMServiceInfo::newServiceInfoWithSpec(spec);
    EXPECT_EQ(Text(info->deviceClass()), Text(row.deviceClass));
    info->release();
    CFRelease(spec);
    if (name) CFRelease(name);
  }
}

TEST(ServiceInfo, GeneratedURIIsKept) {
  // The connection type, vendor and model are given, but no parameters, so the serial number that
  // a USB URI needs is missing at first.
  const void* keys[] = {kConnectionTypeProp, kVendorNameProp, kModelNameProp};
  const void* values[] = {kUSBConnectionType, CFSTR("Varnholt"), CFSTR("Quenby")};
  CFDictionaryRef spec =
      CFDictionaryCreate(nullptr, keys, values, 3, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  ADMServiceInfo* info = ADMServiceInfo::newServiceInfoWithSpec(spec);
  EXPECT_EQ(info->uri(), nullptr) << "no serial number: no USB URI";
  const void* serial = CFSTR("Q7");
  const void* serialKey = kSerialNumberParam;
  CFDictionaryRef params = CFDictionaryCreate(nullptr, &serialKey, &serial, 1, &kCFTypeDictionaryKeyCallBacks,
                                              &kCFTypeDictionaryValueCallBacks);
  info->setConnectionParams(params);
  // Borrowed from the service info and not released. The check after next compares pointers, so a
  // newly made string with equal text would fail it.
  CFStringRef first = info->uri();
  EXPECT_EQ(Text(first), "usb://Varnholt/Quenby?serial=Q7") << "tried again once it can be made";
  EXPECT_EQ(info->uri(), first) << "made once, then kept";
  info->release();
  CFRelease(params);
  CFRelease(spec);
}

TEST(ServiceInfo, SerialisedFormAndCopies) {
  // For a socket URI the vendor and the model come from the query, as the host part holds the
  // address, here with port 9100.
  ADMServiceInfo* info = Make("socket://127.0.0.1:9100?vendor=Varnholt&product=Quenby", "PRINT");
  ASSERT_NE(info, nullptr);
  CFStringRef address = CFSTR("10.0.0.7");
  // The address of the single variable serves as a C array of one element.
  CFArrayRef all = CFArrayCreate(nullptr, reinterpret_cast<const void**>(&address), 1, &kCFTypeArrayCallBacks);
  const void* keys[] = {kAllIPAddressesParam, kMACAddressParam};
  const void* values[] = {all, CFSTR("00:11:22:33:44:55")};
  CFDictionaryRef params =
      CFDictionaryCreate(nullptr, keys, values, 2, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  // This dictionary has no port, yet 9100 is expected after reading back: setting parameters must
  // not lose those the URI gave.
  info->setConnectionParams(params);
  // Quotes, ampersand and angle brackets would need escaping in an XML form; the text has to come
  // back unchanged.
  info->setDeviceName(CFSTR("Disc & \"Label\" <printer>"));
  // State and delegate are set so that the checks below can show that neither the serialised form
  // nor a copy carries the state, and a copy no delegate either.
  info->setServiceState(kDMServiceStateAccepted);
  ADMServiceInfoDelegate delegate;
  info->setDelegate(&delegate);

  CFDataRef data = info->dataRepresentation();
  ASSERT_NE(data, nullptr);
  ADMServiceInfo* back = ADMServiceInfo::newServiceInfoWithData(data);
  ASSERT_NE(back, nullptr);
  CFDataRef again = back->dataRepresentation();
  // Comparing the bytes of a second serialisation also covers properties without a check of their
  // own: one lost in reading would make the two differ.
  EXPECT_TRUE(CFEqual(data, again)) << "every property read back";
  EXPECT_TRUE(back->isEqual(info));
  EXPECT_TRUE(back->isEqualToDeviceInfo(info));
  EXPECT_EQ(Text(back->deviceName()), "Disc & \"Label\" <printer>");
  EXPECT_EQ(Text(back->vendorName()), "Varnholt");
  EXPECT_EQ(Text(CFDictionaryGetValue(back->connectionParams(), kIPPortParam)), "9100");
  EXPECT_EQ(back->serviceState(), kDMServiceStateUnknown);
  back->release();
  CFRelease(again);

  ADMServiceInfo* copy = info->copy();
  EXPECT_TRUE(copy->isEqual(info));
  EXPECT_EQ(copy->serviceState(), kDMServiceStateUnknown) << "the state stays behind";
  EXPECT_EQ(copy->delegate(), nullptr);
  EXPECT_EQ(info->serviceState(), kDMServiceStateAccepted);
  copy->release();

  // Bytes that are no service info.
  const std::string plistHead = "bplist00";
  // Just the eight bytes of a binary property list's header, with no content behind them.
  CFDataRef garbage = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(plistHead.data()), 8);
  EXPECT_EQ(ADMServiceInfo::newServiceInfoWithData(garbage), nullptr);
  CFRelease(garbage);
  EXPECT_EQ(ADMServiceInfo::newServiceInfoWithData(nullptr), nullptr);
  // A capacity of 0 sets no limit, which the growth by 70000 bytes needs. The bytes begin with a
  // good serialised form.
  CFMutableDataRef huge = CFDataCreateMutableCopy(nullptr, 0, data);
  CFDataIncreaseLength(huge, 70000);
  EXPECT_EQ(ADMServiceInfo::newServiceInfoWithData(huge), nullptr) << "far larger than a service info";
  CFRelease(huge);
  // A property of the wrong kind would reach the readers: refused.
  int number = 7;
  CFNumberRef seven = CFNumberCreate(nullptr, kCFNumberIntType, &number);
  // The number takes the place of a text for the first two keys and of a dictionary for the third.
  // One wrong value is enough to refuse the data as a whole.
  for (CFStringRef key : {kURIProp, kModelNameProp, kParamsProp}) {
    const void* wrongKey = key;
    const void* wrongValue = seven;
    CFDictionaryRef wrong = CFDictionaryCreate(nullptr, &wrongKey, &wrongValue, 1, &kCFTypeDictionaryKeyCallBacks,
                                               &kCFTypeDictionaryValueCallBacks);
    CFDataRef bytes = CFPropertyListCreateData(nullptr, wrong, kCFPropertyListBinaryFormat_v1_0, 0, nullptr);
    EXPECT_EQ(ADMServiceInfo::newServiceInfoWithData(bytes), nullptr) << Text(key);
    CFRelease(bytes);
    CFRelease(wrong);
  }
  // An archive of something other than a dictionary: no properties.
  CFDataRef bytes = CFPropertyListCreateData(nullptr, seven, kCFPropertyListBinaryFormat_v1_0, 0, nullptr);
  // Unlike a dictionary with a wrong value, a bare number is not refused: it gives a service info
  // without properties, whose URI is null.
  ADMServiceInfo* empty = ADMServiceInfo::newServiceInfoWithData(bytes);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->uri(), nullptr);
  empty->release();
  CFRelease(bytes);
  CFRelease(seven);

  CFRelease(data);
  CFRelease(params);
  CFRelease(all);
  info->release();
}

TEST(ServiceInfo, DeviceEquality) {
  struct Row {
    const char* serialA;
    const char* serialB;
    const char* macA;
    const char* macB;
    bool equal;
  };
  // Model and connection type are the same throughout, so only these identifiers can tell two
  // devices apart. A serial number known on one side only does not count against equality, as the
  // fourth row shows; differing ones do, and so do differing MAC addresses when neither side has a
  // serial number.
  const Row rows[] = {{nullptr, nullptr, nullptr, nullptr, true},
                      {"1", "1", nullptr, nullptr, true},
                      {"1", "2", nullptr, nullptr, false},
                      {"1", nullptr, "AA", "AA", true},
                      {nullptr, nullptr, "AA", "BB", false}};
  auto make = [](const char* serial, const char* mac) {
    CFMutableDictionaryRef params =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    for (auto [key, text] : {std::pair{kSerialNumberParam, serial}, std::pair{kMACAddressParam, mac}}) {
      // A null leaves the parameter out altogether, so "not known" is tested as a missing key and
      // not as an empty text.
      if (!text) continue;
      CFStringRef value = Str(text);
      CFDictionarySetValue(params, key, value);
      CFRelease(value);
    }
    const void* keys[] = {kModelNameProp, kConnectionTypeProp, kParamsProp};
    const void* values[] = {CFSTR("Quenby"), kSocketConnectionType, params};
    CFDictionaryRef spec =
        CFDictionaryCreate(nullptr, keys, values, 3, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    ADMServiceInfo* info = ADMServiceInfo::newServiceInfoWithSpec(spec);
    // Released only after the service info was made from it; the parameters are held by the
    // dictionary and can go next.
    CFRelease(spec);
    CFRelease(params);
    return info;
  };
  for (const Row& row : rows) {
    ADMServiceInfo* a = make(row.serialA, row.macA);
    ADMServiceInfo* b = make(row.serialB, row.macB);
    EXPECT_EQ(a->isEqualToDeviceInfo(b), row.equal)
        << (row.serialA ? row.serialA : "-") << " " << (row.macA ? row.macA : "-");
    a->release();
    b->release();
  }
}

// A device the IO provider names for URIs the parser does not know.
class AProvidedDevice : public ADMDeviceBase {};
// Gives the runtime the class name, its superclass and a function that makes an instance. The
// provider below returns this class by its handle, so no plug-in has to be loaded.
OBJC_REGISTER_CLASS(
    kProvidedDevice,
    {"AProvidedDevice", "ADMDeviceBase", []() -> objc::Object* { return new AProvidedDevice(); }, {}, {}});

// Counts how often it is asked, which shows whether a device is looked up again. It has a class
// for "IDMDevice" and answers null for other protocols.
class AProvider : public ADMIOProvider {
 public:
  int asked = 0;
  objc::Class implementorClassForProtocolWithName(CFStringRef protocol) override {
    ++asked;
    return CFEqual(protocol, CFSTR("IDMDevice")) ? kProvidedDevice : nullptr;
  }
};

TEST(ServiceInfo, UnknownSchemeWithAnIOProvider) {
  auto* provider = new AProvider();
  ADMServiceInfo* info =
      ADMServiceInfo::newServiceInfoWithURI(CFSTR("gopher://printer/"), kPrinterDeviceClass, provider);
  // The same scheme is refused in an earlier test that passes no provider; having one makes the
  // difference.
  ASSERT_NE(info, nullptr);
  // The scheme yields no connection type, so it stays null, while the URI is kept as given.
  EXPECT_EQ(info->connectionType(), nullptr);
  EXPECT_EQ(Text(info->uri()), "gopher://printer/");
  // Lent by the service info and so not released here.
  ADMDeviceBase* device = info->device();
  EXPECT_NE(dynamic_cast<AProvidedDevice*>(device), nullptr);
  EXPECT_EQ(info->device(), device) << "located once";
  // One question covers the creation and both calls of device(), so the class is not asked for
  // again.
  EXPECT_EQ(provider->asked, 1);
  info->release();
  // The test's own reference, given up after the service info that was created with the provider
  // is released.
  provider->release();
}

}  // namespace serviceinfo_test

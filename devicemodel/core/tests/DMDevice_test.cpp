// The device base over a device whose device ID the test sets.
#include <Core/DMDevice.h>

#include "CFText.h"

#include <gtest/gtest.h>

#include <string>

namespace device_test {
namespace {

using dmtest::Text;

// Stands in for the printer: each request for the device ID lands in the override, which ignores
// the timeout and answers from `id`.
class TestDevice : public ADMDeviceBase {
 public:
  const char* id = nullptr;  // what the printer answers; NULL: no answer
  // Counts failed requests too, since it goes up before `id` is looked at.
  int asked = 0;
  CFStringRef newRetrievedDeviceIDWithTimeout(double) override {
    ++asked;
    // The caller gets a new string that it owns, or NULL while `id` is unset.
    return id ? CFStringCreateWithCString(nullptr, id, kCFStringEncodingUTF8) : nullptr;
  }
};

TEST(Device, FieldsFromTheDeviceIDAndTheVendorTest) {
  auto* device = new TestDevice();
  // Initialising without info returns false, yet the object stays in use below.
  EXPECT_FALSE(device->initFromInfo(nullptr, nullptr));
  EXPECT_FALSE(device->isReachable());
  EXPECT_EQ(device->vendor(), nullptr) << "no device ID yet";
  EXPECT_EQ(device->name(), nullptr) << "no model found yet";
  device->id = "MFG:Varnholt;MANUFACTURER:Varnholt GmbH;MDL:Quenby;SN:0123;";
  EXPECT_TRUE(device->isReachable());
  // Taken after isReachable(), so that requests made up to here don't count towards the single one
  // expected from vendor().
  const int asked = device->asked;
  EXPECT_EQ(Text(device->vendor()), "Varnholt GmbH") << "the long key first";
  EXPECT_EQ(device->asked, asked + 1) << "read once, then kept";
  EXPECT_EQ(Text(device->model()), "Quenby");
  EXPECT_EQ(Text(device->serialNumber()), "0123");
  EXPECT_EQ(Text(device->name()), "Quenby") << "no description: the model name";
  device->id = "MFG:Other;";
  EXPECT_EQ(Text(device->vendor()), "Varnholt GmbH") << "kept";
  // Model, serial number, name and the second vendor() call added no request.
  EXPECT_EQ(device->asked, asked + 1);
  ASSERT_NE(device->modelInfo(), nullptr);
  EXPECT_EQ(Text(device->modelInfo()->modelName()), "Quenby");
  device->release();

  struct Row {
    CFStringRef vendor;
    bool accepted;
  };
  // Case is ignored but the whole name must match: "varnholt" passes, "Varnholt GmbH" doesn't.
  const Row rows[] = {{CFSTR("VARNHOLT"), true},
                      {CFSTR("varnholt"), true},
                      {CFSTR("Varnholt GmbH"), false},
                      {CFSTR("Acme"), false},
                      {nullptr, false}};
  for (const Row& row : rows)
    EXPECT_EQ(ADMDeviceBase::validateVendorName(row.vendor), row.accepted) << Text(row.vendor);
}

}  // namespace
}  // namespace device_test

// The object runtime: classes a loaded plug-in adds, the bundle holding a
// class, protocols, and operations by name with their signatures.
#include <objcruntime/AutoreleasePool.h>
#include <objcruntime/Runtime.h>

#include <CoreFoundation/CoreFoundation.h>
#include <testsupport/TreePaths.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <thread>

namespace {

using objc::sel_registerName;

// Checks the object runtime against a small plug-in bundle, against protocols registered on the
// spot, and against a class that counts its live instances. Tests that need the plug-in get its
// bundle here and ask for its principal class, which brings in the classes; the caller must
// release the bundle. Registered classes, protocols and the live count are shared by the whole
// process, so the test expecting the greeter class to be absent has to run before another one
// loads the plug-in.
CFBundleRef TestBundle() {
  std::string const path = testsupport::BuildPath(TEST_BUNDLE);
  CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.data()),
                                                         static_cast<CFIndex>(path.size()), true);
  CFBundleRef bundle = CFBundleCreate(nullptr, url);
  CFRelease(url);
  return bundle;
}

// A test program started by hand, not by ctest, finds the build tree above
// the folder it sits in (this one sits two folders below it).
TEST(TreePaths, TheBuildTreeAboveAProgramStartedByHand) {
  char const* given = std::getenv("TRV_BINARY_DIR");
  ASSERT_NE(given, nullptr) << "run through ctest";
  // Copied, because the pointer from getenv may no longer be valid once the variable is unset.
  std::string const saved = given;
  unsetenv("TRV_BINARY_DIR");
  std::string found;
  // An exception must not leave the test here, or the variable would stay unset for later tests.
  // Its text goes into `found`, so the comparison below fails and shows the reason.
  try {
    found = testsupport::BuildTree();
  } catch (std::exception const& error) {
    found = error.what();
  }
  setenv("TRV_BINARY_DIR", saved.c_str(), 1);
  // Compared in canonical form, so symbolic links or ".." in either path make no difference. The
  // weak form also accepts a path that does not exist, such as an error text.
  EXPECT_EQ(std::filesystem::weakly_canonical(found), std::filesystem::weakly_canonical(saved));
}

TEST(Runtime, ALoadedPlugInAddsItsClassesAndTheirBundleIsKnown) {
  EXPECT_EQ(objc::objc_getClass("APlugInGreeter"), nullptr) << "not loaded yet";
  CFBundleRef bundle = TestBundle();
  ASSERT_NE(bundle, nullptr);
  objc::Class principal = objc::objc_bundlePrincipalClass(bundle);
  ASSERT_NE(principal, nullptr);
  EXPECT_STREQ(objc::class_getName(principal), "APlugInGreeter") << "the first class the library registered";
  objc::Class greeter = objc::objc_getClass("APlugInGreeter");
  EXPECT_EQ(greeter, principal);
  EXPECT_EQ(objc::objc_bundleForClass(greeter), bundle);
  // The greeter is registered before its base and names it by string, so the superclass has to be
  // found although it came later.
  EXPECT_EQ(objc::class_getSuperclass(greeter), objc::objc_getClass("APlugInBase"));
  // The base is registered with a null factory, so there is nothing to make an instance with.
  EXPECT_EQ(objc::class_createInstance(objc::objc_getClass("APlugInBase")), nullptr) << "a base only";
  CFRelease(bundle);
}

TEST(Runtime, OperationsAreCalledByNameWithTheirSignatureChecked) {
  CFBundleRef bundle = TestBundle();
  // Loads the plug-in here too, so this test also works when run alone. The class is looked up
  // after the bundle is released and so must outlast that reference.
  ASSERT_NE(objc::objc_bundlePrincipalClass(bundle), nullptr);
  CFRelease(bundle);
  objc::Class greeter = objc::objc_getClass("APlugInGreeter");
  objc::Object* o = objc::class_createInstance(greeter);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->getClass(), greeter);
  objc::SEL twice = sel_registerName("twice:");
  objc::SEL name = sel_registerName("nameWithPrefix:loud:");
  // Return type first, then the receiver (@), the selector (:) and the arguments: unsigned in and
  // out is I, a const char* is r*, and the bool is encoded as c.
  EXPECT_STREQ(objc::class_getMethodTypes(greeter, twice), "I@:I");
  EXPECT_STREQ(objc::class_getMethodTypes(greeter, name), "r*@:r*c");
  EXPECT_EQ(objc::Send<unsigned>(o, twice, 21u), 42u);
  EXPECT_STREQ(objc::Send<const char*>(o, name, "x", true), "GREETER");
  // 21 is an int and the result is asked for as int, while the method takes and returns unsigned;
  // the call must throw and not convert.
  EXPECT_THROW(objc::Send<int>(o, twice, 21), objc::NSException) << "called with another signature";
  EXPECT_THROW(objc::Send<void>(o, sel_registerName("missing")), objc::NSException);
  EXPECT_TRUE(o->respondsToSelector(twice));
  EXPECT_FALSE(o->respondsToSelector(sel_registerName("missing")));
  o->release();
}

TEST(Runtime, ProtocolsAreNamedSetsOfOperations) {
  objc::Protocol* lock = objc::objc_registerProtocol(
      "ITestLock", {{"lock", "i@:", true, true}, {"tryHarder", "c@:", false, true}, {"newLock", "@#:", true, false}});
  // Declares only "name" itself and takes in ITestLock, so the lookups below reach the lock
  // operations through the inherited protocol.
  objc::Protocol* named = objc::objc_registerProtocol("ITestNamedLock", {{"name", "@@:", true, true}}, {"ITestLock"});
  EXPECT_EQ(objc::objc_getProtocol("ITestLock"), lock);
  EXPECT_EQ(objc::objc_registerProtocol("ITestLock", {}), lock) << "the first registration stays";
  EXPECT_STREQ(objc::protocol_getName(named), "ITestNamedLock");
  // A null `types` means that no description may be found. Both flags must match the declaration:
  // "lock" is found as required but not as optional, and "newLock" only as a class operation.
  struct Row {
    const char* op;
    bool required, instance;
    const char* types;
  } rows[] = {{"lock", true, true, "i@:"},        {"lock", false, true, nullptr},  {"tryHarder", false, true, "c@:"},
              {"tryHarder", true, true, nullptr}, {"newLock", true, false, "@#:"}, {"newLock", true, true, nullptr},
              {"unlock", true, true, nullptr}};
  for (const Row& r : rows) {
    objc::MethodDescription d =
        objc::protocol_getMethodDescription(named, sel_registerName(r.op), r.required, r.instance);
    if (r.types) {
      EXPECT_STREQ(d.types, r.types) << r.op;
      EXPECT_EQ(d.name, sel_registerName(r.op));
    } else {
      EXPECT_EQ(d.name, nullptr) << r.op << " required=" << r.required << " instance=" << r.instance;
    }
  }
  EXPECT_TRUE(objc::protocol_conformsToProtocol(named, lock));
  EXPECT_FALSE(objc::protocol_conformsToProtocol(lock, named));
}

// Counts its live instances, so a test sees when the pool released one.
struct Counted : objc::Object {
  static inline int live = 0;
  objc::Object* handOut = nullptr;  // autoreleased in turn when this one goes
  Counted() { ++live; }
  ~Counted() override {
    // Counted down before the hand-out, so the object passed on is still counted as live while the
    // pool drains.
    --live;
    if (handOut) objc::Autorelease(handOut);
  }
};

TEST(Runtime, PoolsReleaseWhatWasHandedOutWhenTheyDrainInnermostFirst) {
  {
    objc::AutoreleasePool outer;
    objc::Autorelease(new Counted());
    {
      objc::AutoreleasePool inner;
      // The pool takes the reference from `new`, and retain adds one for the test, so `kept` stays
      // usable until its release below.
      auto* kept = static_cast<Counted*>(objc::Autorelease(new Counted())->retain());
      EXPECT_EQ(Counted::live, 2);
      // Released by the inner pool, a third object is handed out during the
      // drain: the same pool takes it.
      kept->handOut = new Counted();
      kept->release();
      // Only the test's own reference is gone; the pool still holds `kept`, so the three objects
      // are the outer one, `kept` and its hand-out.
      EXPECT_EQ(Counted::live, 3);
    }
    // From 3, destroying `kept` gives 2, and releasing the hand-out it added during the drain
    // gives 1.
    EXPECT_EQ(Counted::live, 1) << "the inner pool released its two, the outer one's stays";
  }
  EXPECT_EQ(Counted::live, 0);
  EXPECT_EQ(objc::Autorelease(nullptr), nullptr);
  // A thread without a pool releases what it handed out when it ends.
  std::thread([] { objc::Autorelease(new Counted()); }).join();
  // The join comes first, so the thread's clean-up is over before the count is read.
  EXPECT_EQ(Counted::live, 0);
  EXPECT_EQ(objc::AutoreleasePendingCount(), 0u);
}

}  // namespace

// Invocations whose arguments come from outside: the registered signature
// decides, and a call that does not fit it is refused, not made.
#include <objcruntime/Invocation.h>
#include <objcruntime/Runtime.h>

#include <CoreFoundation/CoreFoundation.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Recorder : objc::Object {
  std::vector<std::string> calls;
  void align(objc::Object* how, CFTypeRef side) {
    calls.push_back(std::string("align ") + (how == this ? "self " : "other ") +
                    (side && CFGetTypeID(side) == CFStringGetTypeID() ? "text" : "?"));
  }
  bool check(CFTypeRef a, CFTypeRef b, CFTypeRef c) {
    calls.push_back("check");
    return a && b && c;
  }
  void repeat(int times) { calls.push_back("repeat " + std::to_string(times)); }
  objc::Object* me() {
    calls.push_back("me");
    return this;
  }
};

OBJC_REGISTER_CLASS(gRecorder,
                    {"InvocationRecorder",
                     nullptr,
                     []() -> objc::Object* { return new Recorder(); },
                     {},
                     {objc::Method<&Recorder::align>("align:side:"), objc::Method<&Recorder::check>("check:and:and:"),
                      objc::Method<&Recorder::repeat>("repeat:"), objc::Method<&Recorder::me>("me")}});

// A null object or value is a valid argument: passed as null, and nothing
// is released for it when the invocation goes.
TEST(Invocation, NullArgumentsArePassedAndNotReleased) {
  auto* recorder = static_cast<Recorder*>(objc::class_createInstance(gRecorder));
  ASSERT_NE(recorder, nullptr);
  {
    objc::Invocation invocation(objc::sel_registerName("align:side:"));
    invocation.addObject(nullptr);
    invocation.addValue(nullptr);
    EXPECT_TRUE(invocation.invokeWithTarget(recorder));
  }
  EXPECT_EQ(recorder->calls, std::vector<std::string>{"align other ?"});
  recorder->release();
}

TEST(Invocation, TheRegisteredSignatureDecidesCountAndTypes) {
  auto* recorder = static_cast<Recorder*>(objc::class_createInstance(gRecorder));
  ASSERT_NE(recorder, nullptr);
  CFStringRef left = CFSTR("left");
  struct Case {
    const char* selector;
    std::vector<char> kinds;  // 'o' an object (the recorder), 'v' a CF value
    bool invoked;
  } cases[] = {
      {"align:side:", {'o', 'v'}, true},
      {"align:side:", {'o', 'v', 'v'}, false},  // one appended too many
      {"align:side:", {'o'}, false},            // one short
      {"align:side:", {'v', 'v'}, false},       // a value where an object goes
      {"align:side:", {'o', 'o'}, false},       // an object where a value goes
      {"check:and:and:", {'v', 'v', 'v'}, true},
      {"repeat:", {'v'}, false},  // an int argument is never given from outside
      {"me", {}, true},
      {"missing:", {'v'}, false},
      {"check:and:and:", {'v', 'v', 'v', 'v', 'v'}, false},  // more than any operation takes
  };
  std::size_t made = 0;
  for (const Case& c : cases) {
    objc::Invocation invocation(objc::sel_registerName(c.selector));
    for (char kind : c.kinds) {
      if (kind == 'o')
        invocation.addObject(recorder);
      else
        invocation.addValue(left);
    }
    testing::internal::CaptureStderr();
    const bool invoked = invocation.invokeWithTarget(recorder);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(invoked, c.invoked) << c.selector << " with " << c.kinds.size();
    EXPECT_EQ(log.empty(), c.invoked) << log;
    if (c.invoked) ++made;
    if (!c.invoked) {
      EXPECT_NE(log.find(c.selector), std::string::npos) << log;
    }
    EXPECT_EQ(recorder->calls.size(), made) << c.selector << ": nothing called when refused";
    if (std::string(c.selector) == "check:and:and:" && c.invoked) {
      EXPECT_TRUE(invocation.boolResult());
    }
    if (std::string(c.selector) == "me") {
      EXPECT_EQ(invocation.objectResult(), recorder);
    }
  }
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"align self text", "check", "me"}));
  EXPECT_EQ(recorder->retainCount(), 1) << "the invocations gave their arguments back";
  recorder->release();
}

}  // namespace

// A "SuppliesTool.plugin" for the tool's tests: its report is what it was
// given, {"uri": the device URI, "representations": the names}; it answers
// no report when the first name is "answer-nil".
#include <SuppliesTool/ASuppliesTool.h>
#include <objcruntime/Runtime.h>

namespace suppliestool {

namespace {

// Echoes its two inputs back as the report, so a test can read in the output what the tool passed
// in. The registered factory makes a new tool object per call, and that object hands out its
// retained inputs in a new dictionary, which the caller releases.
class AFixtureSuppliesTool : public ASuppliesTool {
public:
    AFixtureSuppliesTool(CFURLRef printer, CFArrayRef representations)
        : printer_(CFURLGetString(printer)), representations_(representations)
    {
        // CFURLGetString gives no ownership, so the string is retained to outlive the caller's
        // URL.
        CFRetain(printer_);
        CFRetain(representations_);
    }
    ~AFixtureSuppliesTool() override
    {
        CFRelease(printer_);
        CFRelease(representations_);
    }
    CFPropertyListRef copySuppliesInfo() override
    {
        // The count is tested first because index 0 of an empty array is out of range.
        if (CFArrayGetCount(representations_) > 0 &&
            CFEqual(CFArrayGetValueAtIndex(representations_, 0), CFSTR("answer-nil"))) {
            return nullptr;
        }
        const void* keys[] = {CFSTR("uri"), CFSTR("representations")};
        const void* values[] = {printer_, representations_};
        // The callbacks retain both values, so the report stays valid after the tool is deleted.
        return CFDictionaryCreate(nullptr, keys, values, 2, &kCFTypeDictionaryKeyCallBacks,
                                  &kCFTypeDictionaryValueCallBacks);
    }

private:
    CFStringRef printer_;
    CFArrayRef representations_;
};

// The objc::Object base lets the runtime create it; a dynamic_cast then reaches the factory
// interface.
class AFixtureSuppliesToolFactory : public objc::Object, public ASuppliesToolFactory {
public:
    ASuppliesTool* newSuppliesTool(CFURLRef printer, CFArrayRef representations) override
    {
        return new AFixtureSuppliesTool(printer, representations);
    }
};

OBJC_REGISTER_CLASS(kFixtureFactory,
                    {"AFixtureSuppliesToolFactory",
                     nullptr,
                     []() -> objc::Object* { return new AFixtureSuppliesToolFactory(); },
                     {},
                     {}});

}  // namespace

}  // namespace suppliestool

// A plug-in that adds two classes when it is loaded; the first one is its
// principal class (its Info.plist names none).
#include <objcruntime/Runtime.h>

namespace {

class APlugInGreeter : public objc::Object {
 public:
  unsigned Twice(unsigned n) { return 2 * n; }
  const char* Name(const char* prefix, bool loud) { return loud ? "GREETER" : "greeter"; }
};

OBJC_REGISTER_CLASS(kGreeter, {"APlugInGreeter",
                               "APlugInBase",
                               []() -> objc::Object* { return new APlugInGreeter(); },
                               {"IPlugInGreeting"},
                               {objc::Method<&APlugInGreeter::Twice>("twice:"),
                                objc::Method<&APlugInGreeter::Name>("nameWithPrefix:loud:")}});
OBJC_REGISTER_CLASS(kBase, {"APlugInBase", nullptr, nullptr, {}, {}});

}  // namespace

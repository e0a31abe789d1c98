// A test plug-in: registers the class PLUGIN_CLASS when it is loaded.
#include <objcruntime/Runtime.h>

namespace {
class APlugInClass : public objc::Object {};
OBJC_REGISTER_CLASS(kClass, {PLUGIN_CLASS, nullptr, []() -> objc::Object* { return new APlugInClass(); }, {}, {}});
}  // namespace

// A test executor plug-in: "Clean all" (and "Nozzle check #CUPS-COMMAND")
// answers a line naming the command as it was given and whether the context
// makes an unknown service; "Two lines" answers a text of two lines.
#include <CoreFoundation/CoreFoundation.h>
#include <objcruntime/Runtime.h>

namespace {

class ATestCleanExecutor : public objc::Object {
 public:
  objc::Object* context = nullptr;  // not retained: it outlives the executor
};

objc::Object* InitWithFilterContext(objc::Object* self, objc::SEL, objc::Object* context) {
  static_cast<ATestCleanExecutor*>(self)->context = context;
  return context ? self : nullptr;
}

void* ExecuteCommand(objc::Object* self, objc::SEL, void* command) {
  if (CFStringCompare(static_cast<CFStringRef>(command), CFSTR("two lines"), kCFCompareCaseInsensitive) == 0)
    return const_cast<void*>(static_cast<const void*>(CFStringCreateCopy(nullptr, CFSTR("first line\nsecond line"))));
  objc::Object* context = static_cast<ATestCleanExecutor*>(self)->context;
  objc::Object* service = objc::Send<objc::Object*>(context, objc::sel_registerName("serviceWithName:"),
                                                    const_cast<void*>(static_cast<const void*>(CFSTR("NoSuchThing"))));
  return const_cast<void*>(
      static_cast<const void*>(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("Clean all done (%@, service %s)"),
                                                        static_cast<CFStringRef>(command), service ? "made" : "none")));
}

OBJC_REGISTER_CLASS(kATestCleanExecutor,
                    {"ATestCleanExecutor",
                     nullptr,
                     []() -> objc::Object* { return new ATestCleanExecutor(); },
                     {"ICommandFilterExecutor"},
                     {{"initWithFilterContext:", "@@:@", reinterpret_cast<objc::IMP>(&InitWithFilterContext)},
                      {"executeCommand:", "^v@:^v", reinterpret_cast<objc::IMP>(&ExecuteCommand)}}});

}  // namespace

#include <commandfilter/ACommandFilterRun.h>

#include <commandfilter/ACommandFilterContext.h>
#include <commandfilter/ACommandFilterEnvironment.h>
#include <commandfilter/ACommandFilterFile.h>
#include <commandfilter/ACommandFilterPlugInManager.h>

#include <objcruntime/AutoreleasePool.h>

#include <CFOwner.h>

namespace {

// One command through its executor; nothing when it has none.
void RunCommand(const std::string& text, ACommandFilterPlugInManager& manager, ACommandFilterContext* context) {
  objc::AutoreleasePool pool;
  __CFOwner<CFStringRef> command(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                                         static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8,
                                                         false));
  objc::Class cls = command ? manager.executorClassForCommand(command) : nullptr;
  objc::Object* made = cls ? objc::class_createInstance(cls) : nullptr;
  if (!made) return;
  objc::Object* executor = nullptr;
  try {
    executor = objc::Send<objc::Object*>(made, objc::sel_registerName("initWithFilterContext:"),
                                         static_cast<objc::Object*>(context));
    if (executor) {
      __CFOwner<CFTypeRef> result(static_cast<CFTypeRef>(objc::Send<void*>(
          executor, objc::sel_registerName("executeCommand:"), const_cast<void*>(static_cast<const void*>(command.get())))));
      context->reportMessageWithFormat(CFSTR("%@"), result.get());
    }
  } catch (const objc::NSException&) {
    // An executor without the protocol's operations executes nothing.
  }
  if (executor && executor != made) executor->release();
  made->release();
}

}  // namespace

int ACommandFilterRun(int argc, char** argv) {
  objc::AutoreleasePool pool;
  ACommandFilterEnvironment::setArguments(argc, argv);
  ACommandFilterEnvironment* environment = ACommandFilterEnvironment::environment();
  if (!environment) return 1;
  ACommandFilterFile file(environment->commandFilePath());
  ACommandFilterContext* context = ACommandFilterContext::newContext(environment->printerURI());
  {
    ACommandFilterPlugInManager manager;
    if (const auto& commands = file.commands())
      for (const std::string& command : *commands) RunCommand(command, manager, context);
  }
  context->sendDummyCommand();
  context->release();
  return 0;
}

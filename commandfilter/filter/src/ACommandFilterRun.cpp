#include <commandfilter/ACommandFilterRun.h>

#include <commandfilter/ACommandFilterContext.h>
#include <commandfilter/ACommandFilterEnvironment.h>
#include <commandfilter/ACommandFilterFile.h>
#include <commandfilter/ACommandFilterPlugInManager.h>
#include <commandfilter/ADMCUPSSideChannelIOProvider.h>

#include <objcruntime/AutoreleasePool.h>

#include <CoreFoundation/TRVCFOwner.h>

#include <dmfinfo/DMFCupsChannel.h>
#include <ObjectOwner.h>

#include <cstdio>
#include <string>

namespace {

// One command through its executor: false when no executor ran it (none
// declares it, or the one that does refused the context).
bool RunCommand(CFStringRef command, ACommandFilterPlugInManager& manager, ACommandFilterContext* context) {
  objc::AutoreleasePool pool;
  objc::Class cls = command ? manager.executorClassForCommand(command) : nullptr;
  ObjectOwner<objc::Object> made(cls ? objc::class_createInstance(cls) : nullptr);
  if (!made) return false;
  ObjectOwner<objc::Object> other;  // an executor the initialiser made in its place
  objc::Object* executor = nullptr;
  bool ran = false;
  try {
    executor = objc::Send<objc::Object*>(made, objc::sel_registerName("initWithFilterContext:"),
                                         static_cast<objc::Object*>(context));
    if (executor != made) other.reset(executor);
    if (executor) {
      TRVCFOwner<CFTypeRef> result(static_cast<CFTypeRef>(objc::Send<void*>(
          executor, objc::sel_registerName("executeCommand:"), const_cast<void*>(static_cast<const void*>(command)))));
      context->reportMessageWithFormat(CFSTR("%@"), result.get());
      ran = true;
    }
  } catch (const objc::NSException&) {
    // An executor without the protocol's operations executes nothing.
  }
  return ran;
}

}  // namespace

int ACommandFilterRun(int argc, char** argv) {
  objc::AutoreleasePool pool;
  ACommandFilterEnvironment::setArguments(argc, argv);
  ACommandFilterEnvironment* environment = ACommandFilterEnvironment::environment();
  if (!environment) return 1;
  // A queue whose device answers over the side channel is reached only
  // through the scheduler's descriptors: without them no command can reach
  // the printer.
  if (ADMCUPSSideChannelIOProvider::supportsURI(environment->printerURI()) && !DMFCupsChannelsPresent()) {
    std::fputs(
        "ERROR: No channel to the printer: the job has no CUPS side channel (descriptor 4), "
        "so no command was run.\n",
        stderr);
    std::fflush(stderr);
    return 1;
  }
  ACommandFilterFile file(environment->commandFilePath());
  ObjectOwner<ACommandFilterContext> context(ACommandFilterContext::newContext(environment->printerURI()));
  bool everyCommandRan = true;
  {
    ACommandFilterPlugInManager manager;
    if (const auto& commands = file.commands())
      for (const std::string& line : *commands) {
        TRVCFOwner<CFStringRef> command(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(line.data()),
                                                                static_cast<CFIndex>(line.size()),
                                                                kCFStringEncodingUTF8, false));
        if (RunCommand(command, manager, context)) continue;
        // The scheduler shows the line as the job's message and fails the
        // job through the exit status; the other commands still run.
        everyCommandRan = false;
        context->reportMessageWithFormat(CFSTR("ERROR: Invalid printer command \"%@\"."), command.get());
      }
  }
  context->sendDummyCommand();
  return everyCommandRan ? 0 : 1;
}

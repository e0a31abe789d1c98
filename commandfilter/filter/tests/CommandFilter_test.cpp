// The command filter: its side-channel device against a forked backend
// (device-ID growth, the time-out ladder, a reply too big at any size), the
// provider's URIs, executor plug-ins (order, trust), named services, and the
// program itself run directly with descriptor 4 served by such a backend.
#include <commandfilter/ACommandFilterContext.h>
#include <commandfilter/ACommandFilterPlugInManager.h>
#include <commandfilter/ADMCUPSSideChannelDevice.h>
#include <commandfilter/ADMCUPSSideChannelIOProvider.h>

#include <Core/DMServiceURI.h>

#include <gtest/gtest.h>

#include <testsupport/TempFolder.h>
#include <testsupport/TreePaths.h>

#include <CoreFoundation/TRVCFOwner.h>

#include "SideChannelBackend.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Answer = SideChannelBackend::Answer;

// The blank before NVL matters: a reader that does not trim the items of the command set would
// miss the token.
const std::string kNVLDeviceID = "MFG:Varnholt;MDL:Quenby;CMD:PJL, NVL;SERN:Drell0001;";
// The length is given because the packet holds zero bytes: built from a plain C string it would
// end after its first byte.
const std::string kPacket("\x24\x00\x10\x00\x00\x07\x00\x01\x00\x00\x00\xFF\xFF\xFF\xFF\x24", 16);

std::string Text(CFStringRef text) {
  // Holds the longest device ID these tests read, with room over 64 KiB. Null and text that cannot
  // be converted both become "(none)", so a failed expectation prints a word instead of reading a
  // null pointer.
  char buffer[70000];
  return text && CFStringGetCString(text, buffer, sizeof buffer, kCFStringEncodingUTF8) ? buffer : "(none)";
}

// A device made through its runtime class, as the program would get it, and initialized without
// any info. The caller owns it and ends with release().
ADMCUPSSideChannelDevice* NewDevice() {
  auto* device =
      static_cast<ADMCUPSSideChannelDevice*>(objc::class_createInstance(ADMCUPSSideChannelDevice::runtimeClass()));
  EXPECT_TRUE(device->initFromInfo(nullptr, nullptr));
  return device;
}

TEST(CUPSSideChannelDevice, ADeviceIDOf3000BytesGrowsTheBufferOnce) {
  // The fixed parts take 29 bytes: 13 for the MFG field, 11 for MDL, 4 for "DES:" and 1 for the
  // last semicolon. With 2971 fillers the whole is 3000 bytes, which is over 2047 but fits once
  // the buffer is doubled to 4096.
  const std::string id = "MFG:Varnholt;MDL:Quenby;DES:" + std::string(3000 - 29, 'x') + ";";
  ASSERT_EQ(id.size(), 3000u);
  SideChannelBackend backend(Answer::kDeviceID, id);
  ADMCUPSSideChannelDevice* device = NewDevice();
  TRVCFOwner<CFStringRef> read(device->newRetrievedDeviceIDWithTimeout(1.0));
  EXPECT_EQ(Text(read), id);
  EXPECT_EQ(device->deviceIDStringBufferLength(), 4096u);
  // Counted before isReachable(), which sends a request of its own.
  EXPECT_EQ(backend.requests(), 2) << "too big for 2047 bytes, then read whole";
  EXPECT_TRUE(device->isReachable());
  device->release();
}

TEST(CUPSSideChannelDevice, AReplyTooBigAtTheLargestBufferGivesNoDeviceID) {
  SideChannelBackend backend(Answer::kTooBig);
  ADMCUPSSideChannelDevice* device = NewDevice();
  EXPECT_EQ(device->newRetrievedDeviceIDWithTimeout(1.0), nullptr);
  // The buffer keeps its largest size after the failure. Five doublings lead from 2 KiB to 64 KiB,
  // so there are six requests, and a seventh would mean that the growth has no end.
  EXPECT_EQ(device->deviceIDStringBufferLength(), ADMCUPSSideChannelDevice::kLargestDeviceIDBufferLength);
  EXPECT_EQ(backend.requests(), 6) << "2, 4, 8, 16, 32 and 64 KiB";
  device->release();
}

TEST(CUPSSideChannelDevice, TimeOutsClimbTheLadderOnceForTheDevice) {
  // The backend answers at once with a time-out status, so the test takes none of the 20, 40 or 60
  // seconds it speaks of.
  SideChannelBackend backend(Answer::kTimeout);
  ADMCUPSSideChannelDevice* device = NewDevice();
  EXPECT_EQ(device->sideChannelRequestTimeout(), 20.0);
  EXPECT_EQ(device->newRetrievedDeviceIDWithTimeout(1.0), nullptr);
  EXPECT_EQ(backend.requests(), 3) << "at 20, 40 and 60 s";
  EXPECT_EQ(device->sideChannelRequestTimeout(), 60.0);
  // The raised time-out belongs to the device, not to one request: this call starts where the
  // device-ID request stopped, and at the top there is no further step to repeat it with.
  EXPECT_FALSE(device->isReachable());
  EXPECT_EQ(backend.requests(), 4) << "later requests start at 60 s and are not repeated";
  // From 50 the rise stops at the limit of 60 and still reports a change; from 60 there is nothing
  // left to raise, and the answer is false.
  device->setSideChannelRequestTimeout(50.0);
  EXPECT_TRUE(device->increaseSideChannelRequestTimeout());
  EXPECT_EQ(device->sideChannelRequestTimeout(), 60.0);
  EXPECT_FALSE(device->increaseSideChannelRequestTimeout());
  device->release();
}

TEST(CUPSSideChannelDevice, AGoneBackendFailsTheRequestsWithoutSIGPIPE) {
  // The backend's process has ended before the constructor returns, so the requests are written to
  // a socket that nobody reads. By default such a write raises SIGPIPE and would end the whole
  // test program; getting past these calls is part of what is tested.
  SideChannelBackend backend(Answer::kGone);
  ADMCUPSSideChannelDevice* device = NewDevice();
  EXPECT_EQ(device->newRetrievedDeviceIDWithTimeout(1.0), nullptr);
  EXPECT_FALSE(device->isReachable());
  device->release();
}

TEST(CUPSSideChannelDevice, ParametersAlwaysCarryThePPDModelAndTheAcceptedVendor) {
  // "serial" is given twice, at the top level and inside the nested parameters, so that the test
  // can tell which one wins. The keys and values are paired by position and must stay in the same
  // order.
  const void* keys[] = {kModelNameProp, kVendorNameProp, CFSTR("serial"), kParamsProp};
  const void* nested[] = {CFSTR("serial")};
  const void* nestedValues[] = {CFSTR("from params")};
  TRVCFOwner<CFDictionaryRef> params(CFDictionaryCreate(
      nullptr, nested, nestedValues, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  const void* values[] = {CFSTR("Other"), CFSTR("QV"), CFSTR("top"), params.get()};
  TRVCFOwner<CFDictionaryRef> info(
      CFDictionaryCreate(nullptr, keys, values, 4, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  ADMCUPSSideChannelDevice* device = NewDevice();
  // This second initialization replaces the empty one made by NewDevice().
  ASSERT_TRUE(device->initFromInfo(info, nullptr));
  TRVCFOwner<CFDictionaryRef> none(device->retrieveParameters(nullptr, nullptr));
  // With no list of keys just the model and the vendor come back, and neither is taken from the
  // info: "Other" and "QV" do not show. The model is empty because there is no PPD here.
  EXPECT_EQ(CFDictionaryGetCount(none), 2);
  EXPECT_EQ(Text(static_cast<CFStringRef>(CFDictionaryGetValue(none, kModelNameProp))), "") << "no PPD";
  EXPECT_EQ(Text(static_cast<CFStringRef>(CFDictionaryGetValue(none, kVendorNameProp))), "Varnholt");
  // Asking for a key by name changes its source: the vendor now comes from the info as "QV", and
  // the serial from the nested parameters in preference to the top level.
  const void* asked[] = {CFSTR("serial"), kVendorNameProp};
  TRVCFOwner<CFArrayRef> request(CFArrayCreate(nullptr, asked, 2, &kCFTypeArrayCallBacks));
  TRVCFOwner<CFDictionaryRef> some(device->retrieveParameters(request, nullptr));
  EXPECT_EQ(Text(static_cast<CFStringRef>(CFDictionaryGetValue(some, CFSTR("serial")))), "from params");
  EXPECT_EQ(Text(static_cast<CFStringRef>(CFDictionaryGetValue(some, kVendorNameProp))), "QV") << "asked for";
  device->release();
}

TEST(CUPSSideChannelIOProvider, URIsItServes) {
  // Each refused URI fails for a reason of its own: a service type other than _riousbprint, a
  // scheme in capitals (the comparison heeds letter case), a scheme that is not supported, or no
  // colon at all.
  const struct {
    const char* uri;
    bool served;
  } cases[] = {
      {"riousbprint://Varnholt/Quenby?serial=1", true},
      {"dnssd://Disc._riousbprint._tcp.local./", true},
      {"mdns://Disc._riousbprint._tcp.local./", true},
      {"dnssd://Disc._ipp._tcp.local./", false},
      {"RIOUSBPRINT://Varnholt/Quenby", false},
      {"usb://Varnholt/Quenby?serial=Drell0001", true},
      {"USB://Varnholt/Quenby", false},
      {"ipp://printer.local/ipp/print", false},
      {"riousbprint", false},
  };
  for (const auto& c : cases) {
    TRVCFOwner<CFStringRef> uri(CFStringCreateWithCString(nullptr, c.uri, kCFStringEncodingUTF8));
    EXPECT_EQ(ADMCUPSSideChannelIOProvider::supportsURI(uri), c.served) << c.uri;
    // The factory function must agree with supportsURI for each URI, giving a provider exactly
    // where that says true.
    ADMIOProvider* provider = ADMNewIOProviderForDeviceURI(uri);
    EXPECT_EQ(provider != nullptr, c.served) << c.uri;
    if (provider) {
      EXPECT_EQ(provider->implementorClassForProtocolWithName(CFSTR("IDMDevice")),
                ADMCUPSSideChannelDevice::runtimeClass());
      // The provider implements the device protocol alone; a request for another protocol gets
      // null and not a wrong class.
      EXPECT_EQ(provider->implementorClassForProtocolWithName(CFSTR("IDMDataChannel")), nullptr);
      provider->release();
    }
  }
}

// The printer's service info: resolved through the side-channel device on
// the first request and kept; a URI the device model cannot make a service
// info of gives none, at every request.
TEST(CommandFilterServiceInfoProvider, ResolvedOnceOrNotAtAll) {
  // A null URI gives no provider at all, unlike the unusable URI at the end of this test, which
  // gives a provider that has no service info.
  EXPECT_EQ(ACommandFilterServiceInfoProvider::newWithPrinterURI(nullptr), nullptr);
  for (CFStringRef uri : {CFSTR("riousbprint://Varnholt/Quenby"), CFSTR("usb://Varnholt/Quenby?serial=Drell0001")}) {
    // The backend has to be in place before serviceInfo() is called, since that is when the device
    // ID is read.
    SideChannelBackend backend(Answer::kDeviceID, kNVLDeviceID);
    ACommandFilterServiceInfoProvider* provider = ACommandFilterServiceInfoProvider::newWithPrinterURI(uri);
    ADMServiceInfo* info = provider->serviceInfo();
    ASSERT_NE(info, nullptr) << Text(uri);
    EXPECT_EQ(info->serviceState(), kDMServiceStateAccepted);
    EXPECT_EQ(Text(info->vendorName()), "Varnholt");
    // The same pointer shows that the first result was kept. The provider owns it, so the test
    // does not release it.
    EXPECT_EQ(provider->serviceInfo(), info);
    provider->release();
  }
  ACommandFilterServiceInfoProvider* provider = ACommandFilterServiceInfoProvider::newWithPrinterURI(CFSTR("gopher:x"));
  EXPECT_EQ(provider->serviceInfo(), nullptr);
  EXPECT_EQ(provider->serviceInfo(), nullptr);
  provider->release();
}

// A late class: the context must not look the name up a second time.
class ACommandFilterLateService : public objc::Object {};
// Registered below as initWithServiceInfoProvider:. It hands back the object unchanged and ignores
// the provider, which is null in this test.
objc::Object* InitLate(objc::Object* self, objc::SEL, objc::Object*) { return self; }

TEST(CommandFilterContext, AServiceNameWithoutAClassIsLookedUpOnce) {
  ACommandFilterContext* context = ACommandFilterContext::newContext(nullptr);
  // The short name "Late" stands for the class ACommandFilterLateService. This look-up must come
  // before the class is registered, or there would be no failure to remember.
  EXPECT_EQ(context->serviceWithName(CFSTR("Late")), nullptr);
  objc::objc_registerClass({"ACommandFilterLateService",
                            nullptr,
                            []() -> objc::Object* { return new ACommandFilterLateService(); },
                            {},
                            {{"initWithServiceInfoProvider:", "@@:@", reinterpret_cast<objc::IMP>(&InitLate)}}},
                           &kNVLDeviceID);
  EXPECT_EQ(context->serviceWithName(CFSTR("Late")), nullptr) << "the failed name is remembered";
  // The memory of failed names belongs to one context, so a second context finds the class that
  // the first still reports as absent. It also keeps the service it made: the next call gives the
  // same object.
  ACommandFilterContext* fresh = ACommandFilterContext::newContext(nullptr);
  objc::Object* made = fresh->serviceWithName(CFSTR("Late"));
  EXPECT_NE(made, nullptr) << "a new run looks the class up";
  EXPECT_EQ(fresh->serviceWithName(CFSTR("Late")), made);
  EXPECT_EQ(context->serviceWithName(nullptr), nullptr);
  fresh->release();
  context->release();
}

std::string Program() { return testsupport::BuildPath(TRV_COMMAND_FILTER); }
// The program lies three levels down, in a folder inside the bundle's Contents, so three steps to
// the parent give the bundle itself.
std::string FilterBundle() {
  return std::filesystem::path(Program()).parent_path().parent_path().parent_path().string();
}

// The caller owns the returned bundle. The last argument of the URL call marks the path as a
// folder, and the URL can go once the bundle has been created.
CFBundleRef BundleAt(const std::string& path) {
  TRVCFOwner<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.data()),
                                                                   static_cast<CFIndex>(path.size()), true));
  return CFBundleCreate(nullptr, url);
}

// A null class becomes "(none)", so that a look-up without a result can be compared and printed
// like the others.
std::string ClassName(objc::Class cls) { return cls ? objc::class_getName(cls) : "(none)"; }

// A bundle of the test's own whose plug-in folders link to the built test
// executors: "PlugInLocations" first, then the built-in folder, each in name
// order; a bundle with a folder or file others may write is refused until
// it has none.
TEST(CommandFilterPlugInManager, FolderOrderFirstDeclarationAndTrust) {
  testsupport::TempFolder temp;
  const std::string bundle = temp / "Filter.bundle";
  const std::string built = FilterBundle() + "/Contents/PlugIns/";
  // The first folder listed does not exist. It must be passed over without stopping the search of
  // the second one.
  testsupport::WriteFile(bundle + "/Contents/Info.plist",
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                         "<key>PlugInLocations</key><array><string>" +
                             temp.Path() + "/missing</string><string>" + temp.Path() +
                             "/external</string></array></dict></plist>");
  std::filesystem::create_directories(bundle + "/Contents/PlugIns");
  std::filesystem::create_directories(temp / "external");
  // The names are chosen against the folder order: by name alone A.bundle would come before
  // Z.bundle, so "clean all" going to the executor in Z.bundle proves that the folder counts
  // first.
  std::filesystem::create_directory_symlink(built + "CleanExecutor.bundle", bundle + "/Contents/PlugIns/A.bundle");
  std::filesystem::create_directory_symlink(built + "LevelsExecutor.bundle", temp / "external/Z.bundle");
  // A plain file among the plug-ins must not end the search; it still counts as examined further
  // down.
  testsupport::WriteFile(temp / "external/B-not-a-bundle", "text");
  // Loose: the same executor's bundle in a folder others may write.
  const std::string loose = temp / "external/C.bundle";
  // "Loose" is declared by this bundle and no other one here, so finding a class for it means that
  // this bundle was accepted.
  testsupport::WriteFile(loose + "/Contents/Info.plist",
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                         "<key>CFBundleExecutable</key><string>CleanExecutor</string>"
                         "<key>NSPrincipalClass</key><string>ATestCleanExecutor</string>"
                         "<key>SupportedCommands</key><array><string>Loose</string></array></dict></plist>");
  std::filesystem::create_directories(loose + "/Contents/MacOS");
  std::filesystem::create_symlink(built + "CleanExecutor.bundle/Contents/MacOS/CleanExecutor",
                                  loose + "/Contents/MacOS/CleanExecutor");
  // The mode is set with chmod because the one given when a folder is created is cut down by the
  // process's umask. The group's write bit in 0775 is enough for a refusal.
  ASSERT_EQ(::chmod(loose.c_str(), 0775), 0);
  testsupport::WriteFile(loose + "/Contents/Resources/note", "text");
  // A note that holds no code is used on purpose: one writable file anywhere in the bundle, even a
  // resource, is enough to refuse it.
  ASSERT_EQ(::chmod((loose + "/Contents/Resources/note").c_str(), 0666), 0);

  TRVCFOwner<CFBundleRef> filter(BundleAt(bundle));
  ASSERT_NE(filter.get(), nullptr);
  {
    // Each change of modes is tried with a new manager, so that no answer can come from what an
    // earlier one has already examined.
    ACommandFilterPlugInManager manager(filter);
    EXPECT_EQ(ClassName(manager.executorClassForCommand(CFSTR("Loose"))), "(none)");
    EXPECT_EQ(ClassName(manager.executorClassForCommand(CFSTR("clean all"))), "ATestLevelsExecutor")
        << "the external folder comes before the built-in one";
    // Commands match without regard to letter case, but as whole lines: "Clean" does not find
    // "clean all".
    EXPECT_EQ(ClassName(manager.executorClassForCommand(CFSTR("CLEAN ALL"))), "ATestLevelsExecutor");
    EXPECT_EQ(ClassName(manager.executorClassForCommand(CFSTR("reportlevels"))), "ATestLevelsExecutor");
    EXPECT_EQ(ClassName(manager.executorClassForCommand(CFSTR("Clean"))), "(none)") << "the whole line is the key";
  }
  // The folder is now in order but the note inside is still 0666, so this look-up tests the file
  // check by itself.
  ASSERT_EQ(::chmod(loose.c_str(), 0755), 0);
  EXPECT_EQ(ClassName(ACommandFilterPlugInManager(filter).executorClassForCommand(CFSTR("Loose"))), "(none)")
      << "a file inside that others may write";
  ASSERT_EQ(::chmod((loose + "/Contents/Resources/note").c_str(), 0644), 0);
  ACommandFilterPlugInManager manager(filter);
  EXPECT_EQ(ClassName(manager.executorClassForCommand(CFSTR("Loose"))), "ATestCleanExecutor");
  // In name order B-not-a-bundle and C.bundle come before Z.bundle. The search ends at C.bundle,
  // so neither Z.bundle nor the built-in folder is looked at.
  EXPECT_EQ(manager.examinedPlugins(), 2u) << "examined only until found: B-not-a-bundle, C.bundle";
}

// What one run of the program left behind: its exit status, or 128 plus the signal's number if a
// signal ended it, and all it wrote to standard output and standard error.
struct FilterRun {
  int status = -1;
  std::string out, err;
};

// The program run directly as CUPS runs a filter (descriptors 3 and 4 are
// the test's), with the command file on standard input or as argument 7.
FilterRun RunFilter(const std::vector<std::string>& environment, const std::string& input,
                    const std::string& file = std::string(), const std::string& stdinData = std::string()) {
  testsupport::TempFolder temp;
  FilterRun run;
  const std::string out = temp / "out", err = temp / "err", in = temp / "in";
  // The file parameter works as a switch and its text is not used as a name. When it is empty the
  // commands go to standard input; otherwise they go into a file whose path is the last argument,
  // and standard input gets stdinData instead.
  testsupport::WriteFile(in, file.empty() ? input : stdinData);
  std::string path;
  if (!file.empty()) testsupport::WriteFile(path = temp / "commands", input);
  // The arguments CUPS gives a filter: the queue as the program's name, then job number, user,
  // title, copies and options. The file's path, when there is one, has to follow these six.
  std::vector<std::string> args = {"disc", "1", "user", "title", "1", ""};
  if (!path.empty()) args.push_back(path);
  std::vector<std::string> env = environment;
  // The program sees just the variables of the test and these four, so nothing in the developer's
  // own environment can make up for one that a test leaves out.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TRV_SOURCE_DIR", "TRV_BINARY_DIR"})
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  // Worked out before the fork, which leaves less for the child to do between fork and exec.
  const std::string program = Program();
  const pid_t child = ::fork();
  if (child == 0) {
    const int inFd = ::open(in.c_str(), O_RDONLY), outFd = ::open(out.c_str(), O_WRONLY | O_CREAT, 0600),
              errFd = ::open(err.c_str(), O_WRONLY | O_CREAT, 0600);
    ::dup2(inFd, 0), ::dup2(outFd, 1), ::dup2(errFd, 2);
    // The pointers refer to the strings in args and env, which live on until exec replaces the
    // process. Both lists must end with a null pointer.
    std::vector<char*> argv, envp;
    for (auto& a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env)
      envp.push_back(e.data());
    envp.push_back(nullptr);
    ::execve(program.c_str(), argv.data(), envp.data());
    // Reached when exec has failed. _exit leaves without running the test program's exit handlers
    // or writing out its buffers a second time, and no test expects the status 127.
    _exit(127);
  }
  int status = 0;
  // A signal may interrupt the wait; it is repeated then, since the status is not yet known.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A program ended by SIGPIPE, signal 13, would give 141, which no expected status can be
  // mistaken for.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = testsupport::ReadFile(out);
  run.err = testsupport::ReadFile(err);
  return run;
}

// The environment of a complete job. Tests for other queues replace element 0, so DEVICE_URI has
// to stay first.
const std::vector<std::string> kJob = {"DEVICE_URI=riousbprint://Varnholt/Quenby", "PRINTER=disc",
                                       "CONTENT_TYPE=application/vnd.cups-command", "CUPS_SERVER=127.0.0.1:1"};

TEST(CommandFilterProgram, AnIncompleteEnvironmentExitsOneWithNoOutput) {
  SideChannelBackend backend(Answer::kDeviceID, kNVLDeviceID);
  // In turn these lack the device URI, lack the printer, name another content type, and name none.
  const std::vector<std::vector<std::string>> environments = {
      {"PRINTER=disc", "CONTENT_TYPE=application/vnd.cups-command"},
      {"DEVICE_URI=riousbprint://Varnholt/Quenby", "CONTENT_TYPE=application/vnd.cups-command"},
      {"DEVICE_URI=riousbprint://Varnholt/Quenby", "PRINTER=disc", "CONTENT_TYPE=application/vnd.cups-raster"},
      {"DEVICE_URI=riousbprint://Varnholt/Quenby", "PRINTER=disc"},
  };
  for (const auto& environment : environments) {
    const FilterRun run = RunFilter(environment, "#CUPS-COMMAND\nClean all\n");
    EXPECT_EQ(run.status, 1) << environment.back();
    EXPECT_EQ(run.out, "") << environment.back();
    EXPECT_EQ(run.err, "") << environment.back();
  }
  // The environment is checked before the printer is asked anything, so the backend has seen no
  // request after four runs.
  EXPECT_EQ(backend.requests(), 0);
}

// Every command an executor ran gives its line; one that no executor ran
// gives an error line naming it and fails the job (exit 1), the others
// still run.
TEST(CommandFilterProgram, CommandFiles) {
  // The text in brackets is the command line as the executor received it, trimmed but with its
  // letter case kept, which is how the cases below can tell which line was run.
  const std::string clean = "Clean all done (Clean all, service none)\n";
  // A first line without the marker, or a byte sequence that is not UTF-8 anywhere in the file,
  // means that no command is run, yet the job succeeds. In the Unicode case the literal is split
  // before "Clean" because the C is a hexadecimal digit and would be read as part of the escape.
  const struct {
    const char* name;
    std::string file;
    std::string lines;
    bool asArgument;
    int status;
  } cases[] = {
      {"the marker alone, no line end", "#CUPS-COMMAND", "", false, 0},
      {"the marker and a line end", "#CUPS-COMMAND\n", "", false, 0},
      {"no data", "", "", false, 0},
      {"the marker after a command is run", " Nozzle check #CUPS-COMMAND \nClean all",
       "Clean all done (Nozzle check #CUPS-COMMAND, service none)\n" + clean, false, 0},
      {"no marker in the first line", "Clean all\n#CUPS-COMMAND\n", "", false, 0},
      {"blanks and letter case", "#CUPS-COMMAND\n \t cLEAN ALL \t\n", "Clean all done (cLEAN ALL, service none)\n",
       false, 0},
      {"comments, blank lines and CR LF", "#CUPS-COMMAND\r\n# Clean all\r\n\r\n  \r\nClean all\r\n#\r\n", clean, false,
       0},
      {"Unicode separators and spaces",
       "#CUPS-COMMAND\xE2\x80\xA8\xC2\xA0"
       "Clean all\xE3\x80\x80\xC2\x85",
       clean, false, 0},
      {"bytes that are not UTF-8", "#CUPS-COMMAND\nClean all\n\xC0\xAF\n", "", false, 0},
      {"commands without an executor", "#CUPS-COMMAND\nFly away\nClean all\nClean\n",
       "ERROR: Invalid printer command \"Fly away\".\n" + clean + "ERROR: Invalid printer command \"Clean\".\n", false,
       1},
      {"a result of two lines", "#CUPS-COMMAND\nTwo lines\n", "first line\nsecond line\n", false, 0},
      {"the file argument before standard input", "#CUPS-COMMAND\nClean all\n", clean, true, 0},
  };
  for (const auto& c : cases) {
    SideChannelBackend backend(Answer::kDeviceID, kNVLDeviceID);
    // In the file-argument case standard input holds other commands. Reading it by mistake would
    // show at once, as "Fly away" adds an error line and makes the status 1.
    const FilterRun run = RunFilter(kJob, c.file, c.asArgument ? "x" : "", "#CUPS-COMMAND\nFly away\nReportLevels\n");
    EXPECT_EQ(run.status, c.status) << c.name;
    EXPECT_EQ(run.err, c.lines) << c.name;
    EXPECT_EQ(run.out, kPacket) << c.name << ": the closing step runs in every case";
  }
}

// Without the scheduler's descriptors a side-channel queue has no way to its
// printer: an error, a failed job, no command run. A queue of another scheme
// is reached without them.
TEST(CommandFilterProgram, NoPrinterChannelFailsTheJob) {
  // Whatever the test runner left on descriptors 3 and 4 is put aside.
  int saved[2];
  for (int fd : {3, 4}) {
    // The copies are placed at 10 or above, clear of 3 and 4, and closed on exec so that the
    // program cannot inherit them. A descriptor that was not open gives -1, and the loop at the
    // end then leaves it closed.
    saved[fd - 3] = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    ::close(fd);
  }
  const FilterRun run = RunFilter(kJob, "#CUPS-COMMAND\nClean all\n");
  EXPECT_EQ(run.status, 1);
  // A search backwards from position 0 can match at the start alone, so this checks that the error
  // comes first in the output.
  EXPECT_EQ(run.err.rfind("ERROR: No channel to the printer", 0), 0u) << run.err;
  EXPECT_EQ(run.err.find("Clean all done"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
  std::vector<std::string> network = kJob;
  // The same job with a scheme that the side-channel provider refuses: the missing descriptors no
  // longer matter and the command runs.
  network[0] = "DEVICE_URI=gopher:x";
  const FilterRun other = RunFilter(network, "#CUPS-COMMAND\nClean all\n");
  EXPECT_EQ(other.status, 0) << other.err;
  EXPECT_EQ(other.err, "Clean all done (Clean all, service none)\n");
  for (int fd : {3, 4})
    if (saved[fd - 3] >= 0) {
      ::dup2(saved[fd - 3], fd);
      ::close(saved[fd - 3]);
    }
}

TEST(CommandFilterProgram, ResultLinesAndTheClosingPacket) {
  const std::string file = "#CUPS-COMMAND\nClean all\nReportLevels\n";
  const std::string lines = "Clean all done (Clean all, service none)\nReportLevels [\"K=40%\" \"C=75%\" \"M=12%\"]\n";
  {
    SideChannelBackend backend(Answer::kDeviceID, kNVLDeviceID);
    const FilterRun run = RunFilter(kJob, file);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, lines);
    EXPECT_EQ(run.out, kPacket);
    // Running two commands and deciding on the closing packet must share one answer from the
    // printer.
    EXPECT_EQ(backend.requests(), 1) << "one device-ID request";
  }
  {
    // A queue of CUPS's USB backend: the same side channel.
    SideChannelBackend backend(Answer::kDeviceID, kNVLDeviceID);
    std::vector<std::string> usb = kJob;
    usb[0] = "DEVICE_URI=usb://Varnholt/Quenby?serial=Drell0001";
    const FilterRun run = RunFilter(usb, file);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, lines);
    EXPECT_EQ(run.out, kPacket);
    EXPECT_EQ(backend.requests(), 1);
  }
  {
    // "NVLX" begins with "NVL" but is a different token, so the command set has to be compared by
    // whole tokens.
    SideChannelBackend backend(Answer::kDeviceID, "MFG:Varnholt;MDL:Quenby;CMD:PJL,NVLX;");
    const FilterRun run = RunFilter(kJob, file);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, lines);
    EXPECT_EQ(run.out, "") << "a printer without NVL gets nothing";
  }
  {
    // With no device ID to be had the program cannot know that the printer takes NVL. It sends no
    // packet, but the commands still run and the job succeeds.
    SideChannelBackend backend(Answer::kGone);
    const FilterRun run = RunFilter(kJob, file);
    EXPECT_EQ(run.status, 0) << "not ended by SIGPIPE";
    EXPECT_EQ(run.err, lines);
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace

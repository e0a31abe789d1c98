// trvdot4d [-g | -x] VENDOR PRODUCT LOCATION CLASS SUBCLASS PROTOCOL [ALTERNATE]
// One daemon per USB printer interface: the 1284.4 engine on the interface
// and a local server named after the printer in /run/trvdot4d. A printer
// it cannot serve is refused with a line in the system log and status 1.
#include "Engine.h"
#include "IPCServer.h"
#include "SleepNotices.h"
#include "SocketName.h"
#include "SocketPipe.h"
#include "SystemLog.h"

#include <CoreServices/CoreServices.h>

#include <signal.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

using namespace dot4;

// A whole number in base 0 (decimal, 0x-hex, 0-octal) that fits `max`.
bool Number(const char* text, unsigned long max, unsigned long* value) {
  if (!text || !*text) return false;
  errno = 0;
  char* end = nullptr;
  unsigned long v = std::strtoul(text, &end, 0);
  if (errno != 0 || *end != '\0' || text[0] == '-' || v > max) return false;
  *value = v;
  return true;
}

// The keep-alive file in the printer-driver folder of the user or of the machine.
bool KeepAlive() {
  for (FSVolumeRefNum domain : {kUserDomain, kLocalDomain}) {
    FSRef folder;
    UInt8 path[4096];
    if (FSFindFolder(domain, kPrintersFolderType, false, &folder) != noErr ||
        FSRefMakePath(&folder, path, sizeof path) != noErr) {
      continue;
    }
    struct stat info;
    if (stat((reinterpret_cast<char*>(path) + std::string("/qv/qvio/keepalive.txt")).c_str(), &info) == 0) {
      return true;
    }
  }
  return false;
}

void OnTerminate(int) { Dot4StopEngineFromSignal(); }

std::string Describe(const Dot4DeviceMatch& match) {
  char text[64];
  std::snprintf(text, sizeof text, "%04x:%04x at location 0x%08x", match.vendorID, match.productID,
                static_cast<unsigned>(match.locationID));
  return text;
}

// Why the daemon cannot serve the printer under this identity; empty when it can.
std::string Refusal(const Dot4DeviceIdentity& identity) {
  std::string missing;
  const std::pair<const char*, const std::string*> fields[] = {
      {"manufacturer", &identity.manufacturer}, {"model", &identity.model}, {"serial number", &identity.serialNumber}};
  for (const auto& [name, value] : fields) {
    if (!Dot4SafeName(*value).empty()) continue;
    missing += missing.empty() ? "" : ", ";
    missing += name;
  }
  if (!missing.empty()) {
    std::string why = "it names no " + missing;
    if (!identity.deviceIDProblem.empty()) why += " (its device ID request got " + identity.deviceIDProblem + ")";
    return why;
  }
  const std::string path =
      Dot4SocketPath(Dot4SocketPrefix(identity.manufacturer, identity.model, identity.serialNumber), getpid());
  if (path.size() > ADMIPCChannel::kMaxPath) {
    return "its names make a socket path of " + std::to_string(path.size()) + " bytes, more than " +
           std::to_string(ADMIPCChannel::kMaxPath);
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7 || argc > 10) return 255;
  int first = 1;
  int clients = -1;
  unsigned long idleSeconds = 60;
  if (std::strcmp(argv[1], "-g") == 0 || std::strcmp(argv[1], "-x") == 0) {
    clients = 1;
    idleSeconds = argv[1][1] == 'g' ? 20 : 60;
    first = 2;
  }
  if (argc - first < 6) return 255;
  if (KeepAlive()) clients = -1;

  // Every number is checked before anything starts.
  unsigned long v[7] = {0, 0, 0, 0, 0, 0, 0xFFFF};
  const unsigned long widths[7] = {0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFF, 0xFF, 0xFF, 0xFFFF};
  const int count = argc - first >= 7 ? 7 : 6;
  for (int i = 0; i < count; ++i) {
    if (!Number(argv[first + i], widths[i], &v[i])) return 255;
  }
  Dot4DeviceMatch match;
  match.vendorID = static_cast<std::uint16_t>(v[0]);
  match.productID = static_cast<std::uint16_t>(v[1]);
  match.locationID = static_cast<std::uint32_t>(v[2]);
  match.interfaceClass = static_cast<std::uint8_t>(v[3]);
  match.interfaceSubClass = static_cast<std::uint8_t>(v[4]);
  match.interfaceProtocol = static_cast<std::uint8_t>(v[5]);
  match.alternateSetting = static_cast<std::uint16_t>(v[6]);

#ifdef TRV_DOT4_TEST_TRANSPORT
  if (std::getenv("TRV_DOT4_PERIPHERAL")) Dot4SetPipeOpener(Dot4OpenSocketPipe);
  if (const char* log = std::getenv("TRV_DOT4_LOG_SOCKET")) Dot4SetLogSocket(log);
#endif
  ADMIPCChannel::Daemonize();
  struct sigaction terminate {};
  terminate.sa_handler = OnTerminate;
  sigemptyset(&terminate.sa_mask);
  sigaction(SIGTERM, &terminate, nullptr);

  Dot4StartSignal started;
  std::mutex stop;
  stop.lock();
  Dot4StartBlock block{&match, &started, &stop};
  if (Dot4StartEngine(&block) != 0) {
    stop.unlock();
    return 0;
  }
  started.Wait();
  // The machine's sleep and wake reach the transport while the daemon runs.
  const auto sleepNotices = Dot4SleepNotices::Start(Dot4TransportNotice, Dot4TransportSettled);
  Dot4DeviceIdentity identity;
  const int code = Dot4EngineReadDeviceIdentity(&identity);
  const bool read = code == 0;
  if (read) std::this_thread::sleep_for(std::chrono::seconds(1));
  stop.unlock();  // the engine's run loop starts: Init and the registry
  // No engine (-1), or a device that answers nothing at all: the interface
  // is not there or another daemon holds it, which ends the daemon as a
  // normal run.
  const bool silent = read && identity.deviceIDProblem == "no reply" && !identity.hasManufacturer &&
                      !identity.hasModel && !identity.hasSerialNumber;
  std::string refusal = !read ? (code == -1 ? "" : "its device ID cannot be read") : silent ? "" : Refusal(identity);
  if (read && !silent && refusal.empty()) {
    std::string folder = Dot4PrepareSocketFolder();
    if (!folder.empty()) refusal = "no folder for its socket: " + folder;
  }
  if (!refusal.empty()) Dot4Log(LOG_ERR, "cannot serve the printer " + Describe(match) + ": " + refusal);
  if (read && !silent && refusal.empty()) {
    // Wait until the engine thread holds the stop mutex, or has ended.
    while (Dot4EngineExists()) {
      if (!stop.try_lock()) break;
      stop.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ADMIPCEngine server(clients, idleSeconds * 1000000UL);
    server.SetDeviceVendor(identity.manufacturer, identity.model, identity.serialNumber);
    server.RunWithStopMutex(&stop);
  }
  // Only the flag: the engine may be tearing itself down at this moment
  // (its run loop looks at the flag every tenth of a second).
  Dot4StopEngineFromSignal();
  while (Dot4EngineExists())
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The engine thread lets go of the stop mutex after its teardown: the
  // mutex must outlive that.
  stop.lock();
  stop.unlock();
  return refusal.empty() ? 0 : 1;
}

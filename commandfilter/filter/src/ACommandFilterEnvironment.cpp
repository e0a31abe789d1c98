/*
 * Turns the process's arguments and the CUPS environment variables into one object for the whole
 * filter. setArguments must run before the first successful environment call, because the command
 * file's path is read when the object is made. The queue's PPD is opened later, when first asked
 * for, and stays with the object.
 */
#include <commandfilter/ACommandFilterEnvironment.h>

#include <cups/cups.h>

#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace {

int gArgc = 0;
char** gArgv = nullptr;

constexpr char kCommandContentType[] = "application/vnd.cups-command";

}  // namespace

void ACommandFilterEnvironment::setArguments(int argc, char** argv) {
  gArgc = argc;
  gArgv = argv;
}

// Null unless all three variables are set and the content type is the command type. A refusal is
// not remembered, so a later call checks again.
ACommandFilterEnvironment* ACommandFilterEnvironment::environment() {
  // Never destroyed: the environment lives until the process ends.
  static ACommandFilterEnvironment* made = nullptr;
  if (made) return made;
  const char* uri = std::getenv("DEVICE_URI");
  const char* queue = std::getenv("PRINTER");
  const char* type = std::getenv("CONTENT_TYPE");
  if (!uri || !queue || !type || std::strcmp(type, kCommandContentType) != 0) return nullptr;
  std::optional<std::string> path;
  // CUPS passes job, user, title, copies and options before the optional file name, which makes it
  // argument 6 and argc 7.
  if (gArgc >= 7 && gArgv && gArgv[6]) path = gArgv[6];
  made = new ACommandFilterEnvironment(uri, queue, std::move(path));
  return made;
}

ACommandFilterEnvironment::ACommandFilterEnvironment(const char* printerURI, const char* queueName,
                                                     std::optional<std::string> commandFilePath)
    : printerURI_(CFStringCreateWithCString(nullptr, printerURI, kCFStringEncodingUTF8)),
      queueName_(CFStringCreateWithCString(nullptr, queueName, kCFStringEncodingUTF8)),
      commandFilePath_(std::move(commandFilePath)) {}

ACommandFilterEnvironment::~ACommandFilterEnvironment() {
  if (printerPPDFile_) ppdClose(printerPPDFile_);
}

// The lock keeps two callers from opening the PPD twice. The environment keeps ownership, so
// callers must not close it.
ppd_file_t* ACommandFilterEnvironment::printerPPDFile() {
  std::lock_guard<std::mutex> hold(ppdLock_);
  if (printerPPDFile_ || !queueName_) return printerPPDFile_;
  char queue[1024];
  if (!CFStringGetCString(queueName_, queue, sizeof queue, kCFStringEncodingUTF8)) return nullptr;
  const char* copy = cupsGetPPD(queue);
  if (!copy) return nullptr;
  printerPPDFile_ = ppdOpenFile(copy);
  // The open PPD stays readable without its temporary copy.
  ::unlink(copy);
  return printerPPDFile_;
}

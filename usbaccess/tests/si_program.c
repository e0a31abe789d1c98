/*
 * A client of the device-access library that uses only its exported
 * functions, on the simulated bus: addresses, a device that resolves and
 * one that is detached, a "Print" connection with scripted reads, and
 * discovery as printers come and go. TRV_SERVICES_ROOT names the folder
 * that holds the library's resources and descriptions; the scenario is
 * written here.
 */
#define _DEFAULT_SOURCE 1

#include <TRVServicesInterface/TRVServicesInterface.h>

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

/* Runs the library through one scripted session and exits with 0 if the checks held, 1 if some
   failed and 2 if the set-up failed. main writes the scenario to a temporary folder and names it
   in the environment before the first library call. A failed check is counted here and the run
   goes on. Discovery callbacks append lines to a shared event list under a lock while main polls
   its length. The steps depend on their order, since each read uses up the next scripted entry and
   the last one unplugs the printer that discovery then reports gone. */
static int failures = 0;

#define CHECK(cond)                                                      \
  do {                                                                   \
    if (!(cond)) {                                                       \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                        \
    }                                                                    \
  } while (0)

/* Evaluates the call once and keeps its answer, so a call with side effects is not repeated when
   the failure is printed. */
#define CHECK_CODE(expr, expected)                                                                             \
  do {                                                                                                         \
    long got_ = (long)(expr);                                                                                  \
    if (got_ != (long)(expected)) {                                                                            \
      fprintf(stderr, "%s:%d: %s answered %ld, not %ld\n", __FILE__, __LINE__, #expr, got_, (long)(expected)); \
      ++failures;                                                                                              \
    }                                                                                                          \
  } while (0)

/* This is a printf format: its two %s, in the WriteRecord and PresentWhile paths, both take the
   temporary folder. A new literal percent sign would have to be doubled, and a new path needs
   another argument where main prints it. */
static const char* kScenario =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Devices</key><array>\n"
    /* A listed model: its "Print" service is protocol 2, in alternate setting 1. */
    "<dict><key>VendorID</key><integer>1234</integer><key>ProductID</key><integer>5</integer>"
    "<key>Manufacturer</key><string>Acme</string><key>Product</key><string>Jet 5</string>"
    "<key>SerialNumber</key><string>S1</string>"
    "<key>DeviceID</key><string>MFG:Acme;MDL:Jet 5;DES:Jet 5 Disc;SN:S1;</string>"
    "<key>Interfaces</key><array>"
    "<dict><key>Number</key><integer>0</integer><key>Alternate</key><integer>0</integer>"
    "<key>Class</key><integer>7</integer><key>Subclass</key><integer>1</integer><key>Protocol</key><integer>1</integer>"
    "<key>Endpoints</key><array><dict><key>Address</key><integer>130</integer><key>MaxPacketSize</key><integer>64</"
    "integer></dict>"
    "</array></dict>"
    "<dict><key>Number</key><integer>0</integer><key>Alternate</key><integer>1</integer>"
    "<key>Class</key><integer>7</integer><key>Subclass</key><integer>1</integer><key>Protocol</key><integer>2</integer>"
    "<key>Endpoints</key><array><dict><key>Address</key><integer>129</integer><key>MaxPacketSize</key><integer>512</"
    "integer></dict>"
    "<dict><key>Address</key><integer>1</integer><key>MaxPacketSize</key><integer>256</integer></dict></array></dict>"
    "</array>"
    "<key>Reads</key><array>"
    "<dict><key>Data</key><data>YWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFh</"
    "data></dict>"
    "<dict><key>Data</key><data>YmJiYmJiYmJiYmJiYmJiYmJiYmJiYmJiYmJiYmJiYmJiYmJiYmJiYg==</data></dict>"
    "<dict><key>Timeout</key><true/></dict><dict><key>Stall</key><true/></dict><dict><key>Unplug</key><true/></dict>"
    "</array><key>WriteRecord</key><string>%s/written</string></dict>\n"
    /* A model nobody lists, of a listed vendor: a generic device. */
    "<dict><key>VendorID</key><integer>9999</integer><key>ProductID</key><integer>9</integer>"
    "<key>DeviceID</key><string>MFG:Acme;MDL:Jet 9;SN:G1;</string>"
    "<key>Interfaces</key><array><dict><key>Class</key><integer>7</integer><key>Subclass</key><integer>1</integer>"
    "<key>Protocol</key><integer>2</integer><key>Endpoints</key><array><dict><key>Address</key><integer>129</integer></"
    "dict>"
    "<dict><key>Address</key><integer>1</integer></dict></array></dict></array></dict>\n"
    /* The listed model again, attached while the file "plugged" exists. */
    "<dict><key>PresentWhile</key><string>%s/plugged</string><key>VendorID</key><integer>1234</integer>"
    "<key>ProductID</key><integer>5</integer><key>DeviceID</key><string>MFG:Acme;MDL:Jet 5;SN:S3;</string>"
    "<key>Interfaces</key><array><dict><key>Class</key><integer>7</integer><key>Subclass</key><integer>1</integer>"
    "<key>Protocol</key><integer>2</integer></dict></array></dict>\n"
    "</array></dict></plist>\n";

/* Discovery events, in order. */
static pthread_mutex_t eventsLock = PTHREAD_MUTEX_INITIALIZER;
/* Each slot holds 63 characters and a terminator, and events after the sixteenth are dropped. Both
   this array and its count are guarded by eventsLock. */
static char events[16][64];
static int eventCount = 0;

/* Records one event as service, model, serial number and flags, for example "Print Jet 5 S1 0".
   The checks in main compare these lines whole, so a change of format must be made in both places. */
static int32_t OnDevice(SIDiscoveryRef discovery, const char* serviceName, SIDeviceRef device, uint32_t flags,
                        void* context) {
  (void)discovery;
  (void)context;
  pthread_mutex_lock(&eventsLock);
  if (eventCount < 16) {
    snprintf(events[eventCount++], sizeof events[0], "%s %s %s %u", serviceName, SIDeviceGetModelName(device),
             SIAddressGetSerialNumber(SIDeviceGetAddress(device)), flags);
  }
  pthread_mutex_unlock(&eventsLock);
  /* The callback gives up the device reference it was passed. This comes after the names have been
     copied into the slot, because they are read through the device. */
  SIDeviceRelease(device);
  return 0;
}

/* Polls up to 300 times with 10 ms between, so it gives up after about three seconds. It returns
   the real count, which may exceed the one asked for; callers compare for equality, so a surplus
   event fails the check as a missing one does. */
static int WaitForEvents(int count) {
  for (int i = 0; i < 300; ++i) {
    pthread_mutex_lock(&eventsLock);
    int n = eventCount;
    pthread_mutex_unlock(&eventsLock);
    if (n >= count) return n;
    usleep(10000);
  }
  return eventCount;
}

static double Now(void) {
  struct timeval tv;
  gettimeofday(&tv, NULL);
  return (double)tv.tv_sec + tv.tv_usec / 1e6;
}

/* Checks that names survive the trip into address text and back, that malformed texts are refused
   with the output cleared, and that an oversized name is refused. */
static void Addresses(void) {
  /* The names contain the characters that separate the parts of an address, so a separator left
     unescaped would split the text in the wrong place when it is parsed again. */
  const char* names[3] = {"A/c?m=e&x", "Jet/5?&=", "S=1&/?%"};
  SIAddressRef made = NULL, parsed = NULL;
  CHECK_CODE(SIAddressCreateUSBAddress(names[0], names[1], names[2], &made), 0);
  const char* text = SIAddressGetAddressString(made);
  CHECK(text && strncmp(text, "usb://", 6) == 0);
  /* The first question mark after the scheme must be the one that opens "?serial=". Had the
     vendor's own "?" stayed raw, the first match would be "?m=" and the two pointers would differ. */
  CHECK(text && strchr(text + 6, '?') == strstr(text, "?serial=") && strchr(text, '&') == NULL);
  CHECK_CODE(SIAddressCreateFromAddressString(text, &parsed), 0);
  CHECK(parsed && strcmp(SIAddressGetVendorName(parsed), names[0]) == 0);
  CHECK(parsed && strcmp(SIAddressGetProductName(parsed), names[1]) == 0);
  CHECK(parsed && strcmp(SIAddressGetSerialNumber(parsed), names[2]) == 0);
  CHECK_CODE(SIAddressGetType(parsed), kSIAddressTypeUSB);
  SIAddressRelease(parsed);
  SIAddressRelease(made);

  /* The refused texts cover a missing serial part, a wrong key, an upper-case scheme, a foreign
     scheme and an escaped NUL. The last row is accepted: the parts may be empty as long as the
     separators and the key are there. */
  static const struct {
    const char* text;
    long code;
  } refused[] = {
      {"usb://", -32},           {"usb://a/b", -32}, {"usb://a/b?sn=1", -32},         {"USB://a/b?serial=1", -32},
      {"socket://1.2.3.4", -32}, {"", -32},          {"usb://a/b%00c?serial=1", -32}, {"usb:///?serial=", 0},
  };
  for (size_t i = 0; i < sizeof refused / sizeof refused[0]; ++i) {
    /* Starts as a non-null dummy, so the null check below passes only if the failing call cleared
       it. */
    SIAddressRef a = (SIAddressRef)1;
    long code = SIAddressCreateFromAddressString(refused[i].text, &a);
    if (code != refused[i].code) {
      fprintf(stderr, "address \"%s\" answered %ld, not %ld\n", refused[i].text, code, refused[i].code);
      ++failures;
    }
    if (code == 0) {
      CHECK(strcmp(SIAddressGetVendorName(a), "") == 0 && strcmp(SIAddressGetSerialNumber(a), "") == 0);
      SIAddressRelease(a);
    } else {
      CHECK(a == NULL);
    }
  }

  /* A name too long to escape is refused, not cut. */
  size_t n = 30000;
  /* Percent-escaping turns one slash into three characters, so these 30000 would grow to 90000. */
  char* longName = malloc(n + 1);
  memset(longName, '/', n);
  longName[n] = 0;
  SIAddressRef tooLong = NULL;
  CHECK_CODE(SIAddressCreateUSBAddress(longName, "p", "s", &tooLong), -32);
  CHECK(tooLong == NULL);
  free(longName);
}

/* Calls the exported functions with null or unusable arguments and compares their codes. The
   families answer differently: addresses mostly -32, devices and connections -12, discovery 2 and
   authentication objects 1. */
static void NullArguments(void) {
  SIAddressRef a = NULL;
  SIDeviceRef d = NULL;
  /* This handle and the discovery one start non-null, so that finding them null shows the library
     cleared them. */
  SIConnectionRef c = (SIConnectionRef)1;
  SIDiscoveryRef disc = (SIDiscoveryRef)1;
  SIAuthObjectRef auth = NULL;
  uint32_t count = 1;
  char buffer[4];
  struct {
    const char* what;
    long got;
    long expected;
  } rows[] = {
      {"SIAddressCreateFromAddressString(NULL)", SIAddressCreateFromAddressString(NULL, &a), -32},
      {"SIAddressCreateFromAddressString(out NULL)", SIAddressCreateFromAddressString("usb://a/b?serial=c", NULL), -32},
      {"SIAddressCreateUSBAddress(NULL)", SIAddressCreateUSBAddress(NULL, "b", "c", &a), -32},
      {"SIAddressCreateNetworkAddress", SIAddressCreateNetworkAddress(NULL, &a), -27},
      {"SIAddressSetAddressString(NULL handle)", SIAddressSetAddressString(NULL, "usb://a/b?serial=c"), -32},
      {"SIAddressGetType(NULL)", SIAddressGetType(NULL), 0},
      {"SIDeviceCreateWithAddress(NULL)", SIDeviceCreateWithAddress(NULL, &d), -12},
      {"SIDeviceCreateFromAddressString(out NULL)", SIDeviceCreateFromAddressString("usb://a/b?serial=c", NULL), -12},
      {"SIDeviceCreateFromAddressStringWithAuthentication(NULL auth)",
       SIDeviceCreateFromAddressStringWithAuthentication("usb://a/b?serial=c", NULL, &d), -12},
      {"SIDeviceGetConnectionType(NULL)", SIDeviceGetConnectionType(NULL), 0},
      {"SIConnectionCreate(NULL device)", SIConnectionCreate(NULL, "Print", &c), -12},
      {"out handle cleared", c == NULL, 1},
      {"SIConnectionOpen(NULL)", SIConnectionOpen(NULL), -12},
      {"SIConnectionClose(NULL)", SIConnectionClose(NULL), -12},
      {"SIConnectionRead(NULL)", SIConnectionRead(NULL, buffer, &count, 0, -1), -12},
      {"SIConnectionWrite(NULL)", SIConnectionWrite(NULL, buffer, &count), -12},
      {"SIConnectionIsOpen(NULL)", SIConnectionIsOpen(NULL), 0},
      {"SIConnectionGetMaxReadPacketSize(NULL)", SIConnectionGetMaxReadPacketSize(NULL), 0},
      {"SIDiscoveryCreate(out NULL)", SIDiscoveryCreate(0, NULL), 6},
      {"SIDiscoveryCreate(type 1)", SIDiscoveryCreate(1, &disc), 4},
      {"type 1 leaves the handle null", disc == NULL, 1},
      {"SIDiscoveryDestroy(NULL)", SIDiscoveryDestroy(NULL), 2},
      {"SIDiscoveryStartServiceDiscovery(NULL)", SIDiscoveryStartServiceDiscovery(NULL, NULL, "Print", OnDevice, NULL),
       2},
      {"SIDiscoveryStopServiceDiscovery(NULL)", SIDiscoveryStopServiceDiscovery(NULL), 2},
      {"SIDiscoveryStartScopeSearch(NULL)", SIDiscoveryStartScopeSearch(NULL, 0, 0), 2},
      {"SIDiscoveryGetParameter(NULL)", SIDiscoveryGetParameter(NULL, "k", NULL), 2},
      {"SIAuthObjectCreate(NULL)", SIAuthObjectCreate(NULL), 1},
      {"SIAuthObjectRetain(NULL)", SIAuthObjectRetain(NULL), 1},
      {"SIAuthObjectRelease(NULL)", SIAuthObjectRelease(NULL), 1},
      {"SIAuthObjectAddKey(NULL)", SIAuthObjectAddKey(NULL, 0, "k", 1), 1},
      {"SIAuthObjectGetKey(NULL)", SIAuthObjectGetKey(NULL, 0, buffer, &count), 1},
      {"SIDiscoveryScopeCopyName(default)", SIDiscoveryScopeCopyName(&kDiscoveryScopeDefault) == NULL, 1},
  };
  /* The calls were already made while the table was being initialised; this loop just compares the
     stored answers and names each row that differs. */
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    if (rows[i].got != rows[i].expected) {
      fprintf(stderr, "%s answered %ld, not %ld\n", rows[i].what, rows[i].got, rows[i].expected);
      ++failures;
    }
  }
  /* These return nothing to compare: the check is that releasing null does not crash. */
  SIAddressRelease(NULL);
  SIDeviceRelease(NULL);
  SIDeviceReleaseString(NULL);
  SIConnectionRelease(NULL);

  /* The authentication object's codes with a real object. */
  CHECK_CODE(SIAuthObjectCreate(&auth), 0);
  /* With a real object, 7 as the second argument gives 2 for both adding and getting, while 3 with
     a key length of 0 gives 1, the same code as a null object. */
  CHECK_CODE(SIAuthObjectAddKey(auth, 7, "k", 1), 2);
  CHECK_CODE(SIAuthObjectGetKey(auth, 7, buffer, &count), 2);
  CHECK_CODE(SIAuthObjectAddKey(auth, 3, "k", 0), 1);
  CHECK_CODE(SIAuthObjectRelease(auth), 0);
}

int main(void) {
  if (!getenv("TRV_SERVICES_ROOT")) {
    fprintf(stderr, "TRV_SERVICES_ROOT is not set\n");
    return 2;
  }
  char folder[] = "/tmp/si-program-XXXXXX";
  /* mkdtemp writes the final name over the X characters, which is why the folder is a writable
     array and not a pointer to a literal. */
  if (!mkdtemp(folder)) return 2;
  char path[256];
  snprintf(path, sizeof path, "%s/scenario.plist", folder);
  FILE* f = fopen(path, "w");
  if (!f) return 2;
  fprintf(f, kScenario, folder, folder);
  fclose(f);
  /* Set before the first library call, so that the simulated bus can find the scenario whenever it
     is first read. */
  setenv("TRV_USB_SCENARIO", path, 1);

  Addresses();
  NullArguments();

  /* An attached printer: the address resolves to the names of its device ID. */
  SIDeviceRef device = NULL;
  /* The address is spelt "acme" and "JET 5" while the printer says "Acme" and "Jet 5": the match
     ignores case here, and the names read back below are the printer's own. */
  CHECK_CODE(SIDeviceCreateWithAddress("usb://acme/JET 5?serial=S1", &device), 0);
  if (!device) {
    fprintf(stderr, "no device: the rest cannot run\n");
    return 1;
  }
  CHECK(strcmp(SIDeviceGetVendorName(device), "Acme") == 0);
  CHECK(strcmp(SIDeviceGetModelName(device), "Jet 5") == 0);
  /* The friendly name comes from the DES field of the device ID, not from the Product string,
     which is just "Jet 5". */
  CHECK(strcmp(SIDeviceGetUserFriendlyName(device), "Jet 5 Disc") == 0);
  CHECK_CODE(SIDeviceGetConnectionType(device), kSIConnectionTypeUSB);
  CHECK(!SIDeviceIsGenericDevice(device));
  /* The caller owns this copy and returns it through SIDeviceReleaseString. */
  char* id = SIDeviceCopyDeviceIDString(device);
  CHECK(id && strstr(id, "MDL:Jet 5;") != NULL);
  SIDeviceReleaseString(id);

  /* An address plug-in turns socket://10.0.0.5 into this printer's usb address. */
  SIDeviceRef translated = NULL;
  CHECK_CODE(SIDeviceCreateWithNetworkAddress("10.0.0.5", &translated), 0);
  CHECK(translated && strcmp(SIDeviceGetAddressString(translated), "usb://Acme/Jet 5?serial=S1") == 0);
  CHECK(translated && strcmp(SIDeviceGetModelName(translated), "Jet 5") == 0);
  SIDeviceRelease(translated);
  CHECK_CODE(SIDeviceCreateWithNetworkAddress("10.0.0.6", &translated), -32);

  /* Detached (no printer with that serial number). */
  SIDeviceRef detached = (SIDeviceRef)1;
  /* The two creators differ for an absent printer. This one needs the printer attached and fails,
     while SIDeviceCreateFromAddressString below builds a device from the text, with connection
     type 0 and no way to create a connection. */
  CHECK_CODE(SIDeviceCreateWithAddress("usb://Acme/Jet 5?serial=S9", &detached), -32);
  CHECK(detached == NULL);
  CHECK_CODE(SIDeviceCreateFromAddressString("usb://Acme/Jet 5?serial=S9", &detached), 0);
  CHECK(detached && strcmp(SIDeviceGetModelName(detached), "Jet 5") == 0);
  CHECK_CODE(SIDeviceGetConnectionType(detached), 0);
  SIConnectionRef none = NULL;
  CHECK_CODE(SIConnectionCreate(detached, "Print", &none), -32);
  SIDeviceRelease(detached);

  /* Discovery reports the printers attached now: the listed one and the generic one. */
  SIDiscoveryRef discovery = NULL, other = NULL;
  CHECK_CODE(SIDiscoveryCreate(kSIDiscoveryTypeUSB, &discovery), 0);
  CHECK_CODE(SIDiscoveryCreate(kSIDiscoveryTypeUSB, &other), 0);
  /* A failed start leaves nothing running, so the stop that follows answers 12, as does a second
     stop at the end. */
  CHECK_CODE(SIDiscoveryStartServiceDiscovery(other, &kDiscoveryScopeDefault, "NoSuchService", OnDevice, NULL), 5);
  CHECK_CODE(SIDiscoveryStopServiceDiscovery(other), 12);
  CHECK_CODE(SIDiscoverySetParameter(other, kDiscoveryParameterMulticastTTL, (void*)path), 0);
  void* value = NULL;
  CHECK_CODE(SIDiscoveryGetParameter(other, kDiscoveryParameterMulticastTTL, &value), 0);
  /* The parameter comes back as the same pointer, not a copy, so what it points to must outlive
     its use. */
  CHECK(value == (void*)path);
  CHECK_CODE(SIDiscoveryGetParameter(other, "unset", &value), 13);
  CHECK_CODE(SIDiscoveryDestroy(other), 0);
  CHECK_CODE(SIDiscoveryStartServiceDiscovery(discovery, &kDiscoveryScopeDefault, "Print", OnDevice, NULL), 0);
  /* A discovery that is already running refuses a second start with 11 and goes on reporting for
     the first. */
  CHECK_CODE(SIDiscoveryStartServiceDiscovery(discovery, &kDiscoveryScopeDefault, "Print", OnDevice, NULL), 11);
  /* Exactly two: the third printer in the scenario stays absent until the "plugged" file exists. */
  CHECK_CODE(WaitForEvents(2), 2);
  pthread_mutex_lock(&eventsLock);
  CHECK(strcmp(events[0], "Print Jet 5 S1 0") == 0);
  /* The flags are 4 for the generic device and 0 for the listed one; removals below carry 1. */
  CHECK(strcmp(events[1], "Print Jet 9 G1 4") == 0);
  pthread_mutex_unlock(&eventsLock);

  /* The "Print" connection. */
  SIConnectionRef connection = NULL;
  /* The device offers no "Fax" service, so creation itself fails, before anything is opened. */
  CHECK_CODE(SIConnectionCreate(device, "Fax", &connection), -23);
  CHECK_CODE(SIConnectionCreate(device, "Print", &connection), 0);
  /* Reading before the connection is opened answers -25, the same code as closing one that is no
     longer open. */
  CHECK_CODE(SIConnectionRead(connection, path, &(uint32_t){1}, 0, -1), -25);
  CHECK_CODE(SIConnectionOpen(connection), 0);
  CHECK_CODE(SIConnectionOpen(connection), -12);
  CHECK(SIConnectionIsOpen(connection));
  /* 512 belongs to the protocol 2 setting; alternate setting 0 would give 64. The write size of
     256 comes from the other endpoint of the same setting. */
  CHECK_CODE(SIConnectionGetMaxReadPacketSize(connection), 512); /* alternate setting 1 */
  CHECK_CODE(SIConnectionGetMaxWritePacketSize(connection), 256);
  CHECK(strcmp(SIConnectionGetServiceName(connection), "Print") == 0 && SIConnectionGetDevice(connection) == device);
  uint32_t count = 10;
  CHECK_CODE(SIConnectionWrite(connection, "0123456789", &count), 0);
  CHECK_CODE(count, 10);
  /* A write of zero bytes is refused, so the record file still holds just the ten bytes written
     above when its size is checked at the end. */
  count = 0;
  CHECK_CODE(SIConnectionWrite(connection, "x", &count), -12);

  unsigned char buffer[128];
  /* The 100 bytes span two scripted entries: index 59 holds the last 'a' and index 60 the first
     'b'. With 1 as the fourth argument the read carries on past the end of the first entry until
     the count is filled. */
  count = 100;
  CHECK_CODE(SIConnectionRead(connection, buffer, &count, 1, 1000000), 0);
  CHECK_CODE(count, 100);
  CHECK(buffer[59] == 'a' && buffer[60] == 'b' && buffer[99] == 'b');

  /* The next entry is a time-out. The limit is in microseconds, so 500000 is half a second; the
     lower bound of 0.45 leaves room for clock error and the upper one for a slow machine. A
     time-out leaves the connection open. */
  count = sizeof buffer;
  double start = Now();
  CHECK_CODE(SIConnectionRead(connection, buffer, &count, 0, 500000), -14);
  double waited = Now() - start;
  CHECK(waited >= 0.45 && waited < 5.0);
  CHECK(SIConnectionIsOpen(connection));

  count = sizeof buffer;
  CHECK_CODE(SIConnectionRead(connection, buffer, &count, 0, 500000), -21); /* a stall */
  CHECK(SIConnectionIsOpen(connection));

  /* A stall and an unplugged printer give the same code, -21. They are told apart by
     SIConnectionIsOpen, which stays true after the stall and turns false here, so the close that
     follows has nothing to close. */
  count = sizeof buffer;
  CHECK_CODE(SIConnectionRead(connection, buffer, &count, 0, 500000), -21); /* unplugged */
  CHECK(!SIConnectionIsOpen(connection));
  CHECK_CODE(SIConnectionClose(connection), -25);

  /* The unplugged printer is reported gone. */
  CHECK_CODE(WaitForEvents(3), 3);
  pthread_mutex_lock(&eventsLock);
  CHECK(strcmp(events[2], "Print Jet 5 S1 1") == 0);
  pthread_mutex_unlock(&eventsLock);

  /* A printer plugged in while discovery runs is reported, and its removal too. */
  snprintf(path, sizeof path, "%s/plugged", folder);
  /* Creating the file attaches the third printer and removing it detaches it. The arrival is
     awaited before the unlink, since a file that came and went quickly might never be noticed. */
  FILE* plugged = fopen(path, "w");
  CHECK(plugged != NULL);
  if (plugged) fclose(plugged);
  CHECK_CODE(WaitForEvents(4), 4);
  unlink(path);
  CHECK_CODE(WaitForEvents(5), 5);
  pthread_mutex_lock(&eventsLock);
  CHECK(strcmp(events[3], "Print Jet 5 S3 0") == 0);
  CHECK(strcmp(events[4], "Print Jet 5 S3 1") == 0);
  pthread_mutex_unlock(&eventsLock);

  /* Discovery is stopped and destroyed first, then the connection is released before the device it
     was created from. */
  CHECK_CODE(SIDiscoveryStopServiceDiscovery(discovery), 0);
  CHECK_CODE(SIDiscoveryStopServiceDiscovery(discovery), 12);
  CHECK_CODE(SIDiscoveryDestroy(discovery), 0);
  SIConnectionRelease(connection);
  SIDeviceRelease(device);

  snprintf(path, sizeof path, "%s/written", folder);
  struct stat st;
  /* Ten bytes is the one successful write, recorded by the simulated bus. */
  CHECK(stat(path, &st) == 0 && st.st_size == 10);
  unlink(path);
  snprintf(path, sizeof path, "%s/scenario.plist", folder);
  unlink(path);
  /* rmdir removes only an empty folder, so the files inside are unlinked first; "plugged" is
     already gone by then. */
  rmdir(folder);

  if (failures) fprintf(stderr, "%d checks failed\n", failures);
  return failures ? 1 : 0;
}

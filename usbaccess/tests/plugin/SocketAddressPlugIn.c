/*
 * An address plug-in for the tests: socket://10.0.0.5 is the printer
 * usb://Acme/Jet 5?serial=S1; other texts are not its own.
 */
#include <CoreFoundation/CFPlugInCOM.h>

#include <stdlib.h>
#include <string.h>

/* Hands out a reference-counted COM-style object that translates one fixed socket address into a
   usb address. A caller passes the plug-in type to SocketAddressFactory, gets an instance holding
   one reference, asks it for the translator interface, then calls Translate and gives the text
   back through FreeText. Instances share one function table, and the last Release frees the
   instance. */
typedef struct Translator {
  IUNKNOWN_C_GUTS;
  char* (*Translate)(void* thisPointer, const char* addressString);
  void (*FreeText)(void* thisPointer, char* text);
} Translator;

typedef struct Instance {
  /* Must stay the first field: COM callers treat the object pointer as a pointer to its table
     pointer. */
  Translator* vtable;
  ULONG references;
} Instance;

static CFUUIDRef TranslatorID(void) {
  return CFUUIDGetConstantUUIDWithBytes(NULL, 0x53, 0x1C, 0x21, 0x67, 0x3E, 0x08, 0x4E, 0x2D, 0xAF, 0xB2, 0x1D, 0x42,
                                        0x65, 0x84, 0x4B, 0x51);
}

static CFUUIDRef PlugInType(void) {
  return CFUUIDGetConstantUUIDWithBytes(NULL, 0x84, 0xEE, 0x31, 0xAB, 0xE0, 0xD2, 0x44, 0xFD, 0x92, 0x46, 0x2A, 0x1C,
                                        0xCA, 0x45, 0xF3, 0x45);
}

static ULONG AddRef(void* self) { return ++((Instance*)self)->references; }

static ULONG Release(void* self) {
  Instance* instance = self;
  ULONG left = --instance->references;
  if (left == 0) free(instance);
  return left;
}

static HRESULT QueryInterface(void* self, REFIID iid, LPVOID* out) {
  CFUUIDBytes wanted = CFUUIDGetUUIDBytes(TranslatorID());
  CFUUIDBytes unknown = CFUUIDGetUUIDBytes(IUnknownUUID);
  if (memcmp(&iid, &wanted, sizeof iid) == 0 || memcmp(&iid, &unknown, sizeof iid) == 0) {
    /* The pointer handed out carries its own reference, which the caller gives back with Release. */
    AddRef(self);
    *out = self;
    return S_OK;
  }
  *out = NULL;
  return E_NOINTERFACE;
}

static char* Translate(void* self, const char* text) {
  (void)self;
  if (strcmp(text, "socket://10.0.0.5") != 0) return NULL;
  return strdup("usb://Acme/Jet 5?serial=S1");
}

static void FreeText(void* self, char* text) {
  (void)self;
  free(text);
}

/* The leading NULL fills the reserved slot that IUNKNOWN_C_GUTS puts before QueryInterface. */
static Translator gTable = {NULL, QueryInterface, AddRef, Release, Translate, FreeText};

__attribute__((visibility("default"))) void* SocketAddressFactory(CFAllocatorRef allocator, CFUUIDRef type) {
  (void)allocator;
  CFUUIDBytes a = CFUUIDGetUUIDBytes(type), b = CFUUIDGetUUIDBytes(PlugInType());
  if (memcmp(&a, &b, sizeof a) != 0) return NULL;
  Instance* instance = malloc(sizeof *instance);
  if (!instance) return NULL;
  instance->vtable = &gTable;
  instance->references = 1;
  return instance;
}

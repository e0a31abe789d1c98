/*
 * Opens libxml2 with dlopen and fills one static table with its entry points, so callers go
 * through the table and need no link to the library. The table is handed out complete or not at
 * all.
 */
#include "LibXML2.h"

#include <dlfcn.h>

#include <cstdlib>

namespace si {
namespace {

void Silent(void*, const char*, ...) {}
void SilentStructured(void*, xmlErrorPtr) {}

// F is deduced from the table's field, so the symbol gets the field's exact function type.
template <class F>
bool Find(void* library, const char* name, F& slot) {
  slot = reinterpret_cast<F>(dlsym(library, name));
  return slot != nullptr;
}

const LibXML2* Open() {
  const char* name = std::getenv("TRV_LIBXML2");
  // An empty variable counts as unset. RTLD_LOCAL keeps the library's symbols out of later lookups
  // by other libraries.
  void* library = dlopen(name && *name ? name : "libxml2.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  static LibXML2 api;
  // xmlFree is a variable that holds a function pointer, so dlsym gives the variable's address and
  // the pointer is read through it below.
  void* freeVariable = dlsym(library, "xmlFree");
  bool ok = Find(library, "xmlSetGenericErrorFunc", api.xmlSetGenericErrorFunc) &&
            Find(library, "xmlSetStructuredErrorFunc", api.xmlSetStructuredErrorFunc) &&
            Find(library, "xmlReadMemory", api.xmlReadMemory) &&
            Find(library, "xmlSchemaNewDocParserCtxt", api.xmlSchemaNewDocParserCtxt) &&
            Find(library, "xmlSchemaNewValidCtxt", api.xmlSchemaNewValidCtxt) &&
            Find(library, "xmlSchemaSetParserErrors", api.xmlSchemaSetParserErrors) &&
            Find(library, "xmlSchemaSetValidErrors", api.xmlSchemaSetValidErrors) &&
            Find(library, "xmlSchemaFreeParserCtxt", api.xmlSchemaFreeParserCtxt) &&
            Find(library, "xmlSchemaFreeValidCtxt", api.xmlSchemaFreeValidCtxt) &&
            Find(library, "xmlSchemaFree", api.xmlSchemaFree) && Find(library, "xmlSchemaParse", api.xmlSchemaParse) &&
            Find(library, "xmlSchemaValidateDoc", api.xmlSchemaValidateDoc) &&
            Find(library, "xmlFreeDoc", api.xmlFreeDoc) &&
            Find(library, "xmlDocGetRootElement", api.xmlDocGetRootElement) &&
            Find(library, "xmlGetProp", api.xmlGetProp) && freeVariable;
  if (!ok) {
    dlclose(library);
    return nullptr;
  }
  api.xmlFree = *static_cast<xmlFreeFunc*>(freeVariable);
  return &api;  // stays loaded for the life of the process
}

}  // namespace

const LibXML2* LoadLibXML2() {
  // The static is initialised once even with several threads calling, and a failure is remembered
  // like a success.
  static const LibXML2* const api = Open();
  return api;
}

// The reader's messages are never shown.
void SilenceLibXML2(const LibXML2& api) {
  api.xmlSetGenericErrorFunc(nullptr, Silent);
  api.xmlSetStructuredErrorFunc(nullptr, SilentStructured);
}

}  // namespace si

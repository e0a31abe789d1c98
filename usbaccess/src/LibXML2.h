// libxml2, opened at run time: without it only property-list descriptions
// are read. TRV_LIBXML2 names another file to open (tests name a missing
// one to run without it).
#ifndef TRV_USBACCESS_LIBXML2_H
#define TRV_USBACCESS_LIBXML2_H

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

namespace si {

struct LibXML2 {
  void (*xmlSetGenericErrorFunc)(void*, xmlGenericErrorFunc);
  void (*xmlSetStructuredErrorFunc)(void*, xmlStructuredErrorFunc);
  xmlDocPtr (*xmlReadMemory)(const char*, int, const char*, const char*, int);
  xmlSchemaParserCtxtPtr (*xmlSchemaNewDocParserCtxt)(xmlDocPtr);
  xmlSchemaValidCtxtPtr (*xmlSchemaNewValidCtxt)(xmlSchemaPtr);
  void (*xmlSchemaSetParserErrors)(xmlSchemaParserCtxtPtr, xmlSchemaValidityErrorFunc, xmlSchemaValidityWarningFunc,
                                   void*);
  void (*xmlSchemaSetValidErrors)(xmlSchemaValidCtxtPtr, xmlSchemaValidityErrorFunc, xmlSchemaValidityWarningFunc,
                                  void*);
  void (*xmlSchemaFreeParserCtxt)(xmlSchemaParserCtxtPtr);
  void (*xmlSchemaFreeValidCtxt)(xmlSchemaValidCtxtPtr);
  void (*xmlSchemaFree)(xmlSchemaPtr);
  xmlSchemaPtr (*xmlSchemaParse)(xmlSchemaParserCtxtPtr);
  int (*xmlSchemaValidateDoc)(xmlSchemaValidCtxtPtr, xmlDocPtr);
  void (*xmlFreeDoc)(xmlDocPtr);
  xmlNodePtr (*xmlDocGetRootElement)(const xmlDoc*);
  xmlChar* (*xmlGetProp)(const xmlNode*, const xmlChar*);
  xmlFreeFunc xmlFree;
};

// The entry points, or null when libxml2 cannot be loaded (tried once).
const LibXML2* LoadLibXML2();
// Discards every message of libxml2 (process-wide).
void SilenceLibXML2(const LibXML2& api);

}  // namespace si

#endif

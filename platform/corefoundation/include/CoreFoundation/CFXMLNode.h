/*
 * Core Foundation subset: XML nodes.
 *
 * A node is one item the XML parser delivers: its kind (type code), its
 * string (element name, text, comment text, entity name...) and, for some
 * kinds, a kind-specific information record. Nodes are immutable.
 */
#ifndef TRV_COREFOUNDATION_CFXMLNODE_H
#define TRV_COREFOUNDATION_CFXMLNODE_H

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFString.h>

CF_EXTERN_C_BEGIN

/* Same declaration as the URL header's (a repeated identical typedef is fine). */
typedef const struct __CFURL* CFURLRef;

typedef const struct __CFXMLNode* CFXMLNodeRef;

/* The version of node records this library creates. */
enum { kCFXMLNodeCurrentVersion = 1 };

typedef CFIndex CFXMLNodeTypeCode;
enum {
  kCFXMLNodeTypeDocument = 1,
  kCFXMLNodeTypeElement = 2,
  kCFXMLNodeTypeAttribute = 3,
  kCFXMLNodeTypeProcessingInstruction = 4,
  kCFXMLNodeTypeComment = 5,
  kCFXMLNodeTypeText = 6,
  kCFXMLNodeTypeCDATASection = 7,
  kCFXMLNodeTypeDocumentFragment = 8,
  kCFXMLNodeTypeEntity = 9,
  kCFXMLNodeTypeEntityReference = 10,
  kCFXMLNodeTypeDocumentType = 11,
  kCFXMLNodeTypeWhitespace = 12,
  kCFXMLNodeTypeNotation = 13,
  kCFXMLNodeTypeElementTypeDeclaration = 14,
  kCFXMLNodeTypeAttributeListDeclaration = 15
};

/* Element: its attributes (name -> value, both CFStrings), the attribute
 * names in document order, and whether it was written as an empty-element
 * tag (<name/>). */
typedef struct {
  CFDictionaryRef attributes;
  CFArrayRef attributeOrder;
  Boolean isEmpty;
  char _reserved[3];
} CFXMLElementInfo;

/* Document: where it was read from (may be NULL) and its encoding. */
typedef struct {
  CFURLRef sourceURL;
  CFStringEncoding encoding;
} CFXMLDocumentInfo;

typedef CFIndex CFXMLEntityTypeCode;
enum {
  kCFXMLEntityTypeParameter = 0,
  kCFXMLEntityTypeParsedInternal = 1,
  kCFXMLEntityTypeParsedExternal = 2,
  kCFXMLEntityTypeUnparsed = 3,
  kCFXMLEntityTypeCharacter = 4
};

/* Entity reference: the node's string is the entity name ("amp", "#65"). */
typedef struct {
  CFXMLEntityTypeCode entityType;
} CFXMLEntityReferenceInfo;

CF_EXPORT CFTypeID CFXMLNodeGetTypeID(void);

/* A new node. infoPtr points to the record of the node's kind (element,
 * document or entity reference) or is NULL; the record is copied and the
 * objects in it retained. NULL for an unknown version or type code. */
CF_EXPORT CFXMLNodeRef CFXMLNodeCreate(CFAllocatorRef alloc, CFXMLNodeTypeCode xmlType, CFStringRef dataString,
                                       const void* infoPtr, CFIndex version);
CF_EXPORT CFXMLNodeRef CFXMLNodeCreateCopy(CFAllocatorRef alloc, CFXMLNodeRef origNode);

CF_EXPORT CFXMLNodeTypeCode CFXMLNodeGetTypeCode(CFXMLNodeRef node);
/* Lent; NULL for a node without a string. */
CF_EXPORT CFStringRef CFXMLNodeGetString(CFXMLNodeRef node);
/* Lent pointer to the node's information record, NULL for kinds without one. */
CF_EXPORT const void* CFXMLNodeGetInfoPtr(CFXMLNodeRef node);
CF_EXPORT CFIndex CFXMLNodeGetVersion(CFXMLNodeRef node);

CF_EXTERN_C_END

#endif

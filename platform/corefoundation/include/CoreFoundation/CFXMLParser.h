/*
 * Core Foundation subset: the event-driven XML parser.
 *
 * The parser reads one document and hands every node it meets to the
 * caller's callbacks in document order: createXMLStructure (the caller makes
 * its own structure for the node, or returns NULL to skip the node and all of
 * its descendants), addChild (parent structure, child structure) and
 * endXMLStructure (after the last descendant of a structure). The document's
 * structure is kept and returned by CFXMLParserGetDocument.
 *
 * Safety: the parser never loads external entities or DTDs and never touches
 * the network. References to entities are delivered as entity-reference
 * nodes named by the entity; the predefined entities and character
 * references arrive as their characters inside text nodes. Before anything
 * is read, a document is refused (kCFXMLErrorMalformedDocument, with a
 * description naming the bound and line) when a start tag holds more than
 * 256 attributes, a tag is longer than 64 KiB, or a text, CDATA section,
 * comment, instruction or declaration is longer than 1 MiB, or when its
 * encoding is not one whose markup can be checked so.
 */
#ifndef TRV_COREFOUNDATION_CFXMLPARSER_H
#define TRV_COREFOUNDATION_CFXMLPARSER_H

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>
#include <CoreFoundation/CFXMLNode.h>

CF_EXTERN_C_BEGIN

typedef struct __CFXMLParser* CFXMLParserRef;

typedef CFOptionFlags CFXMLParserOptions;
enum {
  kCFXMLParserValidateDocument = 1,
  kCFXMLParserSkipMetaData = 2,
  kCFXMLParserReplacePhysicalEntities = 4,
  kCFXMLParserSkipWhitespace = 8,
  kCFXMLParserResolveExternalEntities = 16,
  kCFXMLParserAddImpliedAttributes = 32,
  kCFXMLParserAllOptions = 0x00FFFFFF,
  kCFXMLParserNoOptions = 0
};

typedef CFIndex CFXMLParserStatusCode;
enum {
  kCFXMLStatusParseNotBegun = -2,
  kCFXMLStatusParseInProgress = -1,
  kCFXMLStatusParseSuccessful = 0,
  kCFXMLErrorUnexpectedEOF = 1,
  kCFXMLErrorUnknownEncoding = 2,
  kCFXMLErrorEncodingConversionFailure = 3,
  kCFXMLErrorMalformedProcessingInstruction = 4,
  kCFXMLErrorMalformedDTD = 5,
  kCFXMLErrorMalformedName = 6,
  kCFXMLErrorMalformedCDSect = 7,
  kCFXMLErrorMalformedCloseTag = 8,
  kCFXMLErrorMalformedStartTag = 9,
  kCFXMLErrorMalformedDocument = 10,
  kCFXMLErrorElementlessDocument = 11,
  kCFXMLErrorMalformedComment = 12,
  kCFXMLErrorMalformedCharacterReference = 13,
  kCFXMLErrorMalformedParsedCharacterData = 14,
  kCFXMLErrorNoData = 15
};

typedef void* (*CFXMLParserCreateXMLStructureCallBack)(CFXMLParserRef parser, CFXMLNodeRef nodeDesc, void* info);
typedef void (*CFXMLParserAddChildCallBack)(CFXMLParserRef parser, void* parent, void* child, void* info);
typedef void (*CFXMLParserEndXMLStructureCallBack)(CFXMLParserRef parser, void* xmlType, void* info);
/* Never called: external entities are not loaded. Kept for the record layout. */
typedef CFDataRef (*CFXMLParserResolveExternalEntityCallBack)(CFXMLParserRef parser, void* extID, void* info);
/* Called once with the failure before a parse ends with an error; its
 * answer is not used (a malformed document cannot be continued). */
typedef Boolean (*CFXMLParserHandleErrorCallBack)(CFXMLParserRef parser, CFXMLParserStatusCode error, void* info);

typedef struct {
  CFIndex version;
  CFXMLParserCreateXMLStructureCallBack createXMLStructure;
  CFXMLParserAddChildCallBack addChild;
  CFXMLParserEndXMLStructureCallBack endXMLStructure;
  CFXMLParserResolveExternalEntityCallBack resolveExternalEntity;
  CFXMLParserHandleErrorCallBack handleError;
} CFXMLParserCallBacks;

typedef const void* (*CFXMLParserRetainCallBack)(const void* info);
typedef void (*CFXMLParserReleaseCallBack)(const void* info);
typedef CFStringRef (*CFXMLParserCopyDescriptionCallBack)(const void* info);

typedef struct {
  CFIndex version;
  void* info;
  CFXMLParserRetainCallBack retain;
  CFXMLParserReleaseCallBack release;
  CFXMLParserCopyDescriptionCallBack copyDescription;
} CFXMLParserContext;

CF_EXPORT CFTypeID CFXMLParserGetTypeID(void);

/* A parser over the bytes of xmlData (retained). dataSource, when not NULL,
 * is recorded as the document's source. NULL when xmlData or callBacks is
 * NULL, a required callback is missing, or versionOfNodes is not 1. */
CF_EXPORT CFXMLParserRef CFXMLParserCreate(CFAllocatorRef allocator, CFDataRef xmlData, CFURLRef dataSource,
                                           CFOptionFlags parseOptions, CFIndex versionOfNodes,
                                           CFXMLParserCallBacks* callBacks, CFXMLParserContext* context);

/* A parser over the contents of a local file URL (read at creation). NULL
 * for a URL of any other scheme (nothing is fetched from the network), a
 * file that cannot be read, or the failures of CFXMLParserCreate. */
CF_EXPORT CFXMLParserRef CFXMLParserCreateWithDataFromURL(CFAllocatorRef allocator, CFURLRef dataSource,
                                                          CFOptionFlags parseOptions, CFIndex versionOfNodes,
                                                          CFXMLParserCallBacks* callBacks, CFXMLParserContext* context);

/* Runs the parse over the whole document; true when it succeeded. A parser
 * parses once; later calls answer the first result. */
CF_EXPORT Boolean CFXMLParserParse(CFXMLParserRef parser);
/* Ends a running parse from inside a callback with the given error code and
 * description (copied). No further callbacks are made. */
CF_EXPORT void CFXMLParserAbort(CFXMLParserRef parser, CFXMLParserStatusCode errorCode, CFStringRef errorDescription);
/* The description of the failure (owned by the caller), NULL when none. */
CF_EXPORT CFStringRef CFXMLParserCopyErrorDescription(CFXMLParserRef parser);
CF_EXPORT CFXMLParserStatusCode CFXMLParserGetStatusCode(CFXMLParserRef parser);
/* The structure the createXMLStructure callback made for the document node. */
CF_EXPORT void* CFXMLParserGetDocument(CFXMLParserRef parser);
CF_EXPORT CFIndex CFXMLParserGetLineNumber(CFXMLParserRef parser);
CF_EXPORT CFURLRef CFXMLParserGetSourceURL(CFXMLParserRef parser);
CF_EXPORT void CFXMLParserGetContext(CFXMLParserRef parser, CFXMLParserContext* context);
CF_EXPORT void CFXMLParserGetCallBacks(CFXMLParserRef parser, CFXMLParserCallBacks* callBacks);

CF_EXTERN_C_END

#endif

/*
 * Job templates of the printing system: entries by key, each with a value
 * type, a constraint type, an optional default and an optional constraint.
 * Every call answers a status, kPMNoError for success.
 *
 * Value types: kPMValueBoolean (1), kPMValueSInt32 (4), kPMValueDouble (8),
 * kPMValuePMRect (10). Constraint types: kPMConstraintRange (1),
 * kPMConstraintList (2), kPMConstraintPrivate (3, nothing enforced).
 * A default or constraint setter that does not fit the entry's types answers
 * kPMInvalidValueType; a key without an entry kPMNoSuchEntry.
 *
 * The XML form is a property list (a dictionary of entries by key);
 * PMTemplateCreateWithXMLData reads it back through the bounded property-list
 * reader and answers kPMInvalidTemplate for anything that is not a template.
 */
#ifndef TRV_PRINTCORE_PMTEMPLATE_H
#define TRV_PRINTCORE_PMTEMPLATE_H

#include <PrintCore/PMDefinitions.h>
#include <PrintCore/PrintCore.h>

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFString.h>

#include <stdint.h>

CF_EXTERN_C_BEGIN

typedef struct OpaquePMTemplateRef* PMTemplateRef;

typedef uint32_t PMValueType;
typedef uint32_t PMConstraintType;

enum { kPMValueBoolean = 1, kPMValueSInt32 = 4, kPMValueDouble = 8, kPMValuePMRect = 10 };
enum { kPMConstraintRange = 1, kPMConstraintList = 2, kPMConstraintPrivate = 3 };

enum { kPMInvalidTemplate = -30893, kPMInvalidValueType = -30895, kPMKeyAlreadyExists = -30897 };

CF_EXPORT OSStatus PMTemplateCreate(PMTemplateRef* pmTemplate);
CF_EXPORT OSStatus PMTemplateRetain(PMTemplateRef pmTemplate);
CF_EXPORT OSStatus PMTemplateRelease(PMTemplateRef pmTemplate);

/* Makes an entry; kPMKeyAlreadyExists when the key has one. */
CF_EXPORT OSStatus PMTemplateMakeEntry(PMTemplateRef pmTemplate, CFStringRef key, PMValueType valueType,
                                       PMConstraintType constraintType);
CF_EXPORT OSStatus PMTemplateGetValueType(PMTemplateRef pmTemplate, CFStringRef key, PMValueType* valueType);
CF_EXPORT OSStatus PMTemplateGetConstraintType(PMTemplateRef pmTemplate, CFStringRef key,
                                               PMConstraintType* constraintType);
/* A new array of the entries' keys in ascending order; the caller releases it. */
CF_EXPORT OSStatus PMTemplateCopyKeys(PMTemplateRef pmTemplate, CFArrayRef* keys);

CF_EXPORT OSStatus PMTemplateSetBooleanDefaultValue(PMTemplateRef pmTemplate, CFStringRef key, Boolean value);
CF_EXPORT OSStatus PMTemplateSetSInt32DefaultValue(PMTemplateRef pmTemplate, CFStringRef key, int32_t value);
CF_EXPORT OSStatus PMTemplateSetDoubleDefaultValue(PMTemplateRef pmTemplate, CFStringRef key, double value);
CF_EXPORT OSStatus PMTemplateSetPMRectDefaultValue(PMTemplateRef pmTemplate, CFStringRef key, PMRect const* value);
/* kPMNoSuchEntry as well when the entry has no default. */
CF_EXPORT OSStatus PMTemplateGetBooleanDefaultValue(PMTemplateRef pmTemplate, CFStringRef key, Boolean* value);
CF_EXPORT OSStatus PMTemplateGetSInt32DefaultValue(PMTemplateRef pmTemplate, CFStringRef key, int32_t* value);
CF_EXPORT OSStatus PMTemplateGetDoubleDefaultValue(PMTemplateRef pmTemplate, CFStringRef key, double* value);
CF_EXPORT OSStatus PMTemplateGetPMRectDefaultValue(PMTemplateRef pmTemplate, CFStringRef key, PMRect* value);

/* A list of allowed 32-bit values (SInt32 entry with a list constraint). */
CF_EXPORT OSStatus PMTemplateSetSInt32ListConstraint(PMTemplateRef pmTemplate, CFStringRef key, CFIndex count,
                                                     int32_t const* values);
/* A range of allowed doubles (double entry with a range constraint),
 * minimum not above maximum. */
CF_EXPORT OSStatus PMTemplateSetDoubleRangeConstraint(PMTemplateRef pmTemplate, CFStringRef key, double minimum,
                                                      double maximum);
/* A new array of CFNumbers; the caller releases it. */
CF_EXPORT OSStatus PMTemplateCopySInt32ListConstraint(PMTemplateRef pmTemplate, CFStringRef key, CFArrayRef* values);
CF_EXPORT OSStatus PMTemplateGetDoubleRangeConstraint(PMTemplateRef pmTemplate, CFStringRef key, double* minimum,
                                                      double* maximum);

/* The template as an XML property list; the caller releases the data. */
CF_EXPORT OSStatus PMTemplateCreateXMLData(PMTemplateRef pmTemplate, CFDataRef* xml);
CF_EXPORT OSStatus PMTemplateCreateWithXMLData(CFDataRef xml, PMTemplateRef* pmTemplate);

CF_EXTERN_C_END

#endif

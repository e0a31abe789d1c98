// The ICC profile specifier codec: a numeric profile ID written as a short
// qualifier text of letters and digits, and the printing system's hash of
// that text. Version 1 and version 2 differ only in their alphabet.
#ifndef TRVUTILS_ICUPSICCPROFILESPECIFIER_H
#define TRVUTILS_ICUPSICCPROFILESPECIFIER_H

#include <trvutils/AQVString.h>
#include <trvutils/TRVExport.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class TRV_EXPORT ICupsIccProfileSpecifier {
public:
    // The encoded text; an ID outside the codec's range raises AQVBadParameterException.
    virtual AQVString GetQualifier() const = 0;
    virtual long long GetProfileID() const = 0;
    // The hash of the encoded text (raises as GetQualifier does).
    virtual unsigned int GetProfileHash() const = 0;
    virtual long Retain() = 0;
    virtual long Release() = 0;
    virtual ~ICupsIccProfileSpecifier();
};

class TRV_EXPORT ICupsIccProfileSpecifierFactory {
public:
    // New factories (count 1, owned by the caller); null when memory runs out.
    static ICupsIccProfileSpecifierFactory* CreateFactoryV1();
    static ICupsIccProfileSpecifierFactory* CreateFactoryV2();

    // New specifiers (count 1, owned by the caller); null when memory runs
    // out. Decoding an empty text raises AQVBadParameterException.
    virtual ICupsIccProfileSpecifier* CreateSpecifier(long long profileID) = 0;
    virtual ICupsIccProfileSpecifier* CreateSpecifier(AQVString const& qualifier) = 0;
    virtual long Retain() = 0;
    virtual long Release() = 0;
    virtual ~ICupsIccProfileSpecifierFactory();
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif

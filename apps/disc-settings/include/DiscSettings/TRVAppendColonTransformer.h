// A value transformer that makes a label of a text: the text with ":"
// appended; none for anything that is no text. It has no reverse.
#ifndef TRV_DISCSETTINGS_TRVAPPENDCOLONTRANSFORMER_H
#define TRV_DISCSETTINGS_TRVAPPENDCOLONTRANSFORMER_H

#include <AppKit/NSValueTransformer.h>

namespace discsettings {

class TRVAppendColonTransformer : public appkit::NSValueTransformer {
public:
    static constexpr char kStringToAppend[] = ":";
    QVariant transformedValue(const QVariant& value) const override;
};

}  // namespace discsettings

#endif

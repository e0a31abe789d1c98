// Where CF strings and Qt strings meet.
#ifndef TRV_APPKIT_CFQTSTRING_H
#define TRV_APPKIT_CFQTSTRING_H

#include <CoreFoundation/CFString.h>

#include <QString>

namespace appkit {

// The text of a CF string; empty for null.
QString ToQString(CFStringRef text);
// A new CF string (the caller releases it); null only when no memory.
CFStringRef CreateCFString(const QString& text);

}  // namespace appkit

#endif

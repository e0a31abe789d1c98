// An error a wrapper or panel gives its caller: a domain and code, and the
// texts an alert shows (the message and the suggestion below it).
#ifndef TRV_DISCSETTINGS_PPDERROR_H
#define TRV_DISCSETTINGS_PPDERROR_H

#include <QString>

namespace discsettings {

struct PPDError {
    QString domain;
    int code = 0;
    QString localizedDescription;
    QString localizedRecoverySuggestion;
};

// The domain of a choice the print dialog refused.
inline const QString kPPDConflictErrorDomain = QStringLiteral("ppdConflict");
inline const QString kPOSIXErrorDomain = QStringLiteral("NSPOSIXErrorDomain");

}  // namespace discsettings

#endif

// The two primitive checks on keywords and option keywords ("symbols").
// Each adds at most one message and only when it has a reporter.
#ifndef PPDMODEL_PPDCHECKS_H
#define PPDMODEL_PPDCHECKS_H

#include <ppdmodel/IStatusReporter.h>

namespace PPD {

// The longest keyword or option keyword, prefixes included where the caller counts them.
inline constexpr unsigned long kMaxSymbolLength = 40;

// Every character must be printable ASCII ("!" to "~") other than ":" and
// "/". Reports the first one that is not: "Symbol: <c> is not allowable."
bool CheckSymbol(AQVString const& symbol, IStatusReporter* reporter);

// At most 40: "to mauch symbols: <n>. Only 40 available." otherwise.
bool CheckLength(unsigned long length, IStatusReporter* reporter);

}  // namespace PPD

#endif

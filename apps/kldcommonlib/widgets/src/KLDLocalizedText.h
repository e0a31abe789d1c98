// The common library's windows take their texts from the application's
// "Localizable" table, by key (the key itself when the table has none).
#ifndef TRV_KLDWIDGETS_KLDLOCALIZEDTEXT_H
#define TRV_KLDWIDGETS_KLDLOCALIZEDTEXT_H

#include <QString>

namespace kld {

QString KLDLocalizedText(const char* key);

}  // namespace kld

#endif

// The formatter of a text field whose text may not grow past a number of
// characters (Unicode characters, not UTF-16 units). A keystroke or paste
// that would make the text longer is refused whole; a value longer than the
// limit shows cut to it, never in the middle of a character.
#ifndef TRV_KLDWIDGETS_KLDTEXTFORMATTER_H
#define TRV_KLDWIDGETS_KLDTEXTFORMATTER_H

#include <AppKit/NSFormatter.h>

#include <QString>
#include <QVariant>

namespace kld {

class KLDTextFormatter : public appkit::NSFormatter {
public:
    // No limit until one is set; a negative length takes it away again.
    void setMaxLength(qsizetype length) { maxLength_ = length; }
    qsizetype maxLength() const { return maxLength_; }

    // The value's text, cut to the limit.
    QString stringForObjectValue(const QVariant& value) const override;
    // The text itself; false (with a reason) for a text over the limit.
    bool getObjectValue(QVariant* value, const QString& text, QString* error) const override;
    // False when the text is over the limit.
    bool isPartialStringValid(const QString& partial, QString* replacement) const override;

private:
    bool fits(const QString& text) const;

    qsizetype maxLength_ = -1;
};

}  // namespace kld

#endif

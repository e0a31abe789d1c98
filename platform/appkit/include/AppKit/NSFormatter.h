// Text formatters of editable fields: a value's text, the value of a text,
// and the check of each partial text as it is typed (which may replace it).
#ifndef TRV_APPKIT_NSFORMATTER_H
#define TRV_APPKIT_NSFORMATTER_H

#include <QString>
#include <QValidator>
#include <QVariant>

class QLineEdit;

namespace appkit {

// Its members are defined in the library (none inline): a bundle that
// formats with it carries no copy of the layer.
class NSFormatter {
 public:
  NSFormatter();
  NSFormatter(const NSFormatter& other);
  NSFormatter& operator=(const NSFormatter& other);
  virtual ~NSFormatter();
  virtual QString stringForObjectValue(const QVariant& value) const = 0;
  // The value of a whole text; false (with a reason) when it has none.
  virtual bool getObjectValue(QVariant* value, const QString& text, QString* error) const = 0;
  // Whether a partial text may stand; it may give a replacement text
  // (`*replacement` set) instead.
  // The base lets every partial text stand.
  virtual bool isPartialStringValid(const QString& partial, QString* replacement) const;
};

// The field checks what is typed with the formatter (not owned; it must
// outlive the field).
void SetFormatter(QLineEdit* field, const NSFormatter* formatter);
// The field's value through its formatter; an invalid QVariant when none.
QVariant ObjectValue(const QLineEdit* field);
void SetObjectValue(QLineEdit* field, const QVariant& value);

}  // namespace appkit

#endif

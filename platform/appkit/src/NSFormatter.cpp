/*
 * Ties an NSFormatter to a QLineEdit by way of the field's validator. SetFormatter installs a
 * validator holding a bare pointer to the formatter, so the formatter must outlive its use by the
 * field. ObjectValue and SetObjectValue get the formatter back from that validator and use plain
 * text when there is none.
 */
#include "AppKit/NSFormatter.h"

#include <QLineEdit>

namespace appkit {

namespace {

class FormatterValidator : public QValidator {
 public:
  FormatterValidator(const NSFormatter* formatter, QObject* parent) : QValidator(parent), formatter_(formatter) {}
  const NSFormatter* formatter() const { return formatter_; }

  State validate(QString& input, int& position) const override {
    QString replacement;
    const bool valid = formatter_->isPartialStringValid(input, &replacement);
    // Null means no replacement, while an empty but non-null string is one and clears the field.
    // With a replacement the edit is accepted even if the formatter called the typed text invalid.
    const bool replaced = !replacement.isNull();
    if (!valid && !replaced) return Invalid;
    if (replaced) {
      input = replacement;
      position = static_cast<int>(input.size());
    }
    return Acceptable;
  }

 private:
  const NSFormatter* formatter_;
};

const NSFormatter* FormatterOf(const QLineEdit* field) {
  const auto* validator = dynamic_cast<const FormatterValidator*>(field->validator());
  return validator ? validator->formatter() : nullptr;
}

}  // namespace

NSFormatter::NSFormatter() = default;
NSFormatter::NSFormatter(const NSFormatter&) = default;
NSFormatter& NSFormatter::operator=(const NSFormatter&) = default;
NSFormatter::~NSFormatter() = default;

bool NSFormatter::isPartialStringValid(const QString&, QString*) const { return true; }

void SetFormatter(QLineEdit* field, const NSFormatter* formatter) {
  field->setValidator(formatter ? new FormatterValidator(formatter, field) : nullptr);
}

QVariant ObjectValue(const QLineEdit* field) {
  const NSFormatter* formatter = FormatterOf(field);
  if (!formatter) return field->text();
  // Text the formatter cannot parse gives an invalid QVariant, and the error text is dropped.
  QVariant value;
  QString error;
  return formatter->getObjectValue(&value, field->text(), &error) ? value : QVariant();
}

void SetObjectValue(QLineEdit* field, const QVariant& value) {
  const NSFormatter* formatter = FormatterOf(field);
  field->setText(formatter ? formatter->stringForObjectValue(value) : value.toString());
}

}  // namespace appkit

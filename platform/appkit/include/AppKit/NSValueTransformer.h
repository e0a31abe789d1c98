// Value transformers registered by name, as bindings name them.
#ifndef TRV_APPKIT_NSVALUETRANSFORMER_H
#define TRV_APPKIT_NSVALUETRANSFORMER_H

#include <QString>
#include <QVariant>

#include <memory>

namespace appkit {

class NSValueTransformer {
 public:
  virtual ~NSValueTransformer() = default;
  virtual QVariant transformedValue(const QVariant& value) const = 0;
  virtual bool allowsReverseTransformation() const { return false; }
  // The value itself unless the transformer reverses.
  virtual QVariant reverseTransformedValue(const QVariant& value) const { return value; }

  // Registers the transformer under the name (null removes it).
  static void setValueTransformer(std::shared_ptr<NSValueTransformer> transformer, const QString& name);
  static NSValueTransformer* valueTransformerForName(const QString& name);
};

}  // namespace appkit

#endif

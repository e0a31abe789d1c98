// Value transformers registered by name, as bindings name them.
#ifndef TRV_APPKIT_NSVALUETRANSFORMER_H
#define TRV_APPKIT_NSVALUETRANSFORMER_H

#include <QString>
#include <QVariant>

#include <memory>

namespace appkit {

// Its members are defined in the layer's library, so that a bundle's
// transformer reaches the one registry and carries no copy of the layer.
class NSValueTransformer {
 public:
  NSValueTransformer();
  NSValueTransformer(const NSValueTransformer& other);
  NSValueTransformer& operator=(const NSValueTransformer& other);
  virtual ~NSValueTransformer();
  virtual QVariant transformedValue(const QVariant& value) const = 0;
  virtual bool allowsReverseTransformation() const;
  // The value itself unless the transformer reverses.
  virtual QVariant reverseTransformedValue(const QVariant& value) const;

  // Registers the transformer under the name (null removes it).
  static void setValueTransformer(std::shared_ptr<NSValueTransformer> transformer, const QString& name);
  static NSValueTransformer* valueTransformerForName(const QString& name);
};

}  // namespace appkit

#endif

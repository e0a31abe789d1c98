// A reversible value transformer that scales numbers by a coefficient (for a
// field that shows a value in another unit than the one stored).
#ifndef TRV_DISCSETTINGS_TRVMULTIPLYTRANSFORMER_H
#define TRV_DISCSETTINGS_TRVMULTIPLYTRANSFORMER_H

#include <AppKit/NSValueTransformer.h>

#include <memory>

namespace discsettings {

class TRVMultiplyTransformer : public appkit::NSValueTransformer {
public:
    explicit TRVMultiplyTransformer(float coefficient) : coefficient_(coefficient) {}
    static std::shared_ptr<TRVMultiplyTransformer> transformerWithCoefficient(float coefficient);

    float coefficient() const { return coefficient_; }
    void setCoefficient(float coefficient) { coefficient_ = coefficient; }

    // A float number: the value's float value times the coefficient; none
    // for none or a value that is no number.
    QVariant transformedValue(const QVariant& value) const override;
    bool allowsReverseTransformation() const override { return true; }
    // The value's float value divided by the coefficient, same conditions.
    QVariant reverseTransformedValue(const QVariant& value) const override;

private:
    float coefficient_;
};

}  // namespace discsettings

#endif

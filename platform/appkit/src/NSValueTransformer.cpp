/*
 * Keeps a process-wide table of shared transformers by name and gives the base class its one-way
 * defaults: reversing is reported as not allowed and hands the value back unchanged.
 */
#include "AppKit/NSValueTransformer.h"

#include <map>
#include <utility>

namespace appkit {

namespace {
std::map<QString, std::shared_ptr<NSValueTransformer>>& Registry() {
  // Built on first use, so it is ready even for a registration made during static initialisation.
  static std::map<QString, std::shared_ptr<NSValueTransformer>> registry;
  return registry;
}
}  // namespace

NSValueTransformer::NSValueTransformer() = default;
NSValueTransformer::NSValueTransformer(const NSValueTransformer&) = default;
NSValueTransformer& NSValueTransformer::operator=(const NSValueTransformer&) = default;
NSValueTransformer::~NSValueTransformer() = default;

bool NSValueTransformer::allowsReverseTransformation() const { return false; }

QVariant NSValueTransformer::reverseTransformedValue(const QVariant& value) const { return value; }

void NSValueTransformer::setValueTransformer(std::shared_ptr<NSValueTransformer> transformer, const QString& name) {
  if (transformer)
    Registry()[name] = std::move(transformer);
  else
    Registry().erase(name);
}

// The pointer is borrowed. Replacing or removing the name can destroy the transformer behind it.
NSValueTransformer* NSValueTransformer::valueTransformerForName(const QString& name) {
  auto found = Registry().find(name);
  return found == Registry().end() ? nullptr : found->second.get();
}

}  // namespace appkit

/*
 * Evaluates one expression over a fixture and returns its tree, value and last error as text.
 * Given an elements expression, it first evaluates that in a single-value context and uses the
 * resulting array for the context of the main expression.
 */
#include <commandfilter/ADMFixtureRun.h>

#include <commandfilter/ADMArrayEvaluationContext.h>
#include <commandfilter/ADMEvaluationProcessor.h>
#include <commandfilter/ADMFixtureConfiguration.h>
#include <commandfilter/ADMFixtureStatusService.h>

#include <objcruntime/AutoreleasePool.h>

#include <ObjectOwner.h>

#include <memory>

ADMFixtureRun ADMRunFixtureExpression(CFStringRef text, CFDictionaryRef fixture, CFStringRef elements, unsigned index) {
  // Declared first so that it drains last, after the contexts and the configuration are destroyed.
  objc::AutoreleasePool pool;
  ADMFixtureConfiguration configuration(fixture);
  ObjectOwner<ADMFixtureStatusService> service(ADMFixtureStatusService::newService(fixture));
  std::unique_ptr<ADMEvaluationContextBase> context;
  if (elements) {
    ADMSingleValueEvaluationContext listContext(service, configuration.configuration());
    ADMValue list = ADMEvaluationProcessor(elements, listContext).execute();
    // A result that is no array is passed on as null.
    auto array = std::make_unique<ADMArrayEvaluationContext>(
        service, configuration.configuration(), list.isArray() ? static_cast<CFArrayRef>(list.object()) : nullptr);
    // An index of 2 advances the new context twice.
    for (unsigned i = 0; i < index; ++i)
      array->iterateNext();
    context = std::move(array);
  } else {
    context = std::make_unique<ADMSingleValueEvaluationContext>(service, configuration.configuration());
  }
  service.reset();  // the contexts keep their own references
  ADMEvaluationProcessor processor(text, *context);
  ADMFixtureRun run;
  // Without a root item the tree stays empty.
  if (const ADMEvaluationItemBase* root = processor.rootItem()) run.tree = root->description();
  run.value = ADMShowValue(processor.execute());
  run.error = ADMShowLastError(*context);
  return run;
}

// One expression compiled and evaluated against a fixture, as trv-expr shows
// it: the tree as an S-expression, the value and the last error.
#ifndef TRV_COMMANDFILTER_ADMFIXTURERUN_H
#define TRV_COMMANDFILTER_ADMFIXTURERUN_H

#include <CoreFoundation/CoreFoundation.h>

#include <string>

struct ADMFixtureRun {
  std::string tree;   // "" without a tree
  std::string value;  // ADMShowValue's form
  std::string error;  // "category: description", or ""
};

// Evaluates `text` in a single-value context over a fixture service and the
// fixture's configuration (`fixture` may be null). With `elements` (an
// expression giving an array, evaluated first in such a context), in an array
// context at `index` instead.
ADMFixtureRun ADMRunFixtureExpression(CFStringRef text, CFDictionaryRef fixture, CFStringRef elements = nullptr,
                                      unsigned index = 0);

#endif

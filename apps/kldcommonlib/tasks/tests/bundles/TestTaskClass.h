// The test task's class description, under the bundle's own class name;
// `refusesConnection` makes it refuse every connection.
#ifndef TRV_KLDTASKS_TESTS_TESTTASKCLASS_H
#define TRV_KLDTASKS_TESTS_TESTTASKCLASS_H

#include <objcruntime/Runtime.h>

namespace kld {

objc::ClassDef MakeTestTaskClass(const char* name, bool refusesConnection);

}  // namespace kld

#endif

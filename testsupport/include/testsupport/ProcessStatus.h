// A number of this process's /proc/self/status (such as "Threads" or
// "VmRSS", in kB), for tests that look at what a step starts or touches.
#ifndef TESTSUPPORT_PROCESSSTATUS_H
#define TESTSUPPORT_PROCESSSTATUS_H

namespace testsupport {

// The field's number; -1 when the field is not there.
long ProcessStatus(char const* field);

}  // namespace testsupport

#endif

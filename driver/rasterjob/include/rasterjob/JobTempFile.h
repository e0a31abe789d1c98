// A job's temporary file as the scheduler's library makes one for a filter:
// a new file of mode 0600 in TMPDIR (/tmp when TMPDIR is unset or empty;
// none when the folder TMPDIR names cannot take it, as the scheduler's
// folder for the job is where its files belong), made without following a
// link, its descriptor closed on exec. The start program and the driver
// make the job's files alike.
#ifndef RASTERJOB_JOBTEMPFILE_H
#define RASTERJOB_JOBTEMPFILE_H

#include <string>

// The file's descriptor, its path in `name`; -1 when none can be made.
int JobTempFile(std::string& name);

#endif

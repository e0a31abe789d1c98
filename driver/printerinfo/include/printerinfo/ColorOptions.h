// The colour space of a job's colour-options ID.
#ifndef PRINTERINFO_COLOROPTIONS_H
#define PRINTERINFO_COLOROPTIONS_H

// IDs 3 and 7 give 4, the other IDs from 1 to 8 give 0, any other ID 3.
int ColorOptionsIDToColorSpace(unsigned int id);

#endif

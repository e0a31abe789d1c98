// Whole small files: read with a size bound, replaced through a temporary
// file beside them and a rename, so that a reader never sees half a file.
#ifndef PLATTERLINE_FILECONTENTS_H
#define PLATTERLINE_FILECONTENTS_H

#include <CoreFoundation/CoreFoundation.h>

#include <string>
#include <sys/types.h>
#include <vector>

// False when the file is missing, not a regular file, larger than
// `maximumSize` or unreadable.
bool ReadFileContents(std::string const& path, off_t maximumSize, std::vector<UInt8>& bytes);

// The file holds `data` with the permission bits `mode` afterwards, or is
// left as it was (false).
bool ReplaceFileContents(std::string const& path, CFDataRef data, mode_t mode);

#endif

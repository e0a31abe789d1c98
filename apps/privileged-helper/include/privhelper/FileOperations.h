// What the helper does as root. A destination's path is walked from "/" one
// component at a time with O_NOFOLLOW, so that no symbolic link is followed
// anywhere in it; missing parent folders are made with mode 0775.
#pragma once

#include "privhelper/Caller.h"

#include <cstdint>
#include <span>
#include <string>

namespace privhelper {

// Copies the regular file at source to destination, which must not exist
// yet (it is created exclusively). The source is read with caller's rights
// alone, so the copy holds nothing caller could not read; the copy takes
// the source's permissions without group and other write, so that it
// grants no one a lasting right to change what root made. A failed copy
// leaves no destination.
bool CopyFile(std::string const& source, std::string const& destination, Caller const& caller);

// Replaces destination with data: written to a temporary file made
// exclusively beside it, then renamed over it, so that a reader sees the
// old content or the new, never part. Refused when destination is a
// symbolic link or a folder.
bool WriteDataAtomically(std::span<std::uint8_t const> data, std::string const& destination);

}  // namespace privhelper
